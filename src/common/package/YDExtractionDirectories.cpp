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
    const QByteArray path = components.join('/');
    if (path.isEmpty())
        return {_targetDir, false};
    const auto known = _open.find(path);
    if (known != _open.end())
        return {known->second.fd.get(), known->second.createdHere};
    if (_open.size() >= MAX_OPEN_DIRECTORIES)
        _open.clear();
    // Kept descriptors are never closed during the walk: the cache is only cleared above.
    Directory current{_targetDir, false};
    QByteArray prefix;
    for (const QByteArray& component : components) {
        prefix += prefix.isEmpty() ? component : '/' + component;
        const auto entry = _open.find(prefix);
        if (entry != _open.end()) {
            current = {entry->second.fd.get(), entry->second.createdHere};
            continue;
        }
        current = enter(current.fd, component);
        if (current.fd < 0)
            return current;
        // Entered again after the descriptors were let go, it is still the one created.
        if (current.createdHere)
            _created.insert(prefix);
        else
            current.createdHere = _created.count(prefix) > 0;
        _open.emplace(prefix, Entry{YDFileDescriptor(current.fd), current.createdHere});
    }
    return current;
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
