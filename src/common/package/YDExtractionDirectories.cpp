#include "YDExtractionDirectories.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Bounds the descriptors kept open, also on a path of thousands of levels. Zip writers store
// a directory's members together, so a few suffice.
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
    for (; entered < nodes.size(); ++entered) {
        const Directory directory = enter(fd, components[entered]);
        if (directory.fd < 0)
            return directory;
        // The parent is no longer needed, so every kept descriptor may go here: what stays
        // kept are the last directories entered, those the next members most likely need.
        if (_open.size() >= MAX_OPEN_DIRECTORIES)
            _open.clear();
        _open.emplace(nodes[entered], YDFileDescriptor(directory.fd));
        // Entered again after its descriptor was let go, it is still the one created.
        _created[nodes[entered]] = _created[nodes[entered]] || directory.createdHere;
        fd = directory.fd;
    }
    return {fd, _created[nodes.last()]};
}

// O_NOFOLLOW keeps a symbolic link that is already there from leading the walk elsewhere.
// A directory that is already there costs one call: it is made only when it is missing.
YDExtractionDirectories::Directory YDExtractionDirectories::enter(int parent, const QByteArray& component)
{
    const auto openDirectory = [&] {
        return openat(parent, component.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    int fd = openDirectory();
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        created = mkdirat(parent, component.constData(), 0777) == 0;
        if (!created && errno != EEXIST) {
            _errorString = QString("cannot create directory %1: %2").arg(printable(component), strerror(errno));
            return {};
        }
        fd = openDirectory();
    }
    if (fd < 0) {
        _errorString = QString("cannot enter directory %1: %2").arg(printable(component), strerror(errno));
        return {};
    }
    return {fd, created};
}
