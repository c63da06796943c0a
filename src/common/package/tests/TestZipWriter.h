#ifndef TESTZIPWRITER_H
#define TESTZIPWRITER_H

#include <QByteArray>
#include <QList>
#include <optional>
#include <sys/types.h>

// Builds zip archives byte by byte, so that tests can make archives no zip program would
// write: names with NUL bytes, absolute or ".." names, symbolic links, sizes and CRCs that
// lie, bombs, zip64 records.
class TestZipWriter
{
public:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        bool deflate = false;
        // Replace what the archive records, to make it lie.
        std::optional<QByteArray> compressedData;
        std::optional<quint64> recordedSize;
        std::optional<quint32> recordedCrc;
        std::optional<quint64> recordedCompressedSize;
        std::optional<quint64> recordedOffset;
        // File type and permissions, stored as written on Unix.
        std::optional<mode_t> unixMode;
        // Written as an extended timestamp field.
        std::optional<qint32> modificationTime;
        quint16 flags = 0;
        std::optional<quint16> method;
        // Records sizes and offset in a zip64 field.
        bool zip64 = false;
        // The local header's extra fields (the central directory's come from the above).
        QByteArray localExtra;
    };

    TestZipWriter& add(const Entry& entry);
    TestZipWriter& add(const QByteArray& name, const QByteArray& data);
    // Writes zip64 end records in front of the classic one.
    TestZipWriter& useZip64EndRecord();
    TestZipWriter& setComment(const QByteArray& comment);

    QByteArray archive() const;
    void save(const QString& path) const;

    static QByteArray deflated(const QByteArray& data);
    // Deflates count zero bytes without holding them in memory.
    static QByteArray deflatedZeros(quint64 count);
    static quint32 crc(const QByteArray& data);
    static quint32 crcOfZeros(quint64 count);

private:
    QList<Entry> _entries;
    bool _zip64EndRecord = false;
    QByteArray _comment;
};

#endif
