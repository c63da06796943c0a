#include "YDZipExtractor.h"

#include "YDExtractionDirectories.h"
#include "YDPathTree.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <fnmatch.h>
#include <limits>
#include <string_view>
#include <sys/stat.h>

namespace {

const quint64 READ_RESERVE_LIMIT = 16 * 1024 * 1024;

// Unzip reads a pattern without these characters as a plain member name.
bool isWildcardPattern(const QByteArray& pattern)
{
    return pattern.contains('*') || pattern.contains('?') || pattern.contains('[')
        || pattern.contains('\\');
}

// A name with a NUL byte is matched by what precedes the NUL, as a C string would be; it
// is refused later, so it can never be written under a shortened name.
QByteArrayView matchedName(QByteArrayView name)
{
    const void* nul = std::memchr(name.data(), '\0', size_t(name.size()));
    return nul ? name.first(static_cast<const char*>(nul) - name.data()) : name;
}

// The index needs no protection against chosen collisions: a collision only costs reading
// one more entry, and std::hash is far cheaper than qHash on the names of a large archive.
size_t nameHash(QByteArrayView name)
{
    return std::hash<std::string_view>()(std::string_view(name.data(), size_t(name.size())));
}

// Takes the name as matchedName returns it.
bool matches(QByteArrayView name, const QByteArray& pattern, bool wildcard)
{
    if (!wildcard)
        return name == QByteArrayView(pattern);
    return fnmatch(pattern.constData(), name.toByteArray().constData(), 0) == 0;
}

// Splits a member name into the path components below the target directory. False for a
// name that could lead elsewhere or could not be written as it reads.
bool safePath(QByteArrayView name, QList<QByteArray>* components)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\0'))
        return false;
    for (const QByteArray& component : name.toByteArray().split('/')) {
        if (component == "..")
            return false;
        if (!component.isEmpty() && component != ".")
            components->append(component);
    }
    return !components->isEmpty();
}

// Longer names cannot be written: the system refuses a longer file name, and a longer path
// below the target could not be opened by its path afterwards.
bool writableLength(QByteArrayView name, const QList<QByteArray>& components)
{
    return name.size() < PATH_MAX
        && std::all_of(components.cbegin(), components.cend(),
                       [](const QByteArray& component) { return component.size() <= NAME_MAX; });
}

QString printable(QByteArrayView name)
{
    return QString::fromUtf8(name).replace(QChar(0), "\\0");
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

YDZipExtractor::YDZipExtractor(const QString& archivePath)
    : YDZipExtractor(archivePath, -1)
{
}

YDZipExtractor::YDZipExtractor(const QString& archivePath, int archiveFd)
    : _archivePath(archivePath), _archiveFd(archiveFd), _maxMemberSize(std::numeric_limits<quint64>::max()),
      _keepArchive(false), _deadline(Clock::time_point::max()), _now(Clock::now),
      _maxExtractedBytes(std::numeric_limits<quint64>::max()),
      _maxExtractedMembers(std::numeric_limits<quint64>::max()), _indexComplete(false), _failure(NO_FAILURE)
{
}

void YDZipExtractor::setDeadline(Clock::time_point deadline, std::function<Clock::time_point()> now)
{
    _deadline = deadline;
    _now = std::move(now);
}

void YDZipExtractor::setExtractionBounds(quint64 maxBytes, quint64 maxMembers)
{
    _maxExtractedBytes = maxBytes;
    _maxExtractedMembers = maxMembers;
}

bool YDZipExtractor::fail(const QString& text, Failure failure)
{
    _failure = failure;
    _errorString = text;
    return false;
}

bool YDZipExtractor::checkDeadline()
{
    if (_deadline == Clock::time_point::max() || _now() <= _deadline)
        return true;
    return fail("the extraction did not finish before its deadline", DEADLINE_PASSED);
}

bool YDZipExtractor::countMember()
{
    if (++_extractedMembers <= _maxExtractedMembers)
        return true;
    return fail(QString("more than %1 members are to be extracted").arg(_maxExtractedMembers), TOO_MANY_MEMBERS);
}

bool YDZipExtractor::countBytes(qsizetype size)
{
    // Each piece is small, so the sum cannot wrap before it passes any bound.
    _extractedBytes += quint64(size);
    if (_extractedBytes <= _maxExtractedBytes)
        return true;
    return fail(QString("the extracted members hold more than %1 bytes").arg(_maxExtractedBytes), TOO_MANY_BYTES);
}

void YDZipExtractor::startRun()
{
    _failure = NO_FAILURE;
    _errorString.clear();
    _extractedBytes = 0;
    _extractedMembers = 0;
    _lastDosTime.reset();
}

bool YDZipExtractor::extract(const QString& pattern, const QString& targetDir)
{
    startRun();
    const YDFileDescriptor target(
        ::open(QFile::encodeName(targetDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!target.isValid())
        return fail(QString("cannot open %1: %2").arg(targetDir, strerror(errno)));
    int matched = 0;
    if (!openArchive())
        return false;
    _archive->readAhead();
    YDExtractionDirectories directories(target.get());
    const bool extracted = forEachMatch(pattern, false, [&](YDZipArchive& archive, const YDZipArchive::Member& member) {
        return extractMember(archive, member, directories);
    }, &matched);
    if (!extracted)
        return false;
    if (matched == 0)
        return fail(QString("filename not matched: %1").arg(pattern), MEMBER_MISSING);
    return true;
}

bool YDZipExtractor::readFiles(const QString& pattern, QList<File>* files)
{
    startRun();
    files->clear();
    // What extract() would find on disk: the directories made and the files written so far,
    // with the time each file got.
    struct Written
    {
        bool isDirectory = false;
        qsizetype file = -1;
        time_t modified = 0;
    };
    YDPathTree<Written> written;
    int matched = 0;
    const bool read = forEachMatch(pattern, false, [&](YDZipArchive& archive, const YDZipArchive::Member& member) {
        QList<QByteArray> path;
        if (!checkWritable(member, &path))
            return false;
        int node = written.ROOT;
        const qsizetype directoryDepth = member.isDirectory() ? path.size() : path.size() - 1;
        for (qsizetype depth = 0; depth < directoryDepth; ++depth) {
            node = written.child(node, path[depth]);
            if (written[node].file >= 0)
                return fail(QString("cannot enter directory %1: %2").arg(printable(path[depth]), strerror(ENOTDIR)));
            written[node].isDirectory = true;
        }
        if (member.isDirectory())
            return true;
        node = written.child(node, path.last());
        const time_t modified = modificationTime(member);
        const Written earlier = written[node];
        if (earlier.file >= 0 && earlier.modified >= modified)
            return true; // like "unzip -u": a file at least as new as the member is kept
        File file{path.join('/'), member.unixMode ? int(*member.unixMode & 0777) | 0600 : 0644, {}};
        if (!readFile(archive, member, &file.contents))
            return false;
        if (earlier.isDirectory) // found only once the data is in, as a rename onto it would
            return fail(QString("cannot replace %1: %2").arg(printable(member.name), strerror(EISDIR)));
        if (earlier.file >= 0) {
            (*files)[earlier.file] = std::move(file);
        } else {
            written[node].file = files->size();
            files->append(std::move(file));
        }
        written[node].modified = modified;
        return true;
    }, &matched);
    if (!read) {
        files->clear();
        return false;
    }
    if (matched == 0)
        return fail(QString("filename not matched: %1").arg(pattern), MEMBER_MISSING);
    return true;
}

bool YDZipExtractor::readFile(YDZipArchive& archive, const YDZipArchive::Member& member, QByteArray* contents)
{
    contents->reserve(qsizetype(std::min<quint64>(member.size, READ_RESERVE_LIMIT)));
    const bool read = archive.readData(member, [&](const char* data, qsizetype size) {
        if (!countBytes(size) || !checkDeadline())
            return false;
        contents->append(data, size);
        return true;
    });
    // A bound or the deadline has already given its own reason.
    if (!read && _failure == NO_FAILURE)
        fail(QString("cannot extract %1: %2").arg(printable(member.name), archive.errorString()));
    return read;
}

bool YDZipExtractor::readMember(const QString& name, QByteArray* contents)
{
    _failure = NO_FAILURE;
    _errorString.clear();
    int matched = 0;
    const bool read = forEachMatch(name, true, [&](YDZipArchive& archive, const YDZipArchive::Member& member) {
        return matched > 1 || readIntoMemory(archive, member, contents);
    }, &matched);
    if (!read)
        return false;
    if (matched == 0)
        return fail(QString("the package holds no member %1").arg(name), MEMBER_MISSING);
    return true;
}

bool YDZipExtractor::measure(const QString& pattern, quint64* totalSize, quint64* memberCount)
{
    _failure = NO_FAILURE;
    _errorString.clear();
    *totalSize = 0;
    *memberCount = 0;
    int matched = 0;
    return forEachMatch(pattern, false, [&](YDZipArchive&, const YDZipArchive::Member& member) {
        // Recorded sizes are bounded by the archive format, so the sum cannot wrap.
        *totalSize += member.isDirectory() ? 0 : member.size;
        ++*memberCount;
        return true;
    }, &matched);
}

bool YDZipExtractor::forEachMatch(const QString& pattern, bool exactName, const MemberAction& action, int* matched)
{
    if (!openArchive())
        return false;
    const QByteArray patternBytes = QFile::encodeName(pattern);
    const bool wildcard = !exactName && isWildcardPattern(patternBytes);
    const bool done = !wildcard && _indexComplete ? lookUp(patternBytes, action, matched)
                                                  : walk(patternBytes, wildcard, action, matched);
    if (!_keepArchive)
        _archive.reset();
    return done;
}

bool YDZipExtractor::openArchive()
{
    if (_archive)
        return true;
    auto archive = std::make_unique<YDZipArchive>(_archivePath, _archiveFd);
    if (!archive->open())
        return fail(archive->errorString(), ARCHIVE_UNREADABLE);
    _archive = std::move(archive);
    return true;
}

bool YDZipExtractor::walk(const QByteArray& pattern, bool wildcard, const MemberAction& action, int* matched)
{
    YDZipArchive& archive = *_archive;
    archive.rewind();
    const bool indexing = _keepArchive && !_indexComplete;
    if (indexing)
        _index.clear();
    YDZipArchive::Member member;
    while (archive.nextMember(&member)) {
        const QByteArrayView name = matchedName(member.name);
        if (indexing)
            _index.append({nameHash(name), member.entryOffset});
        if (!matches(name, pattern, wildcard))
            continue;
        ++*matched;
        if (!action(archive, member))
            return false;
    }
    if (!archive.errorString().isEmpty())
        return fail(archive.errorString());
    _indexComplete = _indexComplete || indexing;
    return true;
}

// Reads only the entries whose name has the same hash, in directory order, so the members
// handled and the order they are handled in are those of a walk.
bool YDZipExtractor::lookUp(const QByteArray& name, const MemberAction& action, int* matched)
{
    YDZipArchive& archive = *_archive;
    const size_t hash = nameHash(name);
    YDZipArchive::Member member;
    for (const IndexEntry& entry : std::as_const(_index)) {
        if (entry.nameHash != hash)
            continue;
        if (!archive.memberAt(entry.entryOffset, &member))
            return fail(archive.errorString());
        if (!matches(matchedName(member.name), name, false))
            continue;
        ++*matched;
        if (!action(archive, member))
            return false;
    }
    return true;
}

bool YDZipExtractor::readIntoMemory(YDZipArchive& archive, const YDZipArchive::Member& member, QByteArray* contents)
{
    const QString name = printable(member.name);
    if (member.isSymbolicLink())
        return fail(QString("member %1 is a symbolic link").arg(name));
    if (member.isDirectory() || member.isSpecialFile())
        return fail(QString("member %1 is not a regular file").arg(name));
    if (member.size > _maxMemberSize)
        return fail(QString("member %1 is larger than %2 bytes").arg(name).arg(_maxMemberSize), MEMBER_TOO_LARGE);
    if (contents) {
        contents->clear();
        // The recorded size may lie; the read stops at it, but memory is only set aside up
        // to the bound of a single read.
        contents->reserve(qsizetype(std::min<quint64>(member.size, READ_RESERVE_LIMIT)));
    }
    if (archive.readData(member, [contents](const char* data, qsizetype size) {
            if (contents)
                contents->append(data, size);
            return true;
        }))
        return true;
    if (contents)
        contents->clear();
    return fail(QString("cannot read member %1: %2").arg(name, archive.errorString()));
}

// What every member to be extracted must pass before anything is written for it; sets the
// path components it would be written at.
bool YDZipExtractor::checkWritable(const YDZipArchive::Member& member, QList<QByteArray>* path)
{
    if (!checkDeadline() || !countMember())
        return false;
    if (!safePath(member.name, path))
        return fail(QString("refusing member %1: its path leads outside the target directory").arg(printable(member.name)));
    if (!writableLength(member.name, *path))
        return fail(QString("refusing member %1...: its name is longer than a file name or path can be")
                        .arg(printable(member.name).left(64)));
    if (member.isSymbolicLink() || member.isSpecialFile())
        return fail(QString("refusing member %1: it is neither a file nor a directory").arg(printable(member.name)));
    if (!member.isDirectory() && member.size > _maxMemberSize)
        return fail(QString("member %1 is larger than %2 bytes").arg(printable(member.name)).arg(_maxMemberSize),
                    MEMBER_TOO_LARGE);
    return true;
}

bool YDZipExtractor::extractMember(YDZipArchive& archive, const YDZipArchive::Member& member,
                                   YDExtractionDirectories& directories)
{
    QList<QByteArray> path;
    if (!checkWritable(member, &path))
        return false;

    const QByteArray fileName = member.isDirectory() ? QByteArray() : path.takeLast();
    const YDExtractionDirectories::Directory directory = directories.open(path);
    if (directory.fd < 0)
        return fail(directories.errorString());
    if (member.isDirectory())
        return true;
    if (directory.createdHere) {
        // Nothing is there but what earlier members wrote, so a file that does not exist
        // yet is written in place: no temporary name, no rename.
        const YDFileDescriptor file(openat(directory.fd, fileName.constData(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.isValid())
            return writeContents(archive, member, file.get()) || discard(directory.fd, fileName);
        if (errno != EEXIST)
            return fail(QString("cannot create a file: %1").arg(strerror(errno)));
    }

    // Like "unzip -u": a file that is at least as new as the member is kept.
    struct stat existing;
    if (fstatat(directory.fd, fileName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(existing.st_mode) && existing.st_mtime >= modificationTime(member))
        return true;
    return replaceFile(archive, member, directory.fd, fileName);
}

// The member is written under a temporary name and renamed into place once it is complete
// and checked, so a damaged member never replaces a good file, and a symbolic link at the
// destination is replaced rather than followed.
bool YDZipExtractor::replaceFile(YDZipArchive& archive, const YDZipArchive::Member& member, int directory,
                                 const QByteArray& fileName)
{
    QByteArray temporaryName;
    const YDFileDescriptor file = createTemporaryFile(directory, &temporaryName);
    if (!file.isValid())
        return false;
    if (!writeContents(archive, member, file.get()))
        return discard(directory, temporaryName);
    if (renameat(directory, temporaryName.constData(), directory, fileName.constData()) == 0)
        return true;
    fail(QString("cannot replace %1: %2").arg(printable(member.name), strerror(errno)));
    return discard(directory, temporaryName);
}

// The member's data, permissions and time, into a file just created.
bool YDZipExtractor::writeContents(YDZipArchive& archive, const YDZipArchive::Member& member, int file)
{
    QString writeError;
    const bool read = archive.readData(member, [&](const char* data, qsizetype size) {
        if (!countBytes(size) || !checkDeadline())
            return false;
        if (writeAll(file, data, size))
            return true;
        writeError = strerror(errno);
        return false;
    });
    if (!read) {
        // A bound or the deadline has already given its own reason.
        if (_failure == NO_FAILURE)
            fail(QString("cannot extract %1: %2").arg(printable(member.name),
                                                        writeError.isEmpty() ? archive.errorString() : writeError));
        return false;
    }
    // Permissions as stored, minus set-id and sticky bits, and always readable by us.
    if (member.unixMode && fchmod(file, (*member.unixMode & 0777) | 0600) != 0)
        return fail(QString("cannot set the permissions of %1: %2").arg(printable(member.name), strerror(errno)));
    const time_t modified = modificationTime(member);
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    if (futimens(file, times) != 0)
        return fail(QString("cannot set the time of %1: %2").arg(printable(member.name), strerror(errno)));
    return true;
}

// A DOS time is local time, and mktime looks at the zone file on every call; the members of
// an archive mostly share a few times, so the last one converted is kept for the extraction.
time_t YDZipExtractor::modificationTime(const YDZipArchive::Member& member)
{
    if (member.unixModificationTime)
        return member.modificationTime();
    const quint32 dosTime = quint32(member.dosDate) << 16 | member.dosTime;
    if (!_lastDosTime || _lastDosTime->first != dosTime)
        _lastDosTime = std::make_pair(dosTime, member.modificationTime());
    return _lastDosTime->second;
}

// Removes a file that was not written whole; false, for the failure already recorded.
bool YDZipExtractor::discard(int directory, const QByteArray& fileName)
{
    unlinkat(directory, fileName.constData(), 0);
    return false;
}

YDFileDescriptor YDZipExtractor::createTemporaryFile(int directory, QByteArray* fileName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *fileName = ".yarl_unzip_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        YDFileDescriptor file(openat(directory, fileName->constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.isValid() || errno != EEXIST) {
            if (!file.isValid())
                fail(QString("cannot create a file: %1").arg(strerror(errno)));
            return file;
        }
    }
    fail("cannot find an unused temporary file name");
    return YDFileDescriptor();
}
