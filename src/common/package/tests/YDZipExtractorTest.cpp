/*
 * Checks YDZipExtractor's extract, which writes the archive members a pattern matches below a
 * target directory, and readFiles, which must produce the same files in memory. ZipExtractorTest
 * gives each test a temporary base directory holding test.zip and the target directory, with one
 * extractor bound to the archive's path. Its extract helper saves a TestZipWriter archive there
 * before extracting, and outside lists what lies beside the target. The tests cover pattern
 * matching, kept-open archives, modes, times and replacement rules, zip64 and long comments,
 * deadlines and bounds. A table of hostile archives must fail without writing outside the target,
 * and further tests check name-length limits and descriptor use.
 */
#include "PackageTestSupport.h"
#include "TestZipWriter.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Entry = TestZipWriter::Entry;

class ZipExtractorTest : public testing::Test
{
protected:
    // Every test starts with an existing, empty target directory inside its own base.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(target)); }

    bool extract(const TestZipWriter& archive, const QString& pattern)
    {
        // Saving first is needed because extractor was bound to archivePath when the fixture was
        // built.
        archive.save(archivePath);
        return extractor.extract(pattern, target);
    }

    // What lies beside the target directory: only the archive, whatever was extracted.
    QStringList outside() const
    {
        // treeBelow paths are relative to base, so the target shows as "target" and its contents
        // as "target/..."; both are dropped.
        QStringList entries = treeBelow(base.path());
        entries.removeIf([](const QString& entry) { return entry == "target" || entry.startsWith("target/"); });
        return entries;
    }

    // Members initialise in declaration order, so base must come first: target, archivePath and
    // extractor are all built from it.
    QTemporaryDir base;
    const QString target = base.filePath("target");
    const QString archivePath = base.filePath("test.zip");
    YDZipExtractor extractor{archivePath};
};

// Members are deflated unless a test says otherwise.
Entry entryWith(const QByteArray& name, const QByteArray& data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    entry.deflate = true;
    return entry;
}

Entry symbolicLink(const QByteArray& name, const QByteArray& destination)
{
    Entry entry = entryWith(name, destination);
    // Stored, so the member's data is the link destination itself; S_IFLNK in the Unix mode marks
    // the member as a symbolic link.
    entry.deflate = false;
    entry.unixMode = S_IFLNK | 0777;
    return entry;
}

} // namespace

TEST_F(ZipExtractorTest, ExtractsOneMemberAtItsArchivePath)
{
    TestZipWriter archive;
    archive.add("package_descriptor.xml", "<d/>").add("docs/legal/eula.txt", "terms").add("other.txt", "x");
    ASSERT_TRUE(extract(archive, "docs/legal/eula.txt")) << extractor.errorString().toStdString();
    // Only the matched member and its parent directories appear; the other two members are not
    // written.
    EXPECT_EQ(QStringList({"docs", "docs/legal", "docs/legal/eula.txt"}), treeBelow(target));
    EXPECT_EQ("terms", readFile(target + "/docs/legal/eula.txt"));
}

TEST_F(ZipExtractorTest, WildcardMatchesAcrossDirectories)
{
    TestZipWriter archive;
    archive.add("scripts/", "").add("scripts/install.sh", "#!/bin/sh").add("scripts/lib/helper.sh", "h");
    archive.add("scriptsX/other", "o").add("data/scripts/no", "n");
    // The star reaches across slashes to scripts/lib/helper.sh, while scriptsX/other and
    // data/scripts/no stay out, so the pattern must match from the start of the name, slash
    // included. The directory member scripts/ shows up as scripts.
    ASSERT_TRUE(extract(archive, "scripts/*")) << extractor.errorString().toStdString();
    EXPECT_EQ(QStringList({"scripts", "scripts/install.sh", "scripts/lib", "scripts/lib/helper.sh"}), treeBelow(target));
}

TEST_F(ZipExtractorTest, PatternsWithoutWildcardsMatchWholeNamesOnly)
{
    TestZipWriter archive;
    archive.add("a.txt", "a").add("a.txt.bak", "b").add("dir/a.txt", "c");
    // Without wildcards a pattern equals one whole name, so a.txt matches neither a.txt.bak nor
    // dir/a.txt.
    ASSERT_TRUE(extract(archive, "a.txt"));
    EXPECT_EQ(QStringList({"a.txt"}), treeBelow(target));
    // ? stands for one character and [d] for a set of one, so these bring in a.txt again and
    // dir/a.txt.
    ASSERT_TRUE(extractor.extract("a.tx?", target));
    ASSERT_TRUE(extractor.extract("[d]ir/*", target));
    EXPECT_EQ(QStringList({"a.txt", "dir", "dir/a.txt"}), treeBelow(target));
}

TEST_F(ZipExtractorTest, NoMatchingMemberIsAFailure)
{
    TestZipWriter archive;
    archive.add("a.txt", "a");
    EXPECT_FALSE(extract(archive, "b.txt"));
    EXPECT_EQ("filename not matched: b.txt", extractor.errorString());
    // A pattern that matches nothing is a failure with its own code, not an empty success.
    EXPECT_EQ(YDZipExtractor::MEMBER_MISSING, extractor.failure());
}

// A kept archive answers a series of extractions exactly as fresh extractions would, also
// after a failed one, for duplicated names, names with NUL bytes and the size bound.
TEST_F(ZipExtractorTest, KeptArchiveExtractsWhatFreshExtractionsDo)
{
    Entry older = entryWith("dup.txt", "older copy");
    older.modificationTime = 1500000000;
    Entry newer = entryWith("dup.txt", "newer copy");
    newer.modificationTime = 1600000000;
    TestZipWriter archive;
    archive.add("package_descriptor.xml", "<d/>").add("../escape.txt", "x").add(older);
    // The name is nine bytes with a NUL after "evil", so the later pattern "evil" would match only
    // if the name were cut at the NUL.
    archive.add("docs/eula.txt", "terms").add(QByteArray("evil\0.txt", 9), "e").add(newer);
    archive.add("big.txt", QByteArray(100, 'b'));
    archive.save(archivePath);

    // The fresh extractors write to their own directory, so their files never decide whether
    // target's files get replaced.
    const QString freshTarget = base.filePath("fresh");
    ASSERT_TRUE(QDir().mkpath(freshTarget));
    // From here on extractor holds the archive open across extractions; each step below is
    // repeated with a new extractor for comparison.
    extractor.keepArchiveOpen();
    const QList<std::pair<QString, quint64>> steps = {
        {"../escape.txt", 1000}, {"package_descriptor.xml", 1000}, {"docs/eula.txt", 1000},
        {"dup.txt", 1000},       {"absent.txt", 1000},             {"evil", 1000},
        {"big.txt", 10},         {"docs/*", 1000},                 {"big.txt", 1000}};
    for (const auto& [pattern, maxSize] : steps) {
        YDZipExtractor fresh(archivePath);
        fresh.setMaxMemberSize(maxSize);
        extractor.setMaxMemberSize(maxSize);
        // Each fresh extractor runs before the kept one, and the outcome, failure code and error
        // text must all agree.
        EXPECT_EQ(fresh.extract(pattern, freshTarget), extractor.extract(pattern, target)) << pattern.toStdString();
        EXPECT_EQ(fresh.failure(), extractor.failure()) << pattern.toStdString();
        EXPECT_EQ(fresh.errorString(), extractor.errorString()) << pattern.toStdString();
    }
    // Of the nine steps, the escaping name, the missing member, the NUL name and big.txt under the
    // 10-byte bound all fail; big.txt comes in at the last step, under 1,000.
    EXPECT_EQ(QStringList({"big.txt", "docs", "docs/eula.txt", "dup.txt", "package_descriptor.xml"}),
              treeBelow(target));
    EXPECT_EQ(treeBelow(freshTarget), treeBelow(target));
    // Of the two dup.txt members, the one with the later time wins.
    EXPECT_EQ("newer copy", readFile(target + "/dup.txt"));
    EXPECT_EQ(QByteArray(100, 'b'), readFile(target + "/big.txt"));
}

// The archive is opened once, so a package replaced in the meantime does not mix into it.
TEST_F(ZipExtractorTest, KeptArchiveStaysTheOneOpenedFirst)
{
    TestZipWriter first;
    first.add("a.txt", "first a").add("b.txt", "first b");
    TestZipWriter second;
    second.add("a.txt", "second a").add("b.txt", "second b");
    extractor.keepArchiveOpen();
    ASSERT_TRUE(extract(first, "a.txt")) << extractor.errorString().toStdString();
    // rename swaps the new archive into the path in one step while the kept extractor still holds
    // the first one.
    second.save(archivePath + ".new");
    ASSERT_EQ(0, ::rename(QFile::encodeName(archivePath + ".new").constData(), QFile::encodeName(archivePath).constData()));
    ASSERT_TRUE(extractor.extract("b.txt", target)) << extractor.errorString().toStdString();
    EXPECT_EQ("first b", readFile(target + "/b.txt"));
    // a.txt is removed so the last extraction has to write it again, and its contents then show
    // which archive was read.
    ASSERT_TRUE(QFile::remove(target + "/a.txt"));
    ASSERT_TRUE(extractor.extract("*", target)) << extractor.errorString().toStdString();
    EXPECT_EQ("first a", readFile(target + "/a.txt"));
}

TEST_F(ZipExtractorTest, StoredAndDeflatedMembersAndEmptyFiles)
{
    Entry stored = entryWith("stored.bin", QByteArray("\0\1\2binary\0", 10));
    stored.deflate = false;
    TestZipWriter archive;
    archive.add(stored).add("empty.txt", "").add("big.txt", QByteArray(300000, 'x') + "end");
    ASSERT_TRUE(extract(archive, "*")) << extractor.errorString().toStdString();
    // The stored member keeps its NUL bytes, the empty member becomes an existing empty file, and
    // the 300,003-byte member comes out whole.
    EXPECT_EQ(QByteArray("\0\1\2binary\0", 10), readFile(target + "/stored.bin"));
    EXPECT_EQ(QByteArray(), readFile(target + "/empty.txt"));
    EXPECT_TRUE(QFileInfo::exists(target + "/empty.txt"));
    EXPECT_EQ(QByteArray(300000, 'x') + "end", readFile(target + "/big.txt"));
}

TEST_F(ZipExtractorTest, RestoresPermissionsWithoutSetIdBitsAndTheModificationTime)
{
    Entry script = entryWith("install.sh", "#!/bin/sh");
    script.unixMode = S_IFREG | S_ISUID | 0750;
    script.modificationTime = 1600000000;
    TestZipWriter archive;
    archive.add(script);
    ASSERT_TRUE(extract(archive, "install.sh"));
    struct stat status;
    ASSERT_EQ(0, stat(QFile::encodeName(target + "/install.sh").constData(), &status));
    // Masking with 07777 keeps the set-id bits, so the check fails if the member's set-user-ID bit
    // survived.
    EXPECT_EQ(0750, status.st_mode & 07777);
    EXPECT_EQ(1600000000, status.st_mtime);
}

TEST_F(ZipExtractorTest, ReplacesOnlyFilesThatAreOlderThanTheMember)
{
    Entry member = entryWith("file.txt", "from archive");
    member.modificationTime = 1600000000;
    TestZipWriter archive;
    archive.add(member);
    archive.save(archivePath);

    writeFile(target + "/file.txt", "older");
    QFile older(target + "/file.txt");
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    // The existing file is dated 1500000000, before the member's 1600000000, so extraction
    // replaces it.
    ASSERT_TRUE(older.setFileTime(QDateTime::fromSecsSinceEpoch(1500000000), QFileDevice::FileModificationTime));
    older.close();
    ASSERT_TRUE(extractor.extract("file.txt", target));
    EXPECT_EQ("from archive", readFile(target + "/file.txt"));

    // writeFile gives the file the current time, later than the member's, so this extraction
    // leaves it alone and still succeeds.
    writeFile(target + "/file.txt", "newer");
    ASSERT_TRUE(extractor.extract("file.txt", target));
    EXPECT_EQ("newer", readFile(target + "/file.txt"));
}

// A small deflated member is read along with its local header, whose extra fields may
// be longer than the reader's guess, or reach the end of the file.
TEST_F(ZipExtractorTest, ReadsMembersWhateverTheirLocalExtraFields)
{
    const QByteArray data = QByteArray("local extra ") + QByteArray(5000, 'e');
    // Each extra-field size is tried on a deflated member and on a stored one.
    for (const int extraSize : {0, 4, 64, 68, 300, 4000}) {
        for (const bool deflate : {true, false}) {
            SCOPED_TRACE(testing::Message() << extraSize << " bytes of local extra, deflated " << deflate);
            Entry member = entryWith("docs/eula.txt", data);
            member.deflate = deflate;
            member.localExtra = QByteArray(extraSize, '\0');
            TestZipWriter archive;
            archive.add(member).add("z.txt", "z");
            // The target is emptied each round, so the files checked are the ones this round
            // wrote.
            QDir(target).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(target));
            ASSERT_TRUE(extract(archive, "*")) << extractor.errorString().toStdString();
            EXPECT_EQ(data, readFile(target + "/docs/eula.txt"));
            EXPECT_EQ("z", readFile(target + "/z.txt"));
        }
    }
}

TEST_F(ZipExtractorTest, ReadsZip64Records)
{
    Entry member = entryWith("docs/eula.txt", "zip64 terms");
    member.zip64 = true;
    TestZipWriter archive;
    // The archive holds a plain member and a zip64 one, and ends with a zip64 end record.
    archive.add("first.txt", "1").add(member).useZip64EndRecord();
    ASSERT_TRUE(extract(archive, "docs/eula.txt")) << extractor.errorString().toStdString();
    EXPECT_EQ("zip64 terms", readFile(target + "/docs/eula.txt"));
}

TEST_F(ZipExtractorTest, FindsTheEndRecordBehindCommentsOfAnyLength)
{
    // A comment may even hold something that looks like an end record, as long as the
    // comment that record announces does not end with the file.
    const QByteArray fakeRecord = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    for (const bool zip64 : {false, true}) {
        // With the 22-byte false record in front, comments run from 23 bytes up to 65,535, the
        // most the end record's 16-bit length field can announce.
        for (const int size : {1, 970, 1000, 5000, 65535 - 22}) {
            TestZipWriter archive;
            archive.add("a.txt", "a").setComment(fakeRecord + QByteArray(size, 'c'));
            if (zip64)
                archive.useZip64EndRecord();
            // Each round starts without a.txt, so the check reads this round's output.
            QFile::remove(target + "/a.txt");
            EXPECT_TRUE(extract(archive, "a.txt")) << size << " " << extractor.errorString().toStdString();
            EXPECT_EQ("a", readFile(target + "/a.txt"));
        }
    }
}

TEST_F(ZipExtractorTest, ReadsArchivesOfTheZipProgramIncludingForcedZip64)
{
    writeFile(base.filePath("tree/docs/eula.txt"), "terms");
    writeFile(base.filePath("tree/package_descriptor.xml"), QByteArray(5000, 'd'));
    for (const QStringList& options : {QStringList{"-qr"}, QStringList{"-qr", "-fz"}}) {
        // The old archive is removed because zip adds to an archive that already exists rather
        // than starting a new one.
        QFile::remove(archivePath);
        QProcess zip;
        zip.setWorkingDirectory(base.filePath("tree"));
        // -r with . stores the tree with names relative to tree; in the second round -fz forces
        // zip64 records.
        zip.start("zip", options + QStringList{archivePath, "."});
        ASSERT_TRUE(zip.waitForFinished());
        ASSERT_EQ(0, zip.exitCode());
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        ASSERT_TRUE(extractor.extract("*", target)) << extractor.errorString().toStdString();
        EXPECT_EQ(QStringList({"docs", "docs/eula.txt", "package_descriptor.xml"}), treeBelow(target));
        EXPECT_EQ(QByteArray(5000, 'd'), readFile(target + "/package_descriptor.xml"));
    }
}

TEST_F(ZipExtractorTest, ReplacesASymbolicLinkAtTheDestinationInsteadOfFollowingIt)
{
    writeFile(base.filePath("victim.txt"), "victim");
    // target/file.txt starts as a link to victim.txt, which lies beside the target.
    ASSERT_EQ(0, symlink(QFile::encodeName(base.filePath("victim.txt")).constData(),
                         QFile::encodeName(target + "/file.txt").constData()));
    TestZipWriter archive;
    archive.add("file.txt", "new");
    ASSERT_TRUE(extract(archive, "file.txt")) << extractor.errorString().toStdString();
    EXPECT_FALSE(QFileInfo(target + "/file.txt").isSymLink());
    EXPECT_EQ("new", readFile(target + "/file.txt"));
    // The link is replaced, and the file it pointed at keeps its contents.
    EXPECT_EQ("victim", readFile(base.filePath("victim.txt")));
}

TEST_F(ZipExtractorTest, DamagedMemberNeverReplacesAnExistingFile)
{
    writeFile(target + "/file.txt", "good");
    QFile old(target + "/file.txt");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // The existing file is dated 1000000000, older than the member, so a sound member would
    // replace it.
    ASSERT_TRUE(old.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
    old.close();
    Entry damaged = entryWith("file.txt", "bad data");
    damaged.recordedCrc = 0x12345678;
    TestZipWriter archive;
    archive.add(damaged);
    EXPECT_FALSE(extract(archive, "file.txt"));
    EXPECT_EQ("cannot extract file.txt: the member fails its CRC check", extractor.errorString());
    EXPECT_EQ("good", readFile(target + "/file.txt"));
    // Nothing else is left in the target, not even a partly written file.
    EXPECT_EQ(QStringList({"file.txt"}), treeBelow(target));
}

// In a directory the extraction creates, a new file is written in place; a name written
// twice, a damaged member and a file over a directory still behave as they do anywhere.
TEST_F(ZipExtractorTest, MembersInDirectoriesTheExtractionCreated)
{
    const auto timed = [](const QByteArray& name, const QByteArray& data, time_t time) {
        Entry entry = entryWith(name, data);
        entry.modificationTime = time;
        return entry;
    };
    Entry damaged = entryWith("new/file.txt", "bad data");
    damaged.recordedCrc = 0x12345678;
    // A directory member of the same name, so the next member finds a directory where its file
    // should go.
    Entry directory = entryWith("new/file.txt/", "");
    directory.unixMode = S_IFDIR | 0755;
    const struct Case
    {
        const char* what;
        QList<Entry> members;
        QString error; // empty: the extraction succeeds
        QStringList tree;
        QByteArray contents; // of new/file.txt, when it is a file
    } cases[] = {
        {"a newer member of the same name replaces the first", {timed("new/file.txt", "older", 1500000000),
         timed("new/file.txt", "newer", 1600000000)}, "", {"new", "new/file.txt"}, "newer"},
        {"an older member of the same name is skipped", {timed("new/file.txt", "newer", 1600000000),
         timed("new/file.txt", "older", 1500000000)}, "", {"new", "new/file.txt"}, "newer"},
        {"a damaged member leaves no file", {damaged},
         "cannot extract new/file.txt: the member fails its CRC check", {"new"}, ""},
        {"a file does not replace a directory", {directory, entryWith("new/file.txt", "file")},
         "cannot replace new/file.txt: Is a directory", {"new", "new/file.txt"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        TestZipWriter archive;
        for (const Entry& member : c.members)
            archive.add(member);
        // Success is expected exactly when the case names no error; the damaged case leaves new
        // but no file.txt in it.
        EXPECT_EQ(c.error.isEmpty(), extract(archive, "new/*"));
        EXPECT_EQ(c.error, extractor.errorString());
        EXPECT_EQ(c.tree, treeBelow(target));
        if (!c.contents.isEmpty()) {
            EXPECT_EQ(c.contents, readFile(target + "/new/file.txt"));
        }
    }
}

// More directories than the extraction keeps open, and members that go back to early ones.
TEST_F(ZipExtractorTest, ManyDirectoriesInAnyOrder)
{
    TestZipWriter archive;
    QStringList expected;
    for (const int round : {0, 1}) {
        // 100 directories per round, so round 1 goes back to d0 after d99 and every directory is
        // entered twice.
        for (int directory = 0; directory < 100; ++directory) {
            const QByteArray name = "tree/d" + QByteArray::number(directory) + "/f" + QByteArray::number(round);
            archive.add(entryWith(name, name));
            expected << QString::fromLatin1(name);
        }
        // A file directly in tree after each round's directories, which brings the extraction back
        // to a shallow level.
        archive.add(entryWith("tree/top" + QByteArray::number(round), "top"));
        expected << "tree/top" + QString::number(round);
    }
    ASSERT_TRUE(extract(archive, "tree/*")) << extractor.errorString().toStdString();
    for (const QString& name : expected)
        EXPECT_EQ(name.startsWith("tree/top") ? QByteArray("top") : name.toLatin1(), readFile(target + "/" + name)) << name.toStdString();
    // 1 for tree, 100 directories and 202 files: 303 entries.
    EXPECT_EQ(qsizetype(1 + 100 + expected.size()), treeBelow(target).size());
}

TEST_F(ZipExtractorTest, MemberAboveTheSizeBoundIsRefusedBeforeAnythingIsWritten)
{
    Entry big = entryWith("eula.txt", QByteArray());
    // Deflated zeros for a 1 MiB member, recorded as 1,048,576 bytes, against a bound of 1,000.
    big.compressedData = TestZipWriter::deflatedZeros(1 << 20);
    big.recordedSize = 1 << 20;
    TestZipWriter archive;
    archive.add(big);
    extractor.setMaxMemberSize(1000);
    EXPECT_FALSE(extract(archive, "eula.txt"));
    EXPECT_EQ(YDZipExtractor::MEMBER_TOO_LARGE, extractor.failure());
    EXPECT_EQ("member eula.txt is larger than 1000 bytes", extractor.errorString());
    // The refusal leaves the target empty, with no partial eula.txt.
    EXPECT_EQ(QStringList(), treeBelow(target));
}

// The clock moves one second each time it is asked, so the deadline passes at a chosen
// check: before a member, or after a piece of data inside a large one.
TEST_F(ZipExtractorTest, ExtractionStopsAtItsDeadline)
{
    TestZipWriter archive;
    // big.bin reaches the writer in 64 pieces.
    archive.add(entryWith("a.txt", "a")).add(entryWith("big.bin", QByteArray(1 << 20, 'x'))).add(entryWith("z.txt", "z"));
    archive.save(archivePath);
    const struct {
        // How many clock calls still return a time no later than the deadline.
        int checksInTime;
        QStringList extracted;
    } cases[] = {
        {0, {}},
        // a.txt's member and its one piece, then big.bin's member is late.
        {2, {"a.txt"}},
        // Late inside big.bin: the part of it already written goes too.
        {10, {"a.txt"}},
        {1000, {"a.txt", "big.bin", "z.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checksInTime);
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        const auto start = YDZipExtractor::Clock::now();
        // checks counts the clock calls; the lambda below returns start plus one second per call,
        // so call k reads start + k seconds.
        int checks = 0;
        extractor.setDeadline(start + std::chrono::seconds(c.checksInTime),
                              [&] { return start + std::chrono::seconds(++checks); });
        // A case finishes only if all three files come out.
        const bool finished = c.extracted.size() == 3;
        EXPECT_EQ(finished, extractor.extract("*", target)) << extractor.errorString().toStdString();
        EXPECT_EQ(c.extracted, treeBelow(target));
        if (!finished) {
            EXPECT_EQ(YDZipExtractor::DEADLINE_PASSED, extractor.failure());
            EXPECT_EQ("the extraction did not finish before its deadline", extractor.errorString());
            // With 2 checks in time, for example, call 3 reads start + 3 s, which is past the
            // deadline, and no fourth call is made.
            EXPECT_EQ(c.checksInTime + 1, checks) << "the first late check stops it";
        }
    }
    // The latest time point lifts the deadline.
    extractor.setDeadline(YDZipExtractor::Clock::time_point::max());
}

// The bounds count what is written, member by member and piece by piece, whatever the
// archive's directory said before.
TEST_F(ZipExtractorTest, ExtractionIsHeldToItsBoundsAsItWrites)
{
    TestZipWriter archive;
    // The directory d/ and two 100-byte files: three members and 200 bytes.
    archive.add("d/", "").add(entryWith("d/a", QByteArray(100, 'a'))).add(entryWith("d/b", QByteArray(100, 'b')));
    archive.save(archivePath);
    const struct {
        quint64 maxBytes;
        quint64 maxMembers;
        YDZipExtractor::Failure failure;
        const char* text;
        QStringList extracted;
    } cases[] = {
        {200, 3, YDZipExtractor::NO_FAILURE, "", {"d", "d/a", "d/b"}},
        {199, 3, YDZipExtractor::TOO_MANY_BYTES, "the extracted members hold more than 199 bytes", {"d", "d/a"}},
        {200, 2, YDZipExtractor::TOO_MANY_MEMBERS, "more than 2 members are to be extracted", {"d", "d/a"}},
    };
    // Read across the rows: 200 bytes and 3 members are allowed exactly. One byte less refuses
    // d/b, and so does one member less; in both cases the d and d/a already written stay.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        // One extractor for all cases: each extraction counts afresh.
        extractor.setExtractionBounds(c.maxBytes, c.maxMembers);
        EXPECT_EQ(c.failure == YDZipExtractor::NO_FAILURE, extractor.extract("d/*", target));
        EXPECT_EQ(c.failure, extractor.failure());
        EXPECT_EQ(c.text, extractor.errorString());
        EXPECT_EQ(c.extracted, treeBelow(target));
    }
}

namespace {

// A hostile or damaged archive, built beside the target directory in base.
struct HostileCase
{
    const char* name;
    // Given base, so a member can name a path inside it.
    std::function<TestZipWriter(const QString& base)> archive;
    const char* pattern;
    // What the archive or the test puts in place before extracting.
    std::function<void(const QString& base, const QString& target)> prepare;
    // The listing below target expected after the failure.
    QStringList targetAfterwards;
    // Text that the error string must contain.
    const char* reason;
};

void PrintTo(const HostileCase& hostileCase, std::ostream* out)
{
    *out << hostileCase.name;
}

TestZipWriter single(const Entry& entry)
{
    TestZipWriter archive;
    archive.add(entry);
    return archive;
}

// Starts from a sound deflated entry and lets lie change its recorded fields.
Entry lying(const QByteArray& name, const QByteArray& data, std::function<void(Entry&)> lie)
{
    Entry entry = entryWith(name, data);
    lie(entry);
    return entry;
}

// Each row must fail with its reason and leave nothing new beside the target; most leave the
// target empty too.
const HostileCase HOSTILE_CASES[] = {
    {"dot dot name", [](const QString&) { return single(entryWith("../escape.txt", "x")); }, "*", nullptr, {}, "its path leads outside"},
    {"dot dot inside the name", [](const QString&) { return single(entryWith("a/../../escape.txt", "x")); }, "*",
     nullptr, {}, "its path leads outside"},
    {"absolute name",
     [](const QString& base) { return single(entryWith(QFile::encodeName(base + "/escape.txt"), "x")); }, "*",
     nullptr, {}, "its path leads outside"},
    {"absolute name matched literally",
     [](const QString&) { return single(entryWith("/escape.txt", "x")); }, "/escape.txt", nullptr, {}, "its path leads outside"},
    {"NUL byte in the name",
     [](const QString&) { return single(entryWith(QByteArray("ok.txt\0/../../escape.txt", 24), "x")); }, "ok.txt",
     nullptr, {}, "its path leads outside"},
    {"symbolic link member",
     [](const QString& base) { return single(symbolicLink("link", QFile::encodeName(base))); }, "*", nullptr, {}, "neither a file nor a directory"},
    {"file through a symbolic link member",
     [](const QString& base) {
         TestZipWriter archive;
         // The link points at base, so link/escape.txt would land beside the target if the link
         // were followed.
         archive.add(symbolicLink("link", QFile::encodeName(base))).add("link/escape.txt", "x");
         return archive;
     },
     "*", nullptr, {}, "neither a file nor a directory"},
    {"file through a symbolic link already in the target",
     [](const QString&) { return single(entryWith("sub/escape.txt", "x")); }, "sub/escape.txt",
     [](const QString& base, const QString& target) {
         // target/sub points at base before extraction, so sub/escape.txt would land in base if
         // sub were entered; sub stays as the only entry in the target.
         ASSERT_EQ(0, symlink(QFile::encodeName(base).constData(), QFile::encodeName(target + "/sub").constData()));
     },
     {"sub"}, "cannot enter directory sub"},
    {"device member",
     [](const QString&) {
         Entry entry = entryWith("dev", "");
         // S_IFCHR marks a character device.
         entry.unixMode = S_IFCHR | 0666;
         return single(entry);
     },
     "*", nullptr, {}, "neither a file nor a directory"},
    {"size recorded too small (bomb)",
     [](const QString&) {
         Entry bomb = entryWith("bomb.txt", QByteArray());
         // 64 << 20 is 67,108,864 bytes of zeros, recorded as 1,024, so the member grows far past
         // its recorded size.
         bomb.compressedData = TestZipWriter::deflatedZeros(quint64(64) << 20);
         bomb.recordedSize = 1024;
         bomb.recordedCrc = 0;
         return single(bomb);
     },
     "*", nullptr, {}, "larger than its recorded size"},
    {"size recorded too large",
     [](const QString&) { return single(lying("a.txt", "short", [](Entry& e) { e.recordedSize = 1000; })); }, "*",
     nullptr, {}, "smaller than its recorded size"},
    {"stored sizes differ",
     [](const QString&) {
         return single(lying("a.txt", "stored", [](Entry& e) {
             e.deflate = false;
             // Six bytes stored, but recorded as three.
             e.recordedSize = 3;
         }));
     },
     "*", nullptr, {}, "sizes differ"},
    {"wrong CRC", [](const QString&) { return single(lying("a.txt", "data", [](Entry& e) { e.recordedCrc = 1; })); },
     "*", nullptr, {}, "CRC check"},
    {"compressed size beyond the archive",
     [](const QString&) {
         // 0x7fffffff bytes of compressed data reach far past the end of this small archive.
         return single(lying("a.txt", "data", [](Entry& e) { e.recordedCompressedSize = 0x7fffffff; }));
     },
     "*", nullptr, {}, "data lies outside the archive"},
    {"local header offset beyond the archive",
     [](const QString&) { return single(lying("a.txt", "data", [](Entry& e) { e.recordedOffset = 0x7ffffff0; })); },
     "*", nullptr, {}, "local header of the member is damaged"},
    {"encrypted member", [](const QString&) { return single(lying("a.txt", "data", [](Entry& e) { e.flags = 1; })); },
     "*", nullptr, {}, "encrypted"},
    {"unsupported method",
     [](const QString&) { return single(lying("a.txt", "data", [](Entry& e) { e.method = 98; })); }, "*", nullptr,
     {}, "compression method 98 (PPMd) is not supported"},
    {"damaged deflate stream",
     [](const QString&) {
         return single(lying("a.txt", "data", [](Entry& e) { e.compressedData = QByteArray("\xff\xff\xff\xff", 4); }));
     },
     "*", nullptr, {}, "compressed data is damaged"},
};

// Keeps the ZipExtractorTest fixture and adds GetParam for the hostile rows.
class HostileArchive : public ZipExtractorTest, public testing::WithParamInterface<HostileCase>
{
};

} // namespace

TEST_P(HostileArchive, FailsAndWritesNothingOutsideTheTarget)
{
    // prepare runs before the archive is saved and before is taken after it, so both the archive
    // and anything prepare made beside the target count as already there.
    if (GetParam().prepare)
        GetParam().prepare(base.path(), target);
    GetParam().archive(base.path()).save(archivePath);
    const QStringList before = outside();
    EXPECT_FALSE(extractor.extract(GetParam().pattern, target));
    EXPECT_TRUE(extractor.errorString().contains(GetParam().reason)) << extractor.errorString().toStdString();
    // Nothing appears or vanishes beside the target.
    EXPECT_EQ(before, outside());
    EXPECT_EQ(GetParam().targetAfterwards, treeBelow(target));
}

// With no name generator gtest numbers the cases; PrintTo shows each row's name in failures.
INSTANTIATE_TEST_SUITE_P(ZipExtractor, HostileArchive, testing::ValuesIn(HOSTILE_CASES));

namespace {

// What extract() leaves in a directory, file by file, as readFiles reports it.
QList<YDZipExtractor::File> filesBelow(const QString& dir)
{
    QList<YDZipExtractor::File> files;
    for (const QString& path : treeBelow(dir)) {
        const QString file = dir + "/" + path;
        // Directories are skipped; readFiles is compared for files only.
        if (QFileInfo(file).isDir())
            continue;
        struct stat status;
        if (::stat(QFile::encodeName(file).constData(), &status) != 0)
            ADD_FAILURE() << "cannot stat " << file.toStdString();
        // Only the 0777 permission bits are kept, and the path stays relative to dir.
        files.append({QFile::encodeName(path), int(status.st_mode & 0777), readFile(file)});
    }
    return files;
}

QStringList described(QList<YDZipExtractor::File> files)
{
    // Sorting by path makes the comparison ignore the order in which either side produced the
    // files.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    QStringList lines;
    // One line per file: path, mode in octal (755 for rwxr-xr-x) and contents.
    for (const YDZipExtractor::File& file : files)
        lines << QString("%1 %2 %3").arg(QString::fromUtf8(file.path)).arg(file.mode, 0, 8).arg(QString::fromUtf8(file.contents));
    return lines;
}

Entry dated(const QByteArray& name, const QByteArray& data, qint32 time)
{
    Entry entry = entryWith(name, data);
    entry.modificationTime = time;
    return entry;
}

Entry withMode(const QByteArray& name, const QByteArray& data, mode_t mode)
{
    Entry entry = entryWith(name, data);
    entry.unixMode = mode;
    return entry;
}

} // namespace

// Reading into memory must come to what extracting to disk comes to: the same outcome, the
// same reason, and the files extract() would write, with their permissions.
TEST_F(ZipExtractorTest, ReadingFilesIntoMemoryMatchesExtractingThem)
{
    // maxBytes and maxMembers default to bounds that the ordinary rows stay under.
    struct Case
    {
        const char* name;
        std::function<TestZipWriter(const QString& base)> archive;
        const char* pattern;
        quint64 maxBytes = 1000;
        quint64 maxMembers = 100;
        // Deadline checks that pass before the deadline does; unbounded when zero.
        int checksInTime = 0;
    };
    // Depth 1,400 adds 2,800 bytes of levels. PATH_MAX / 2 levels alone take PATH_MAX bytes, so
    // with "s/" and "f" that path is three bytes over.
    const auto path = [](int depth, const QByteArray& file) { return "s/" + QByteArray("d/").repeated(depth) + file; };
    // An archive of these entries, in this order.
    const auto members = [](const QList<Entry>& entries) {
        // The returned builder copies entries, so it stays valid after members returns.
        return [entries](const QString&) {
            TestZipWriter archive;
            for (const Entry& entry : entries)
                archive.add(entry);
            return archive;
        };
    };
    // file is entryWith under a shorter name for the table.
    const auto file = entryWith;
    QList<Case> cases = {
        {"files, directories and odd paths",
         members({file("s/", ""), file("s/a.txt", "a"), file("s//b/./c.txt", "c"), file("s/empty", ""),
                  file("other.txt", "not matched")}),
         "s/*"},
        {"permissions",
         members({withMode("s/run", "#!/bin/sh", S_IFREG | 04755), withMode("s/ro", "r", S_IFREG | 0400),
                  file("s/plain", "no Unix permissions")}),
         "s/*"},
        {"older copy after a newer one",
         members({dated("s/dup", "newer", 1600000000), dated("s/dup", "older", 1500000000)}), "s/*"},
        {"newer copy after an older one",
         members({dated("s/dup", "older", 1500000000), dated("s/./dup", "newer", 1600000000)}), "s/*"},
        {"two copies of the same time",
         members({dated("s/dup", "first", 1500000000), dated("s/dup", "second", 1500000000)}), "s/*"},
        {"a file where a directory is", members({file("s/x/in", "i"), file("s/x", "file")}), "s/*"},
        {"a directory where a file is", members({file("s/x", "file"), file("s/x/in", "i")}), "s/*"},
        {"a directory member where a file is", members({file("s/x", "file"), file("s/x/", "")}), "s/*"},
        {"the longest file name and a deep path",
         members({file("s/" + QByteArray(NAME_MAX, 'n'), "n"), file(path(1400, "deep"), "d"),
                  file(path(1400, "deeper"), "e")}),
         "s/*"},
        {"a file name too long", members({file("s/" + QByteArray(NAME_MAX + 1, 'n'), "n")}), "s/*"},
        {"a directory name too long", members({file("s/" + QByteArray(NAME_MAX + 1, 'n') + "/f", "n")}), "s/*"},
        {"a path too long", members({file(path(PATH_MAX / 2, "f"), "f")}), "s/*"},
        {"the deadline passes", members({file("s/a", "a"), file("s/b", "b"), file("s/c", "c")}), "s/*", 1000, 100, 3},
        {"nothing matches", members({file("t/a", "a")}), "s/*"},
        {"too many bytes", members({file("s/a", QByteArray(60, 'a')), file("s/b", QByteArray(60, 'b'))}), "s/*", 100},
        {"too many members", members({file("s/", ""), file("s/a", "a"), file("s/b", "b")}), "s/*", 1000, 2},
    };
    for (const HostileCase& hostile : HOSTILE_CASES) {
        // Hostile rows that need prepare are left out, since this loop only saves an archive; the
        // rest get the default bounds and no deadline.
        if (!hostile.prepare)
            cases.append({hostile.name, hostile.archive, hostile.pattern});
    }
    // A fixed umask of 022 keeps the modes on disk independent of the environment; the old one is
    // put back at the end.
    const mode_t umaskBefore = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        c.archive(base.path()).save(archivePath);
        YDZipExtractor extracting(archivePath);
        // Two extractors on the same archive, one for each way of reading.
        YDZipExtractor reading(archivePath);
        for (YDZipExtractor* extractor : {&extracting, &reading}) {
            extractor->setExtractionBounds(c.maxBytes, c.maxMembers);
            if (c.checksInTime > 0) {
                // Each extractor gets its own counter on the heap. The lambda copies the
                // shared_ptr, so the count outlives this loop body and the two clocks never share
                // calls.
                const auto checks = std::make_shared<int>(0);
                // A default time_point is the clock's epoch; any start works, since the lambda
                // supplies every reading.
                const YDZipExtractor::Clock::time_point start;
                extractor->setDeadline(start + std::chrono::seconds(c.checksInTime),
                                       [=] { return start + std::chrono::seconds(++*checks); });
            }
        }
        QList<YDZipExtractor::File> read;
        const bool extracted = extracting.extract(c.pattern, target);
        // The outcome, failure code and error text must all match those of the extraction.
        EXPECT_EQ(extracted, reading.readFiles(c.pattern, &read));
        EXPECT_EQ(extracting.failure(), reading.failure());
        EXPECT_EQ(extracting.errorString(), reading.errorString());
        // On success the files read must match those on disk; on failure readFiles must hand back
        // none at all.
        if (extracted)
            EXPECT_EQ(described(filesBelow(target)), described(read));
        else
            EXPECT_TRUE(read.isEmpty());
    }
    ::umask(umaskBefore);
}

// Names the system would refuse are refused before anything is made for them: extraction
// neither starts directories it cannot finish nor fails halfway with the system's error.
// Names at the bounds are written, also as a path of some two thousand levels.
TEST_F(ZipExtractorTest, NamesTooLongToWriteAreRefused)
{
    // NAME_MAX is the longest single name and PATH_MAX - 1 the longest path. Each row sits at one
    // of them or one byte past it, the third as a directory inside s.
    const QByteArray levels = QByteArray("d/").repeated(PATH_MAX / 2 - 3); // 4,090 bytes
    const struct
    {
        QByteArray name;
        bool writable;
    } cases[] = {
        {QByteArray(NAME_MAX, 'n'), true},
        {QByteArray(NAME_MAX + 1, 'n'), false},
        {"s/" + QByteArray(NAME_MAX + 1, 'n') + "/f", false},
        {levels + "fffff", true}, // PATH_MAX - 1 bytes
        {levels + "ffffff", false},
    };
    // Qt cannot remove a tree whose absolute paths are longer than PATH_MAX; rm can.
    const auto emptyTarget = [this] { return QProcess::execute("rm", {"-rf", target}) == 0 && QDir().mkpath(target); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(80).toStdString());
        ASSERT_TRUE(emptyTarget());
        single(entryWith(c.name, "x")).save(archivePath);
        YDZipExtractor extracting(archivePath);
        YDZipExtractor reading(archivePath);
        QList<YDZipExtractor::File> read;
        EXPECT_EQ(c.writable, extracting.extract("*", target));
        EXPECT_EQ(c.writable, reading.readFiles("*", &read));
        if (c.writable) {
            ASSERT_EQ(1, read.size());
            // The file comes back under its full name, however long.
            EXPECT_EQ(c.name, read[0].path);
            continue;
        }
        // The message quotes only the name's first 64 bytes, followed by "...".
        const QString refusal = "refusing member " + QString::fromLatin1(c.name.left(64))
                                + "...: its name is longer than a file name or path can be";
        EXPECT_EQ(refusal, extracting.errorString());
        EXPECT_EQ(refusal, reading.errorString());
        // Nothing was made for a refused name, not even its first directories.
        EXPECT_TRUE(QDir(target).isEmpty());
    }
    // The target is emptied by rm, so QTemporaryDir does not have to remove the deep tree itself.
    EXPECT_TRUE(emptyTarget());
}

// However deep the members go, extraction keeps only a few directories open: a path of many
// levels, with files on each, is written by a process allowed 64 descriptors.
TEST_F(ZipExtractorTest, DeepMembersNeedFewDescriptors)
{
    TestZipWriter archive;
    QByteArray directory;
    // 300 levels of d/, each with a file f, so the deepest file lies 600 bytes of path below the
    // target.
    for (int level = 0; level < 300; ++level) {
        directory += "d/";
        archive.add(directory + "f", "x");
    }
    // d/top comes last, sending the extraction back near the top after the deepest level.
    archive.add("d/top", "t");
    archive.save(archivePath);
    // Forking confines the descriptor limit to the child; the parent carries on with its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit few{64, 64};
        // The child builds its extractor, then sets 64 descriptors as both soft and hard limit and
        // extracts. _exit ends it without running destructors or exit handlers copied from the
        // test process, with status 0 only if both steps succeeded.
        YDZipExtractor extractor(archivePath);
        ::_exit(::setrlimit(RLIMIT_NOFILE, &few) == 0 && extractor.extract("*", target) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(QFileInfo::exists(target + "/" + QString::fromLatin1(directory) + "f"));
    EXPECT_TRUE(QFileInfo::exists(target + "/d/top"));
}

TEST_F(ZipExtractorTest, DamagedArchivesFail)
{
    TestZipWriter archive;
    archive.add("a.txt", "a").add("b.txt", "b");
    const QByteArray whole = archive.archive();
    // An empty file, plain text, the end cut by 10 bytes, half the archive, and the last 22 bytes
    // overwritten with 'x'; 22 bytes is the size of an end record with no comment.
    const QList<QByteArray> damaged = {
        QByteArray(),
        "not a zip archive at all",
        whole.left(whole.size() - 10),
        whole.left(whole.size() / 2),
        whole.left(whole.size() - 22) + QByteArray(22, 'x'),
    };
    for (const QByteArray& contents : damaged) {
        writeFile(archivePath, contents);
        EXPECT_FALSE(extractor.extract("*", target)) << contents.size();
        EXPECT_FALSE(extractor.errorString().isEmpty());
    }
    // No damaged archive writes anything into the target.
    EXPECT_EQ(QStringList(), treeBelow(target));
}

TEST_F(ZipExtractorTest, MissingArchiveOrTargetFails)
{
    // No archive has been saved yet, so opening fails and the message names the path.
    EXPECT_FALSE(extractor.extract("*", target));
    EXPECT_TRUE(extractor.errorString().startsWith("cannot open " + archivePath));
    TestZipWriter archive;
    archive.add("a.txt", "a");
    EXPECT_FALSE(extract(archive, "absent/*"));
    archive.save(archivePath);
    // The archive holds a.txt, but this target directory does not exist.
    EXPECT_FALSE(extractor.extract("a.txt", base.filePath("absent")));
}
