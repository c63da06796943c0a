/*
 * Assembles zip archives byte by byte for tests, so that a test can record sizes, CRCs, offsets,
 * methods and extra fields that disagree with the real data. archive() writes each entry as a
 * local header followed by its data while collecting the matching central directory record, then
 * appends the directory, an optional Zip64 end record with its locator, and the
 * end-of-central-directory record. The helpers produce raw deflate streams and CRC-32 values with
 * zlib, the zero variants feeding 1 MiB pieces so that a large count never needs all its bytes in
 * memory.
 */
#include "TestZipWriter.h"

#include "PackageTestSupport.h"

#include <QString>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Zip fields are little-endian: the low byte goes first.
void put16(QByteArray& out, quint64 value)
{
    out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}

void put32(QByteArray& out, quint64 value)
{
    put16(out, value & 0xffff);
    put16(out, (value >> 16) & 0xffff);
}

void put64(QByteArray& out, quint64 value)
{
    put32(out, value & 0xffffffff);
    put32(out, value >> 32);
}

// 1 January 2020, 12:00, as DOS date and time.
const quint16 DOS_TIME = 12 << 11;
// Year since 1980 in bits 9 and up, month in bits 5 to 8, day in bits 0 to 4: (40 << 9) | (1 << 5)
// | 1 = 20513.
const quint16 DOS_DATE = ((2020 - 1980) << 9) | (1 << 5) | 1;

} // namespace

TestZipWriter& TestZipWriter::add(const Entry& entry)
{
    _entries << entry;
    return *this;
}

// Shorthand for a deflated entry; every other field keeps Entry's default.
TestZipWriter& TestZipWriter::add(const QByteArray& name, const QByteArray& data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    entry.deflate = true;
    return add(entry);
}

TestZipWriter& TestZipWriter::useZip64EndRecord()
{
    _zip64EndRecord = true;
    return *this;
}

TestZipWriter& TestZipWriter::setComment(const QByteArray& comment)
{
    _comment = comment;
    return *this;
}

QByteArray TestZipWriter::archive() const
{
    QByteArray out;
    QByteArray directory;
    for (const Entry& entry : _entries) {
        // Explicit compressedData wins, letting a test supply a stream that does not match data;
        // otherwise data is deflated or stored as it is.
        const QByteArray compressed = entry.compressedData ? *entry.compressedData
                                      : entry.deflate      ? deflated(entry.data)
                                                           : entry.data;
        // Method 8 is deflate and 0 is store; given compressedData, 8 is chosen unless the entry
        // names a method.
        const quint16 method = entry.method ? *entry.method : (entry.deflate || entry.compressedData ? 8 : 0);
        // Each recorded* field replaces the value derived from the data, so a header can carry a
        // wrong size, CRC or offset; the offset defaults to where this local header starts.
        const quint64 size = entry.recordedSize ? *entry.recordedSize : quint64(entry.data.size());
        const quint64 compressedSize =
            entry.recordedCompressedSize ? *entry.recordedCompressedSize : quint64(compressed.size());
        const quint32 crc = entry.recordedCrc ? *entry.recordedCrc : TestZipWriter::crc(entry.data);
        const quint64 offset = entry.recordedOffset ? *entry.recordedOffset : quint64(out.size());

        QByteArray extra;
        // Zip64 extra field, tag 0x0001 with 24 bytes of data, holding the real sizes and offset,
        // while the 32-bit header fields below are set to 0xffffffff to send a reader here.
        if (entry.zip64) {
            put16(extra, 0x0001);
            put16(extra, 24);
            put64(extra, size);
            put64(extra, compressedSize);
            put64(extra, offset);
        }
        if (entry.modificationTime) {
            // Extended timestamp field: flag 1 says only the modification time follows, so its
            // data is 5 bytes.
            put16(extra, 0x5455);
            put16(extra, 5);
            extra.append(char(1));
            put32(extra, quint32(*entry.modificationTime));
        }

        // The fields from "version needed" to the name length are the same in both headers.
        QByteArray common;
        put16(common, 20);
        put16(common, entry.flags);
        put16(common, method);
        put16(common, DOS_TIME);
        put16(common, DOS_DATE);
        put32(common, crc);
        put32(common, entry.zip64 ? 0xffffffff : compressedSize);
        put32(common, entry.zip64 ? 0xffffffff : size);
        put16(common, entry.name.size());

        put32(out, 0x04034b50);
        out += common;
        // The local header carries localExtra, not the central extra, so the two can differ.
        put16(out, entry.localExtra.size());
        out += entry.name;
        out += entry.localExtra;
        out += compressed;

        put32(directory, 0x02014b50);
        // Version made by: the high byte 3 marks Unix, which makes the top 16 bits of the external
        // attributes hold unixMode, such as 0100755 for an executable file.
        put16(directory, entry.unixMode ? 0x0314 : 0x0014);
        directory += common;
        put16(directory, extra.size());
        // Comment length, starting disk and internal attributes are all zero.
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, entry.unixMode ? quint32(*entry.unixMode) << 16 : 0);
        put32(directory, entry.zip64 ? 0xffffffff : offset);
        directory += entry.name;
        directory += extra;
    }

    const quint64 directoryOffset = out.size();
    out += directory;
    if (_zip64EndRecord) {
        const quint64 recordOffset = out.size();
        put32(out, 0x06064b50);
        // 44 counts the record's bytes after this size field; the locator that follows points at
        // recordOffset and declares one disk.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, _entries.size());
        put64(out, _entries.size());
        put64(out, directory.size());
        put64(out, directoryOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // With the Zip64 record present, the classic counts and offsets hold their maximum values so
    // that a reader must take them from the Zip64 record.
    put16(out, _zip64EndRecord ? 0xffff : _entries.size());
    put16(out, _zip64EndRecord ? 0xffff : _entries.size());
    put32(out, _zip64EndRecord ? 0xffffffff : directory.size());
    put32(out, _zip64EndRecord ? 0xffffffff : directoryOffset);
    put16(out, _comment.size());
    out += _comment;
    return out;
}

void TestZipWriter::save(const QString& path) const
{
    writeFile(path, archive());
}

QByteArray TestZipWriter::deflated(const QByteArray& data)
{
    z_stream stream = {};
    // Negative window bits give a raw deflate stream without the zlib header, as zip stores it.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer so that a single Z_FINISH call can emit the whole stream; the
    // resize then trims it to total_out.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray TestZipWriter::deflatedZeros(quint64 count)
{
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    quint64 left = count;
    int flush = Z_NO_FLUSH;
    // For example, 3 MiB of zeros goes in as three 1 MiB steps, the last with Z_FINISH; a count of
    // 0 makes one empty step that finishes at once.
    do {
        const quint64 step = std::min<quint64>(left, quint64(zeros.size()));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(step);
        left -= step;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled chunk may mean more output is pending, so deflate is called again
        // until a chunk comes back with room left.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

quint32 TestZipWriter::crc(const QByteArray& data)
{
    // crc32(0, nullptr, 0) yields the initial CRC value to start from.
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

quint32 TestZipWriter::crcOfZeros(quint64 count)
{
    const QByteArray zeros(1 << 20, '\0');
    uLong crc = crc32(0, nullptr, 0);
    // The same 1 MiB pieces as deflatedZeros; a count of 0 returns the initial CRC unchanged.
    for (quint64 left = count; left > 0;) {
        const quint64 step = std::min<quint64>(left, quint64(zeros.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(step));
        left -= step;
    }
    return quint32(crc);
}
