#include "YDExtractionDirectories.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Bounds the descriptors kept open: a package of many directories starts over now and then.
// Zip writers store a directory's members together, so a few suffice.
const size_t MAX_OPEN_DIRECTORIES = 32;

QString printable(const QByteArray& name)
{
    return QString::fromUtf8(name).replace(QChar(0), "\\0");
}

} // namespace

YDExtractionDirectories::Directory YDExtractionDirectories::open(const QList<QByteArray>& components)
{
    if (components.isEmpty())
        return {_targetDir, false};
    if (_open.size() >= MAX_OPEN_DIRECTORIES)
        _open.clear();
    QList<int> nodes;
    nodes.reserve(components.size());
    int node = _created.ROOT;
    for (const QByteArray& component : components)
        nodes.append(node = _created.child(node, component));
    // The walk starts below the deepest directory whose descriptor is kept.
    qsizetype entered = nodes.size();
    int fd = _targetDir;
    while (entered > 0) {
        const auto kept = _open.find(nodes[entered - 1]);
        if (kept != _open.end()) {
            fd = kept->second.get();
            break;
        }
        --entered;
    }
    YDFileDescriptor unkept;
    for (; entered < nodes.size(); ++entered) {
        const Directory directory = enter(fd, components[entered]);
        if (directory.fd < 0)
            return directory;
        YDFileDescriptor descriptor(directory.fd);
        // Entered again after its descriptor was let go, it is still the one created.
        _created[nodes[entered]] = _created[nodes[entered]] || directory.createdHere;
        if (_open.size() < MAX_OPEN_DIRECTORIES) {
            _open.emplace(nodes[entered], std::move(descriptor));
        } else {
            unkept = std::move(descriptor); // the parent it replaces is no longer needed
        }
        fd = directory.fd;
    }
    if (unkept.isValid())
        _unkept = std::move(unkept);
    return {fd, _created[nodes.last()]};
}

// O_NOFOLLOW keeps a symbolic link that is already there from leading the walk elsewhere.
YDExtractionDirectories::Directory YDExtractionDirectories::enter(int parent, const QByteArray& component)
{
    const bool created = mkdirat(parent, component.constData(), 0777) == 0;
    if (!created && errno != EEXIST) {
        _errorString = QString("cannot create directory %1: %2").arg(printable(component), strerror(errno));
        return {};
    }
    const int fd = openat(parent, component.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        _errorString = QString("cannot enter directory %1: %2").arg(printable(component), strerror(errno));
        return {};
    }
    return {fd, created};
}
