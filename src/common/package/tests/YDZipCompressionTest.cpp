/*
 * Checks that YDZipExtractor reads a member packed with each compression method it supports, both
 * in memory through readMember and on disk through extract. The archives come from real tools
 * (Python's zipfile, the zip program, 7-Zip) or from TestZipWriter filled with liblzma and libzstd
 * output. Each holds one member, m.bin, with memberData's contents. Every method case is read
 * normally, from a descriptor whose path is gone, with its central size patched one short, and
 * with its compressed data cut in half. Further tests cover unknown method numbers, Deflate64
 * names holding wildcard characters, Deflate64 without the unzip program, and damaged deflate data
 * in small and large members.
 */
#include "PackageTestSupport.h"
#include "TestZipWriter.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <bzlib.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

namespace {

// More than one read chunk (16 KB), partly compressible.
QByteArray memberData()
{
    // 64 rounds of all 256 byte values give 16,384 bytes, then 5,000 copies of "text " add 25,000
    // more, for 41,384 bytes in all.
    QByteArray data;
    for (int i = 0; i < 64; ++i)
        for (int byte = 0; byte < 256; ++byte)
            data.append(char(byte));
    return data + QByteArray("text ").repeated(5000);
}

// Python's zipfile writes bzip2 and LZMA members as zip programs do; the data is made the
// same way as memberData.
QByteArray pythonZip(const char* compression)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.zip");
    // The script builds the same 41,384 bytes as memberData. %1 names a zipfile constant such as
    // ZIP_BZIP2, and the archive path arrives as sys.argv[1] because -c takes the program text.
    const QString script = QString("import sys, zipfile\n"
                                   "data = bytes(range(256)) * 64 + b'text ' * 5000\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.%1) as z:\n"
                                   "    z.writestr('m.bin', data)\n")
                               .arg(compression);
    EXPECT_EQ(0, QProcess::execute("python3", {"-c", script, path}));
    return readFile(path);
}

// Runs an archiver in a directory holding the given files; its arguments name p.zip and the
// files. Returns what it wrote to p.zip.
QByteArray archivedBy(const QString& program, const QStringList& arguments, const QMap<QString, QByteArray>& files)
{
    QTemporaryDir dir;
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        writeFile(dir.filePath(file.key()), file.value());
    QProcess archiver;
    archiver.setWorkingDirectory(dir.path());
    archiver.start(program, arguments + QStringList({"p.zip"}) + files.keys());
    EXPECT_TRUE(archiver.waitForFinished());
    EXPECT_EQ(0, archiver.exitCode());
    return readFile(dir.filePath("p.zip"));
}

QByteArray zipProgramBzip2()
{
    return archivedBy("zip", {"-q", "-Z", "bzip2"}, {{"m.bin", memberData()}});
}

// 7-Zip writes Deflate64, which Python and the zip program cannot. Debian 12 names its
// program 7zz, Debian 13 7z.
QByteArray sevenZipDeflate64Of(const QMap<QString, QByteArray>& files)
{
    const QString program = QStandardPaths::findExecutable("7zz").isEmpty() ? "7z" : "7zz";
    return archivedBy(program, {"a", "-tzip", "-mm=Deflate64"}, files);
}

QByteArray sevenZipDeflate64()
{
    return sevenZipDeflate64Of({{"m.bin", memberData()}});
}

// data is what the member must read back as, compressedData the bytes stored for it, and method
// the number written into its headers.
QByteArray withMethod(quint16 method, const QByteArray& compressed)
{
    TestZipWriter::Entry entry;
    entry.name = "m.bin";
    entry.data = memberData();
    entry.compressedData = compressed;
    entry.method = method;
    return TestZipWriter().add(entry).archive();
}

QByteArray xzCompressed(const QByteArray& data)
{
    // The output buffer allows the input size plus 1,024 bytes, room for data that does not shrink
    // plus the .xz stream's own headers.
    QByteArray out(data.size() + 1024, Qt::Uninitialized);
    // written must start at zero: liblzma takes it as the position to write from and advances it
    // past the output.
    size_t written = 0;
    EXPECT_EQ(LZMA_OK, lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                               reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()),
                                               reinterpret_cast<uint8_t*>(out.data()), &written, size_t(out.size())));
    return out.left(qsizetype(written));
}

QByteArray zstdCompressed(const QByteArray& data)
{
    // ZSTD_compressBound gives the largest output one call can produce, so a single ZSTD_compress
    // call at level 3 always fits.
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    const size_t written = ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), 3);
    EXPECT_FALSE(ZSTD_isError(written));
    return out.left(qsizetype(written));
}

// The 32-bit field at fieldOffset of the only central directory entry.
void patchCentralEntry(QByteArray* archive, int fieldOffset, quint32 value)
{
    const qsizetype entry = archive->indexOf(QByteArray("PK\x01\x02", 4));
    // A fatal assertion in a helper returns only from the helper, so the calling test carries on
    // with the archive unpatched.
    ASSERT_GE(entry, 0);
    // The value is written low byte first, as the zip format stores its integers: 41,383 becomes
    // the bytes A7 A1 00 00.
    for (int i = 0; i < 4; ++i)
        (*archive)[entry + fieldOffset + i] = char(value >> (8 * i));
}

// Byte offsets within the zip format's headers: the compressed and uncompressed sizes of a central
// directory entry, and the compressed size of a local header.
const int COMPRESSED_SIZE_FIELD = 20;
const int SIZE_FIELD = 24;
const int LOCAL_COMPRESSED_SIZE_FIELD = 18;

quint32 centralEntryField(const QByteArray& archive, int fieldOffset)
{
    const qsizetype entry = archive.indexOf(QByteArray("PK\x01\x02", 4));
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uchar(archive[entry + fieldOffset + i]);
    return value;
}

// method is the number the central directory must show for the case; makeArchive builds the bytes
// anew for each test, running the tool again every time.
struct MethodCase
{
    const char* name;
    quint16 method;
    std::function<QByteArray()> makeArchive;
};

void PrintTo(const MethodCase& c, std::ostream* out)
{
    *out << c.name;
}

// The numbers are the zip method identifiers of each case's name: 0 stored, 8 deflate, 9
// Deflate64, 12 bzip2, 14 LZMA, 93 zstd and 95 XZ.
const MethodCase METHOD_CASES[] = {
    {"stored by Python", 0, [] { return pythonZip("ZIP_STORED"); }},
    {"deflated by Python", 8, [] { return pythonZip("ZIP_DEFLATED"); }},
    {"bzip2 by Python", 12, [] { return pythonZip("ZIP_BZIP2"); }},
    {"bzip2 by the zip program", 12, zipProgramBzip2},
    {"LZMA by Python", 14, [] { return pythonZip("ZIP_LZMA"); }},
    {"XZ", 95, [] { return withMethod(95, xzCompressed(memberData())); }},
    {"zstd", 93, [] { return withMethod(93, zstdCompressed(memberData())); }},
    {"Deflate64 by 7zip", 9, sevenZipDeflate64},
};

class CompressionMethod : public testing::TestWithParam<MethodCase>
{
protected:
    void SetUp() override
    {
        // An archive that came out empty stops the case in SetUp, before a test body tries to read
        // it.
        archive = GetParam().makeArchive();
        ASSERT_FALSE(archive.isEmpty()) << "no archive was made";
    }

    // Reads m.bin from the archive bytes, in memory and by extraction; both must agree.
    bool read(const QByteArray& bytes, QByteArray* data, QString* error)
    {
        const QString path = dir.filePath("p.zip");
        writeFile(path, bytes);
        YDZipExtractor reader(path);
        const bool inMemory = reader.readMember("m.bin", data);
        *error = reader.errorString();
        const QString target = dir.filePath("out");
        // Emptying out first makes the later comparison read only what this extraction wrote.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        YDZipExtractor extractor(path);
        const bool extracted = extractor.extract("m.bin", target);
        EXPECT_EQ(inMemory, extracted) << extractor.errorString().toStdString();
        if (extracted) {
            // EXPECT_TRUE on == keeps a mismatch from printing both 41 KB arrays, as EXPECT_EQ
            // would.
            EXPECT_TRUE(*data == readFile(target + "/m.bin"));
        }
        return inMemory;
    }

    QTemporaryDir dir;
    QByteArray archive;
};

} // namespace

TEST_P(CompressionMethod, ReadsTheMember)
{
    // Byte 10 of a central directory entry is the low byte of its method, and every method here is
    // below 256. Checking it first means a case cannot pass by reading a member stored some other
    // way.
    ASSERT_EQ(GetParam().method, quint16(uchar(archive[archive.indexOf(QByteArray("PK\x01\x02", 4)) + 10])));
    QByteArray data;
    QString error;
    EXPECT_TRUE(read(archive, &data, &error)) << error.toStdString();
    EXPECT_TRUE(memberData() == data) << data.size() << " bytes read";
}

// From a descriptor opened beforehand, whatever the path names by then (here: nothing), also
// through the unzip program that reads Deflate64.
TEST_P(CompressionMethod, ReadsTheMemberFromAnOpenDescriptor)
{
    const QString path = dir.filePath("p.zip");
    writeFile(path, archive);
    // The descriptor is opened before the file is removed, and the reader and extractor below get
    // it along with the path.
    const YDFileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.isValid());
    ASSERT_TRUE(QFile::remove(path));
    YDZipExtractor reader(path, fd.get());
    QByteArray data;
    EXPECT_TRUE(reader.readMember("m.bin", &data)) << reader.errorString().toStdString();
    EXPECT_TRUE(memberData() == data) << data.size() << " bytes read";
    YDZipExtractor extractor(path, fd.get());
    EXPECT_TRUE(extractor.extract("m.bin", dir.path())) << extractor.errorString().toStdString();
    EXPECT_TRUE(memberData() == readFile(dir.filePath("m.bin")));
    // A reader given only the path fails because the file is gone, which shows that the two above
    // read through the descriptor.
    EXPECT_FALSE(YDZipExtractor(path).readMember("m.bin", &data));
}

TEST_P(CompressionMethod, MemberUnpackingPastItsRecordedSizeIsRefused)
{
    // One byte under the real size, 41,383 instead of 41,384, so unpacking must run one byte past
    // the recorded size.
    patchCentralEntry(&archive, SIZE_FIELD, quint32(memberData().size() - 1));
    QByteArray data;
    QString error;
    EXPECT_FALSE(read(archive, &data, &error));
    // Either reason is accepted: a method may find the mismatch while unpacking or by comparing
    // the sizes.
    EXPECT_TRUE(error.endsWith("the member is larger than its recorded size") || error.contains("sizes differ"))
        << error.toStdString();
    // data stays empty, so no partial contents are handed back on failure.
    EXPECT_EQ(QByteArray(), data);
}

TEST_P(CompressionMethod, TruncatedDataIsRefused)
{
    // Both headers say so, since the unzip program reads the local one.
    const quint32 compressedSize = centralEntryField(archive, COMPRESSED_SIZE_FIELD);
    // Halving the compressed size, say 20,000 recorded as 10,000, leaves the member's data cut off
    // inside its stream while every header stays where it was.
    patchCentralEntry(&archive, COMPRESSED_SIZE_FIELD, compressedSize / 2);
    const qsizetype localHeader = archive.indexOf(QByteArray("PK\x03\x04", 4));
    for (int i = 0; i < 4; ++i)
        archive[localHeader + LOCAL_COMPRESSED_SIZE_FIELD + i] = char((compressedSize / 2) >> (8 * i));
    QByteArray data;
    QString error;
    EXPECT_FALSE(read(archive, &data, &error));
    // Each method reports the cut in its own words; the last text is the unzip program failing on
    // a Deflate64 member.
    EXPECT_TRUE(error.contains("ends early") || error.contains("is damaged") || error.contains("sizes differ")
                || error.contains("the unzip program could not read the Deflate64 member (exit status"))
        << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(ZipArchive, CompressionMethod, testing::ValuesIn(METHOD_CASES),
                         [](const testing::TestParamInfo<MethodCase>& info) {
                             QString name = info.param.name;
                             return name.replace(' ', '_').toStdString();
                         });

TEST(ZipArchiveMethods, UnknownMethodsAreNamedInTheFailure)
{
    QTemporaryDir dir;
    // 98 is named as PPMd in the reason, while 77 is given only as a number.
    for (const auto& [method, text] : {std::pair<quint16, const char*>{98, "compression method 98 (PPMd) is not supported"},
                                       {77, "compression method 77 is not supported"}}) {
        writeFile(dir.filePath("p.zip"), withMethod(method, "xx"));
        YDZipExtractor reader(dir.filePath("p.zip"));
        QByteArray data;
        EXPECT_FALSE(reader.readMember("m.bin", &data));
        EXPECT_EQ(QString("cannot read member m.bin: ") + text, reader.errorString());
    }
}

// The unzip program takes member names as patterns; a Deflate64 member is asked for by its
// exact name, whatever wildcard characters it holds.
TEST(ZipArchiveMethods, Deflate64MembersAreAskedForByTheirExactName)
{
    // Each odd name has a neighbour it would match if taken as a pattern: a[1].txt's bracket
    // matches a1.txt and b*.txt's star matches bx.txt, while c\d.txt's backslash could escape the
    // d. Each read must return its own file's contents, so a pattern reading would show up as the
    // neighbour's data or as no match.
    const QMap<QString, QByteArray> files = {{"a[1].txt", QByteArray("bracket ").repeated(500)},
                                             {"a1.txt", "plain"},
                                             {"b*.txt", QByteArray("star ").repeated(500)},
                                             {"bx.txt", "other"},
                                             {"c\\d.txt", QByteArray("backslash ").repeated(500)}};
    QTemporaryDir dir;
    writeFile(dir.filePath("p.zip"), sevenZipDeflate64Of(files));
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        YDZipExtractor reader(dir.filePath("p.zip"));
        QByteArray data;
        EXPECT_TRUE(reader.readMember(file.key(), &data)) << reader.errorString().toStdString();
        EXPECT_EQ(file.value(), data) << file.key().toStdString();
    }
}

TEST(ZipArchiveMethods, Deflate64WithoutTheUnzipProgramFailsWithAReason)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("p.zip"), sevenZipDeflate64());
    // PATH is saved and restored right after the read, before any check, so later tests in the
    // process find their programs again.
    const QByteArray path = qgetenv("PATH");
    // The temporary directory holds only p.zip, so no unzip program can be found on this PATH.
    qputenv("PATH", QFile::encodeName(dir.path()));
    YDZipExtractor reader(dir.filePath("p.zip"));
    QByteArray data;
    EXPECT_FALSE(reader.readMember("m.bin", &data));
    qputenv("PATH", path);
    EXPECT_EQ("cannot read member m.bin: the unzip program, needed for Deflate64, cannot be started: "
              "No such file or directory",
              reader.errorString());
}

// Small deflated members are inflated whole and larger ones piece by piece: a damaged
// member fails with the same reason either way.
TEST(ZipArchiveMethods, DeflatedMembersFailAlikeWholeAndInPieces)
{
    // text is the reason expected after the member prefix; apply damages the entry before it is
    // written.
    struct Damage
    {
        const char* text;
        std::function<void(TestZipWriter::Entry*)> apply;
    };
    // A size one short or one over, a CRC with its lowest bit flipped so it can never match, half
    // the compressed stream, and a stream of one reserved block.
    const QList<Damage> damages = {
        {"the member is larger than its recorded size", [](TestZipWriter::Entry* e) { e->recordedSize = e->data.size() - 1; }},
        {"the member is smaller than its recorded size", [](TestZipWriter::Entry* e) { e->recordedSize = e->data.size() + 1; }},
        {"the member fails its CRC check", [](TestZipWriter::Entry* e) { e->recordedCrc = TestZipWriter::crc(e->data) ^ 1; }},
        {"the member's compressed data ends early", [](TestZipWriter::Entry* e) {
             const QByteArray compressed = TestZipWriter::deflated(e->data);
             e->compressedData = compressed.left(compressed.size() / 2);
         }},
        // A final block of the reserved type 3.
        {"the member's compressed data is damaged", [](TestZipWriter::Entry* e) { e->compressedData = QByteArray("\x07\x00\x00\x00", 4); }},
    };
    QTemporaryDir dir;
    // "deflated member" plus its space is 16 bytes, so size / 16 copies give exactly 40,960 and
    // 1,572,864 bytes, one size for each way of inflating that the test's comment describes.
    for (const qsizetype size : {qsizetype(40 * 1024), qsizetype(1536 * 1024)}) {
        QByteArray data = QByteArray("deflated member ").repeated(size / 16);
        // Every 4,099th byte is overwritten with its own index, so the data is not one short
        // pattern repeated throughout.
        for (qsizetype i = 0; i < data.size(); i += 4099)
            data[i] = char(i);
        for (const Damage& damage : damages) {
            TestZipWriter::Entry entry;
            entry.name = "m.bin";
            entry.data = data;
            entry.deflate = true;
            damage.apply(&entry);
            TestZipWriter().add(entry).save(dir.filePath("p.zip"));
            YDZipExtractor reader(dir.filePath("p.zip"));
            QByteArray contents;
            EXPECT_FALSE(reader.readMember("m.bin", &contents)) << size << " " << damage.text;
            EXPECT_EQ(QString("cannot read member m.bin: ") + damage.text, reader.errorString()) << size;
            EXPECT_TRUE(contents.isEmpty());
        }
        // The same data undamaged must read back, so the failures above come from the damage
        // alone.
        TestZipWriter::Entry intact;
        intact.name = "m.bin";
        intact.data = data;
        intact.deflate = true;
        TestZipWriter().add(intact).save(dir.filePath("p.zip"));
        YDZipExtractor reader(dir.filePath("p.zip"));
        QByteArray contents;
        EXPECT_TRUE(reader.readMember("m.bin", &contents)) << reader.errorString().toStdString();
        EXPECT_TRUE(contents == data) << size;
    }
}
