#ifndef YDZIPARCHIVE_H
#define YDZIPARCHIVE_H

#include "YDFileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/types.h>

// Read access to a zip archive: the central directory, one entry after the other, and the
// data of single members. Opening reads only the end record, and walking the directory
// copies nothing, so looking for a few members stays cheap however many the archive holds.
// All reads go through bounded buffers and every size the archive states is checked, so a
// damaged or hostile archive yields an error, never a large allocation.
class YDZipArchive
{
public:
    struct Member
    {
        // The name exactly as stored, valid until the next call of nextMember.
        QByteArrayView name;
        // Where the member's central directory entry starts; memberAt reads it again.
        quint64 entryOffset = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint32 crc = 0;
        quint16 method = 0;
        quint16 flags = 0;
        quint64 localHeaderOffset = 0;
        quint16 dosTime = 0;
        quint16 dosDate = 0;
        // From the extended timestamp field, which holds the time in UTC.
        std::optional<qint64> unixModificationTime;
        // File type and permissions, when the archive was written on Unix.
        std::optional<mode_t> unixMode;

        bool isDirectory() const;
        bool isSymbolicLink() const;
        // A device, pipe or socket.
        bool isSpecialFile() const;
        time_t modificationTime() const;
    };

    // Receives the uncompressed data in pieces; returns false to stop the read.
    using DataConsumer = std::function<bool(const char* data, qsizetype size)>;

    explicit YDZipArchive(const QString& path);
    // Reads the archive from a descriptor that is already open (opened with someone else's
    // rights, say), duplicated at open(); path only names it in texts. The descriptor must
    // stay open as long as the archive is read.
    YDZipArchive(const QString& path, int fd);

    // A path through which a program that this process starts can open the file behind
    // one of its descriptors.
    static QByteArray descriptorPath(int fd);

    // Opens the file and reads the end record. False when the file cannot be read or is
    // no zip archive.
    bool open();
    // Asks the system to read the members' data in the background, for a reader that goes
    // through most of them: reading from disk then overlaps with what the reader does.
    void readAhead();
    // The next central directory entry. False after the last one, and on a damaged entry,
    // which leaves a reason in errorString.
    bool nextMember(Member* member);
    // Starts the walk again at the first entry and forgets an earlier error.
    void rewind();
    // The entry at an offset that nextMember reported earlier; the walk goes on after it.
    bool memberAt(quint64 entryOffset, Member* member);
    // Decompresses the member and hands the data to the consumer. False, with a reason,
    // when the data is damaged, larger or smaller than recorded, fails its CRC check, is
    // encrypted or uses a compression method that cannot be read. Deflate64 members are
    // read through the unzip program found on the command search path.
    bool readData(const Member& member, const DataConsumer& consume);

    // Why the last call failed; empty after rewind and memberAt until something fails.
    QString errorString() const { return _errorString; }

private:
    bool fail(const QString& text);
    bool readAt(quint64 offset, void* buffer, qsizetype size);
    bool readExactly(quint64 offset, void* buffer, qsizetype size);
    const uchar* directoryBytes(quint64 offset, qsizetype size);
    bool readEndRecord();
    static qsizetype findEndRecord(const QByteArray& tail, bool acceptShortComment);
    bool readZip64EndRecord(const uchar* locator, quint64 locatorOffset);
    bool setDirectory(quint64 offset, quint64 size, quint64 endRecordOffset);
    bool readExtraFields(QByteArrayView extra, Member* member);
    static bool isInflatedWhole(const Member& member);
    bool readLocalHeader(const Member& member);
    bool readStored(const Member& member, quint64 dataOffset, const DataConsumer& consume);
    bool readCompressed(const Member& member, quint64 dataOffset, const DataConsumer& consume);
    bool inflateWhole(const Member& member, quint64 dataOffset);
    bool readThroughUnzipProgram(const Member& member, const DataConsumer& consume);

    QString _path;
    // The descriptor given to read from, or -1 to open the path.
    int _sourceFd;
    YDFileDescriptor _fd;
    quint64 _fileSize;
    quint64 _directoryOffset;
    quint64 _directoryEnd;
    quint64 _nextEntry;
    QByteArray _window;
    quint64 _windowOffset;
    // The last local header read, with the data of a small deflated member when it was read
    // along; the data of such a member is inflated whole from here. Kept for the next member.
    QByteArray _wholeInput;
    // Where in the file _wholeInput starts.
    quint64 _wholeInputOffset = 0;
    QByteArray _wholeOutput;
    QString _errorString;
};

#endif
