#include "YDZipArchive.h"

#include "YDChildProcess.h"
#include "YDZipDecompressor.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

const quint32 LOCAL_HEADER_SIGNATURE = 0x04034b50;
const quint32 CENTRAL_HEADER_SIGNATURE = 0x02014b50;
const quint32 END_RECORD_SIGNATURE = 0x06054b50;
const quint32 ZIP64_END_RECORD_SIGNATURE = 0x06064b50;
const quint32 ZIP64_LOCATOR_SIGNATURE = 0x07064b50;

const qsizetype LOCAL_HEADER_SIZE = 30;
const qsizetype CENTRAL_HEADER_SIZE = 46;
const qsizetype END_RECORD_SIZE = 22;
const qsizetype ZIP64_LOCATOR_SIZE = 20;
const qsizetype ZIP64_END_RECORD_SIZE = 56;
const qsizetype MAX_COMMENT_SIZE = 0xffff;

const quint16 ZIP64_EXTRA_FIELD = 0x0001;
const quint16 TIMESTAMP_EXTRA_FIELD = 0x5455;
const quint16 FLAG_ENCRYPTED = 0x0001;
const quint16 METHOD_STORED = 0;
const int HOST_UNIX = 3;

// Below malloc's mmap threshold (128 KB), so the window is taken from the heap and reused
// instead of being mapped afresh, and page-faulted in again, for every walk. An entry
// larger than the window (name and extra field reach 128 KB) widens it for that entry.
const qsizetype DIRECTORY_WINDOW_SIZE = 64 * 1024;
// The input and output buffers of one read and the directory window together take less
// than malloc's trim threshold (128 KB), so freeing them seldom shrinks the heap only for
// the next read to grow it again and fault its pages back in.
const qsizetype DATA_CHUNK_SIZE = 16 * 1024;
// A deflated member up to this size, compressed and not, is inflated in one call from one
// read: a package's descriptor, EULA and icon are, and the buffers stay small. Larger members
// reach their consumer in pieces, which an extraction needs to check its deadline and quotas
// as it writes.
const quint64 WHOLE_INFLATE_LIMIT = 256 * 1024;
// Read past a local header's name in the hope of taking the member's data along: local
// extra fields (times, zip64 sizes, alignment) are seldom longer.
const quint64 LOCAL_EXTRA_ROOM = 64;

quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const uchar* p) { return quint32(le16(p)) | (quint32(le16(p + 2)) << 16); }
quint64 le64(const uchar* p) { return quint64(le32(p)) | (quint64(le32(p + 4)) << 32); }

// Setting a decompressor up costs more than inflating a small member, and it keeps no state
// from one member to the next, so each thread sets one up once. Null when that fails.
libdeflate_decompressor* threadDecompressor()
{
    struct Free
    {
        void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
    };
    thread_local const std::unique_ptr<libdeflate_decompressor, Free> decompressor(libdeflate_alloc_decompressor());
    return decompressor.get();
}

} // namespace

bool YDZipArchive::Member::isDirectory() const
{
    return name.endsWith('/') || (unixMode && S_ISDIR(*unixMode));
}

bool YDZipArchive::Member::isSymbolicLink() const
{
    return unixMode && S_ISLNK(*unixMode);
}

bool YDZipArchive::Member::isSpecialFile() const
{
    return unixMode && (*unixMode & S_IFMT) != 0 && !S_ISREG(*unixMode) && !S_ISDIR(*unixMode)
        && !S_ISLNK(*unixMode);
}

time_t YDZipArchive::Member::modificationTime() const
{
    if (unixModificationTime)
        return time_t(*unixModificationTime);
    // The DOS fields hold the local time of the writer, in two-second steps.
    struct tm local = {};
    local.tm_year = ((dosDate >> 9) & 0x7f) + 80;
    local.tm_mon = ((dosDate >> 5) & 0x0f) - 1;
    local.tm_mday = dosDate & 0x1f;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 0x3f;
    local.tm_sec = (dosTime & 0x1f) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}

YDZipArchive::YDZipArchive(const QString& path)
    : YDZipArchive(path, -1)
{
}

YDZipArchive::YDZipArchive(const QString& path, int fd)
    : _path(path), _sourceFd(fd), _fileSize(0), _directoryOffset(0), _directoryEnd(0), _nextEntry(0),
      _windowOffset(0)
{
}

QByteArray YDZipArchive::descriptorPath(int fd)
{
    return "/proc/" + QByteArray::number(::getpid()) + "/fd/" + QByteArray::number(fd);
}

bool YDZipArchive::fail(const QString& text)
{
    _errorString = text;
    return false;
}

bool YDZipArchive::readAt(quint64 offset, void* buffer, qsizetype size)
{
    if (readExactly(offset, buffer, size))
        return true;
    return fail(errno != 0 ? QString("cannot read %1: %2").arg(_path, strerror(errno))
                           : QString("%1 ends unexpectedly").arg(_path));
}

// Without an error text: false with errno set, or with errno 0 when the file ends early.
bool YDZipArchive::readExactly(quint64 offset, void* buffer, qsizetype size)
{
    char* target = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t count = ::pread(_fd.get(), target, size_t(size), off_t(offset));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = 0;
            return false;
        }
        target += count;
        offset += quint64(count);
        size -= count;
    }
    return true;
}

// The central directory is read through one window that moves forward as the entries are
// walked, so a large directory costs a few reads and no more memory than the window.
const uchar* YDZipArchive::directoryBytes(quint64 offset, qsizetype size)
{
    const quint64 windowEnd = _windowOffset + quint64(_window.size());
    if (offset < _windowOffset || offset + quint64(size) > windowEnd) {
        if (offset > _directoryEnd || quint64(size) > _directoryEnd - offset) {
            fail(QString("the central directory of %1 is damaged").arg(_path));
            return nullptr;
        }
        const qsizetype length = qsizetype(std::min<quint64>(DIRECTORY_WINDOW_SIZE, _directoryEnd - offset));
        const qsizetype wanted = std::max(length, size);
        // Allocated at the size asked for: resize would round it up to the next power of two.
        if (_window.capacity() < wanted)
            _window = QByteArray(wanted, Qt::Uninitialized);
        _window.resize(wanted);
        if (!readAt(offset, _window.data(), _window.size()))
            return nullptr;
        _windowOffset = offset;
    }
    return reinterpret_cast<const uchar*>(_window.constData()) + (offset - _windowOffset);
}

bool YDZipArchive::open()
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    _fd = YDFileDescriptor(_sourceFd >= 0 ? ::fcntl(_sourceFd, F_DUPFD_CLOEXEC, 0)
                                          : ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!_fd.isValid())
        return fail(QString("cannot open %1: %2").arg(_path, strerror(errno)));
    struct stat status;
    if (fstat(_fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return fail(QString("%1 is not a regular file").arg(_path));
    _fileSize = quint64(status.st_size);
    return readEndRecord();
}

void YDZipArchive::readAhead()
{
    posix_fadvise(_fd.get(), 0, off_t(_directoryOffset), POSIX_FADV_WILLNEED);
}

// The end record normally closes the file, so a short tail is read first; only an archive
// with a long comment needs the longest tail that the record can hide in.
bool YDZipArchive::readEndRecord()
{
    const qsizetype longestTail = ZIP64_LOCATOR_SIZE + END_RECORD_SIZE + MAX_COMMENT_SIZE;
    QByteArray tail;
    qsizetype found = -1;
    for (const qsizetype wanted : {qsizetype(1024), longestTail}) {
        const qsizetype tailSize = qsizetype(std::min<quint64>(_fileSize, quint64(wanted)));
        if (tailSize < END_RECORD_SIZE)
            return fail(QString("%1 is not a zip archive").arg(_path));
        tail.resize(tailSize);
        if (!readAt(_fileSize - quint64(tailSize), tail.data(), tailSize))
            return false;
        const bool wholeSearch = tailSize == longestTail || quint64(tailSize) == _fileSize;
        found = findEndRecord(tail, wholeSearch);
        // In a short tail the record must leave room for a zip64 locator in front of it.
        if (wholeSearch || found >= ZIP64_LOCATOR_SIZE)
            break;
    }
    if (found < 0)
        return fail(QString("%1 is not a zip archive").arg(_path));

    const qsizetype tailSize = tail.size();
    const uchar* bytes = reinterpret_cast<const uchar*>(tail.constData());
    const uchar* record = bytes + found;
    const quint64 recordOffset = _fileSize - quint64(tailSize) + quint64(found);
    if (found >= ZIP64_LOCATOR_SIZE && le32(record - ZIP64_LOCATOR_SIZE) == ZIP64_LOCATOR_SIGNATURE)
        return readZip64EndRecord(record - ZIP64_LOCATOR_SIZE, recordOffset - ZIP64_LOCATOR_SIZE);

    if (le16(record + 4) != 0 || le16(record + 6) != 0)
        return fail(QString("%1 is split over several disks").arg(_path));
    return setDirectory(le32(record + 16), le32(record + 12), recordOffset);
}

// The last end record whose comment ends with the file; failing that, when the tail is all
// there is to search, the last one whose comment fits in it.
qsizetype YDZipArchive::findEndRecord(const QByteArray& tail, bool acceptShortComment)
{
    const uchar* bytes = reinterpret_cast<const uchar*>(tail.constData());
    qsizetype fallback = -1;
    for (qsizetype pos = tail.size() - END_RECORD_SIZE; pos >= 0; --pos) {
        if (le32(bytes + pos) != END_RECORD_SIGNATURE)
            continue;
        const qsizetype recordEnd = pos + END_RECORD_SIZE + le16(bytes + pos + 20);
        if (recordEnd == tail.size())
            return pos;
        if (acceptShortComment && recordEnd < tail.size() && fallback < 0)
            fallback = pos;
    }
    return fallback;
}

bool YDZipArchive::readZip64EndRecord(const uchar* locator, quint64 locatorOffset)
{
    if (le32(locator + 4) != 0 || le32(locator + 16) > 1)
        return fail(QString("%1 is split over several disks").arg(_path));
    const quint64 recordOffset = le64(locator + 8);
    if (recordOffset > locatorOffset || locatorOffset - recordOffset < ZIP64_END_RECORD_SIZE)
        return fail(QString("the zip64 end record of %1 lies outside the file").arg(_path));
    uchar record[ZIP64_END_RECORD_SIZE];
    if (!readAt(recordOffset, record, ZIP64_END_RECORD_SIZE))
        return false;
    if (le32(record) != ZIP64_END_RECORD_SIGNATURE)
        return fail(QString("the zip64 end record of %1 is damaged").arg(_path));
    if (le32(record + 16) != 0 || le32(record + 20) != 0)
        return fail(QString("%1 is split over several disks").arg(_path));
    return setDirectory(le64(record + 48), le64(record + 40), recordOffset);
}

// The central directory must lie before the end record that names it.
bool YDZipArchive::setDirectory(quint64 offset, quint64 size, quint64 endRecordOffset)
{
    if (offset > endRecordOffset || size > endRecordOffset - offset)
        return fail(QString("the central directory of %1 lies outside the file").arg(_path));
    _directoryOffset = offset;
    _directoryEnd = offset + size;
    _nextEntry = offset;
    return true;
}

void YDZipArchive::rewind()
{
    _nextEntry = _directoryOffset;
    _errorString.clear();
}

bool YDZipArchive::memberAt(quint64 entryOffset, Member* member)
{
    _errorString.clear();
    if (entryOffset < _directoryOffset || entryOffset >= _directoryEnd)
        return fail(QString("the central directory of %1 is damaged").arg(_path));
    _nextEntry = entryOffset;
    return nextMember(member);
}

bool YDZipArchive::nextMember(Member* member)
{
    if (_nextEntry >= _directoryEnd)
        return false;
    const uchar* header = directoryBytes(_nextEntry, CENTRAL_HEADER_SIZE);
    if (!header)
        return false;
    if (le32(header) != CENTRAL_HEADER_SIGNATURE)
        return fail(QString("the central directory of %1 is damaged").arg(_path));
    const quint16 nameSize = le16(header + 28);
    const quint16 extraSize = le16(header + 30);
    const quint16 commentSize = le16(header + 32);
    const qsizetype entrySize = CENTRAL_HEADER_SIZE + nameSize + extraSize;

    // Fetching the whole entry may move the window, so the header is read again from it,
    // unless the window holds the whole entry already, as it does for nearly every entry.
    if (_nextEntry + quint64(entrySize) > _windowOffset + quint64(_window.size()))
        header = directoryBytes(_nextEntry, entrySize);
    if (!header)
        return false;
    *member = Member();
    member->entryOffset = _nextEntry;
    const quint16 madeBy = le16(header + 4);
    member->flags = le16(header + 8);
    member->method = le16(header + 10);
    member->dosTime = le16(header + 12);
    member->dosDate = le16(header + 14);
    member->crc = le32(header + 16);
    member->compressedSize = le32(header + 20);
    member->size = le32(header + 24);
    member->localHeaderOffset = le32(header + 42);
    const mode_t mode = mode_t(le32(header + 38) >> 16);
    if ((madeBy >> 8) == HOST_UNIX && mode != 0)
        member->unixMode = mode;
    member->name = QByteArrayView(header + CENTRAL_HEADER_SIZE, nameSize);
    if (!readExtraFields(QByteArrayView(header + CENTRAL_HEADER_SIZE + nameSize, extraSize), member))
        return false;
    _nextEntry += quint64(entrySize) + commentSize;
    return true;
}

// Takes the 64-bit sizes and offset from the zip64 field for every value that its 32-bit
// field marks as too large, and the modification time from the extended timestamp.
bool YDZipArchive::readExtraFields(QByteArrayView extra, Member* member)
{
    const uchar* field = reinterpret_cast<const uchar*>(extra.data());
    qsizetype left = extra.size();
    bool zip64Seen = false;
    while (left >= 4) {
        const quint16 id = le16(field);
        const quint16 size = le16(field + 2);
        if (size > left - 4)
            break;
        const uchar* data = field + 4;
        if (id == ZIP64_EXTRA_FIELD && !zip64Seen) {
            zip64Seen = true;
            qsizetype used = 0;
            for (quint64* value : {&member->size, &member->compressedSize, &member->localHeaderOffset}) {
                if (*value != 0xffffffff)
                    continue;
                if (used + 8 > size)
                    return fail(QString("the zip64 field of a member of %1 is damaged").arg(_path));
                *value = le64(data + used);
                used += 8;
            }
        } else if (id == TIMESTAMP_EXTRA_FIELD && size >= 5 && (data[0] & 1)) {
            member->unixModificationTime = qint32(le32(data + 1));
        }
        field += 4 + size;
        left -= 4 + size;
    }
    return true;
}

bool YDZipArchive::readData(const Member& member, const DataConsumer& consume)
{
    if (member.flags & FLAG_ENCRYPTED)
        return fail("the member is encrypted");
    if (member.localHeaderOffset > _directoryOffset || !readLocalHeader(member)
        || le32(reinterpret_cast<const uchar*>(_wholeInput.constData())) != LOCAL_HEADER_SIGNATURE)
        return fail("the local header of the member is damaged");
    const uchar* const header = reinterpret_cast<const uchar*>(_wholeInput.constData());
    // The data of every member lies before the central directory.
    const quint64 dataOffset = member.localHeaderOffset + LOCAL_HEADER_SIZE + le16(header + 26) + le16(header + 28);
    if (dataOffset > _directoryOffset || member.compressedSize > _directoryOffset - dataOffset)
        return fail("the member's data lies outside the archive");

    if (member.method == METHOD_STORED)
        return readStored(member, dataOffset, consume);
    return readCompressed(member, dataOffset, consume);
}

bool YDZipArchive::isInflatedWhole(const Member& member)
{
    return member.method == YDZipDecompressor::DEFLATED && member.size <= WHOLE_INFLATE_LIMIT
        && member.compressedSize <= WHOLE_INFLATE_LIMIT;
}

// Into the start of _wholeInput. A member inflated whole is read with its local header in
// one go, with room for a local extra field longer than the name, so that its data is
// usually read along.
bool YDZipArchive::readLocalHeader(const Member& member)
{
    const quint64 wanted = isInflatedWhole(member)
        ? LOCAL_HEADER_SIZE + quint64(member.name.size()) + LOCAL_EXTRA_ROOM + member.compressedSize
        : LOCAL_HEADER_SIZE;
    const quint64 size = std::min(wanted, _fileSize - member.localHeaderOffset);
    _wholeInputOffset = member.localHeaderOffset;
    _wholeInput.resize(qsizetype(std::max<quint64>(size, LOCAL_HEADER_SIZE)));
    if (size > quint64(LOCAL_HEADER_SIZE) && readExactly(member.localHeaderOffset, _wholeInput.data(), _wholeInput.size()))
        return true;
    // The header alone, as any other member's, which also says why it cannot be read.
    _wholeInput.resize(LOCAL_HEADER_SIZE);
    return readAt(member.localHeaderOffset, _wholeInput.data(), LOCAL_HEADER_SIZE);
}

bool YDZipArchive::readStored(const Member& member, quint64 dataOffset, const DataConsumer& consume)
{
    if (member.compressedSize != member.size)
        return fail("the stored member's sizes differ");
    QByteArray chunk(DATA_CHUNK_SIZE, Qt::Uninitialized);
    quint32 crc = 0;
    for (quint64 left = member.size; left > 0;) {
        const qsizetype count = qsizetype(std::min<quint64>(left, DATA_CHUNK_SIZE));
        if (!readAt(dataOffset, chunk.data(), count))
            return false;
        crc = libdeflate_crc32(crc, chunk.constData(), size_t(count));
        if (!consume(chunk.constData(), count))
            return fail("the data could not be stored");
        dataOffset += quint64(count);
        left -= quint64(count);
    }
    if (crc != member.crc)
        return fail("the member fails its CRC check");
    return true;
}

// Decompresses with fixed buffers and stops as soon as the output would pass the recorded
// size, so that a small member claiming a small size cannot unpack to gigabytes.
bool YDZipArchive::readCompressed(const Member& member, quint64 dataOffset, const DataConsumer& consume)
{
    if (member.method == YDZipDecompressor::DEFLATE64)
        return readThroughUnzipProgram(member, consume);
    if (isInflatedWhole(member) && inflateWhole(member, dataOffset))
        return consume(_wholeOutput.constData(), _wholeOutput.size()) || fail("the data could not be stored");
    const std::unique_ptr<YDZipDecompressor> decoder =
        YDZipDecompressor::create(member.method, member.size, member.flags);
    if (!decoder)
        return fail(QString("compression method %1 is not supported").arg(YDZipDecompressor::describe(member.method)));
    if (!decoder->isReady())
        return fail("the decompressor cannot be started");

    QByteArray input(DATA_CHUNK_SIZE, Qt::Uninitialized);
    QByteArray output(DATA_CHUNK_SIZE, Qt::Uninitialized);
    const char* next = input.constData();
    size_t available = 0;
    quint64 inputLeft = member.compressedSize;
    quint64 outputLeft = member.size;
    quint32 crc = 0;
    YDZipDecompressor::Status status = YDZipDecompressor::PROGRESS;
    while (status != YDZipDecompressor::STREAM_END) {
        if (available == 0 && inputLeft > 0) {
            const qsizetype count = qsizetype(std::min<quint64>(inputLeft, DATA_CHUNK_SIZE));
            if (!readAt(dataOffset, input.data(), count))
                return false;
            dataOffset += quint64(count);
            inputLeft -= quint64(count);
            next = input.constData();
            available = size_t(count);
        }
        const size_t availableBefore = available;
        size_t produced = DATA_CHUNK_SIZE;
        status = decoder->decompress(&next, &available, output.data(), &produced);
        if (status == YDZipDecompressor::DAMAGED)
            return fail("the member's compressed data is damaged");
        if (quint64(produced) > outputLeft)
            return fail("the member is larger than its recorded size");
        // A decoder that neither takes input nor gives output will never finish.
        if (status == YDZipDecompressor::PROGRESS && produced == 0 && available == availableBefore)
            return fail(available == 0 ? "the member's compressed data ends early"
                                       : "the member's compressed data is damaged");
        outputLeft -= quint64(produced);
        crc = libdeflate_crc32(crc, output.constData(), produced);
        if (produced > 0 && !consume(output.constData(), qsizetype(produced)))
            return fail("the data could not be stored");
    }
    if (outputLeft != 0)
        return fail("the member is smaller than its recorded size");
    if (crc != member.crc)
        return fail("the member fails its CRC check");
    return true;
}

// One read and one call of libdeflate, which inflates faster than zlib, into _wholeOutput.
// False for any member that does not inflate cleanly to its recorded size and CRC: the
// piece-by-piece read then finds out what is wrong with it and says so.
bool YDZipArchive::inflateWhole(const Member& member, quint64 dataOffset)
{
    libdeflate_decompressor* const decompressor = threadDecompressor();
    if (!decompressor)
        return false;
    // Usually read along with the local header already.
    const quint64 readEnd = _wholeInputOffset + quint64(_wholeInput.size());
    if (dataOffset < _wholeInputOffset || dataOffset + member.compressedSize > readEnd) {
        _wholeInput.resize(qsizetype(member.compressedSize));
        _wholeInputOffset = dataOffset;
        if (!readExactly(dataOffset, _wholeInput.data(), _wholeInput.size()))
            return false;
    }
    const char* const input = _wholeInput.constData() + (dataOffset - _wholeInputOffset);
    _wholeOutput.resize(qsizetype(member.size));
    size_t inputUsed = 0;
    size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor, input, size_t(member.compressedSize), _wholeOutput.data(), size_t(_wholeOutput.size()),
        &inputUsed, &produced);
    return result == LIBDEFLATE_SUCCESS && produced == member.size
        && libdeflate_crc32(0, _wholeOutput.constData(), produced) == member.crc;
}

// No maintained library decodes Deflate64, so the unzip program, which does, writes the
// member to a pipe. It takes the name as a pattern: wildcard characters are escaped, and a
// name it would read as an option, or could not receive whole, is not passed at all. The
// output is held to the recorded size and checked like any other member's.
bool YDZipArchive::readThroughUnzipProgram(const Member& member, const DataConsumer& consume)
{
    if (member.name.startsWith('-') || member.name.contains('\0') || member.name.isEmpty())
        return fail("the unzip program cannot be asked for a Deflate64 member of this name");
    QByteArray pattern;
    for (const char c : member.name) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    const QByteArray archive = _sourceFd >= 0 ? descriptorPath(_fd.get())
                                              : QFile::encodeName(_path.startsWith('-') ? "./" + _path : _path);
    quint64 outputLeft = member.size;
    quint32 crc = 0;
    bool tooLarge = false;
    bool stored = true;
    const int status = YDChildProcess::runReading("unzip", {"-p", archive, pattern}, [&](const char* data, qsizetype size) {
        if (quint64(size) > outputLeft) {
            tooLarge = true;
            return false;
        }
        outputLeft -= quint64(size);
        crc = libdeflate_crc32(crc, data, size_t(size));
        stored = consume(data, size);
        return stored;
    });
    if (status == -1)
        return fail(QString("the unzip program, needed for Deflate64, cannot be started: %1").arg(strerror(errno)));
    if (tooLarge)
        return fail("the member is larger than its recorded size");
    if (!stored)
        return fail("the data could not be stored");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(WIFEXITED(status)
                        ? QString("the unzip program could not read the Deflate64 member (exit status %1)").arg(WEXITSTATUS(status))
                        : QString("the unzip program ended on signal %1 reading the Deflate64 member").arg(WTERMSIG(status)));
    if (outputLeft != 0)
        return fail("the member is smaller than its recorded size");
    if (crc != member.crc)
        return fail("the member fails its CRC check");
    return true;
}
