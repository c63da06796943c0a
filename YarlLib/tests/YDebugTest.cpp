/*
 * Tests how YDebug formats, filters and routes lines, reading back what each statement wrote.
 * LogFile registers a stream on a file in its own temporary directory and unregisters it when
 * destroyed. expectMatches anchors a pattern to the whole text, and HEADER matches the stream name
 * with a date and time. The stream table is shared by the whole process, so every test releases
 * the slots it takes, and process-wide settings are reset right after use.
 */
#include "ChildProcess.h"
#include "ProcessSignal.h"
#include "YDebug.h"
#include "YException.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// A stream bound to a fresh log file, and the means to read back what it wrote.
class LogFile
{
public:
    // _path is built from _dir, which is constructed first because it is declared before _path.
    explicit LogFile(const char* streamName = "TestStream")
        : _path(_dir.filePath("test.log").toLocal8Bit())
    {
        id = YDebug::registerStream(streamName, _path.constData());
    }
    ~LogFile() { YDebug::unregisterStream(id); }

    QByteArray contents() const
    {
        QFile file(QString::fromLocal8Bit(_path));
        // Empty when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    YDebug::StreamId id;

private:
    QTemporaryDir _dir;
    QByteArray _path;
};

const char* const HEADER = R"(\[TestStream \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d )";

void expectMatches(const QString& pattern, const QByteArray& text)
{
    // \A and \z anchor both ends, so any extra byte, such as a second newline, fails the match.
    QRegularExpression re("\\A" + pattern + "\\z");
    EXPECT_TRUE(re.match(QString::fromLatin1(text)).hasMatch())
        << "text: [" << text.constData() << "]\npattern: " << pattern.toStdString();
}

} // namespace

TEST(YDebug, LineHasHeaderAndABlankAfterEveryItem)
{
    LogFile log;
    YDebug::setDebugLevel(log.id, YDebug::YDBG1);
    // Each item is followed by one blank, so the line ends with a blank before its newline.
    YDebug::yDebug1(log.id) << "Deployment extension loaded at pid" << 1234 << endl;
    expectMatches(QString(HEADER) + R"(DBG1\] Deployment extension loaded at pid 1234 \n)", log.contents());
}

TEST(YDebug, ItemKinds)
{
    LogFile log;
    YDebug::yDebugError(log.id) << QString::fromUtf8("caf\xc3\xa9") << -5 << 7u << qint64(1) << 40000000000LL
                                << QByteArray("raw") << endl;
    // The QString item is written as Latin-1, so é becomes the single byte 0xe9.
    QByteArray expected = " caf\xe9 -5 7 1 40000000000 raw \n";
    EXPECT_TRUE(log.contents().endsWith("ERROR]" + expected)) << log.contents().constData();
}

// Every UTF-16 code unit but NUL, and a surrogate pair: the line holds what
// QString::toLatin1() makes of them.
TEST(YDebug, TextItemIsItsLatin1Bytes)
{
    QString text;
    // char16_t wraps from 0xffff to 0, which ends the loop after appending each unit from 1 to
    // 0xffff once.
    for (char16_t unit = 1; unit != 0; ++unit)
        text.append(QChar(unit));
    text += QString::fromUtf8("\xf0\x9f\x98\x80");
    LogFile log;
    YDebug::yDebugError(log.id) << text << endl;
    const QByteArray contents = log.contents();
    EXPECT_TRUE(contents.mid(contents.indexOf("ERROR] ") + 7) == text.toLatin1() + " \n");
}

TEST(YDebug, HexModeAndNoSpace)
{
    LogFile log;
    // Held in a variable, the line stays open across statements until endl.
    YDebug line = YDebug::yDebugError(log.id);
    line.setHexMode(true);
    line << 255 << "x";
    line.nospace();
    line << 10 << "y" << endl;
    // Hex mode writes 10 as 0xa; after nospace() no blank follows the items, so y directly follows
    // 0xa and the newline follows y.
    EXPECT_TRUE(log.contents().endsWith("ERROR] 0xff x 0xay\n")) << log.contents().constData();
}

TEST(YDebug, NumberLimitsInDecimalAndHex)
{
    struct Case { bool hex; const char* expected; };
    const Case cases[] = {
        {false, "ERROR] -2147483648 4294967295 -9223372036854775808 9223372036854775807 -1 0 \n"},
        // A negative number keeps its sign after the "0x".
        {true, "ERROR] 0x-80000000 0xffffffff 0x-8000000000000000 0x7fffffffffffffff 0x-1 0x0 \n"},
    };
    for (const Case& c : cases) {
        LogFile log;
        YDebug line = YDebug::yDebugError(log.id);
        // INT_MIN in hex is written as 0x-80000000, the sign followed by the magnitude; -1L also
        // covers the long overload.
        line.setHexMode(c.hex) << INT_MIN << UINT_MAX << qint64(LLONG_MIN) << qint64(LLONG_MAX) << -1L << 0 << endl;
        EXPECT_TRUE(log.contents().endsWith(c.expected)) << log.contents().constData();
    }
}

TEST(YDebug, LineEndsAtItsFirstNulByte)
{
    LogFile log;
    // 12 bytes with a NUL inside: the line is cut there, dropping after, more and the trailing
    // blank, but its newline is still written.
    YDebug::yDebugError(log.id) << QByteArray("before\0after", 12) << "more" << endl;
    YDebug::yDebugError(log.id) << "next" << endl;
    QList<QByteArray> lines = log.contents().split('\n');
    // Two lines and the empty text after the last newline.
    ASSERT_EQ(3, lines.size()) << log.contents().constData();
    EXPECT_TRUE(lines[0].endsWith("ERROR] before")) << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith("ERROR] next ")) << lines[1].constData();
}

TEST(YDebug, LongLinesAreWrittenWhole)
{
    // Lengths near INLINE_LINE_BYTES and far above it; with two items, each line is longer than
    // the length itself.
    for (int length : {int(YDebug::INLINE_LINE_BYTES) - 40, int(YDebug::INLINE_LINE_BYTES), 100000}) {
        LogFile log;
        const QByteArray item(length, 'x');
        YDebug::yDebugError(log.id) << item << item << endl;
        const QByteArray contents = log.contents();
        // 7 is the length of "ERROR] ", so body is where the items begin.
        const qsizetype body = contents.indexOf("ERROR] ") + 7;
        expectMatches(QString(HEADER) + R"(ERROR\] )", contents.left(body));
        EXPECT_TRUE(contents.mid(body) == item + ' ' + item + " \n") << "items of " << length << " bytes";
    }
}

// Lines far longer than a stdio buffer, from processes writing one log at once: each
// line lands whole, never mixed with another process's bytes.
TEST(YDebug, LinesOfProcessesWritingOneLogNeverInterleave)
{
    const int writers = 4;
    const int linesPerWriter = 100;
    const int lineLength = 20000;
    LogFile log;
    ProcessSignal start;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int w = 0; w < writers; ++w) {
        children.push_back(std::make_unique<ChildProcess>([&, w] {
            // Each writer repeats its own letter, a to d, so a mixed line would contain two
            // letters.
            const QByteArray text(lineLength, char('a' + w));
            // Every child blocks here until the parent posts, so all writers start together.
            if (!start.wait())
                return 1;
            for (int n = 0; n < linesPerWriter; ++n)
                YDebug::yDebugError(log.id) << text << endl;
            return 0;
        }));
    }
    // Posted once for each writer waiting on start.
    start.post(writers);
    for (auto& child : children)
        ASSERT_EQ(0, child->exitCode());

    QList<QByteArray> lines = log.contents().split('\n');
    // The text ends with a newline, so the last split element must be empty.
    ASSERT_EQ(QByteArray(), lines.takeLast());
    ASSERT_EQ(writers * linesPerWriter, lines.size());
    // A whole line is the header, a letter, then lineLength-1 copies of it through the
    // backreference, and the trailing blank.
    const QRegularExpression wholeLine(QString("\\A") + HEADER + R"(ERROR\] ([a-d])\1{)"
                                       + QString::number(lineLength - 1) + R"(} \z)");
    for (const QByteArray& line : lines)
        ASSERT_TRUE(wholeLine.match(QString::fromLatin1(line)).hasMatch()) << line.left(200).constData();
}

TEST(YDebug, NewlineInsideAnItemStartsANewHeader)
{
    LogFile log;
    YDebug::yDebugError(log.id) << "a\n" << "b" << endl;
    // After the item a\n comes its separating blank, then a new header, so the second line starts
    // with a blank before its header.
    expectMatches(QString(HEADER) + R"(ERROR\] a\n )" + HEADER + R"(ERROR\] b \n)", log.contents());
}

TEST(YDebug, EndlWithoutItemsWritesAnEmptyLineAndNoEndlWritesNothing)
{
    LogFile log;
    YDebug::yDebugError(log.id) << "never written";
    YDebug::yDebugError(log.id) << endl;
    // An endl with no items writes only the newline, without a header or a blank.
    EXPECT_EQ(QByteArray("\n"), log.contents());
}

TEST(YDebug, ItemsAfterEndlContinueWithoutHeader)
{
    LogFile log;
    YDebug::yDebugError(log.id) << "one" << endl << "two" << endl;
    // The same object continues after endl without a new header: two gets only its blank and
    // newline.
    expectMatches(QString(HEADER) + R"(ERROR\] one \ntwo \n)", log.contents());
}

TEST(YDebug, LevelFiltering)
{
    // Verbosity 0 to 5 maps to ERROR through DBG3, and -1, 6 and 7 fall back to ERROR; SYSTEM is
    // always written, so ERROR shows 2 of the 7 lines.
    struct Case { int verbosity; YDebug::debug_level_t expectedLevel; int linesWritten; };
    // Lines are written at SYSTEM, ERROR, WARNING, NOTICE, DBG1, DBG2, DBG3.
    const Case cases[] = {
        {-1, YDebug::YERROR, 2}, {0, YDebug::YERROR, 2}, {1, YDebug::YWARNING, 3},
        {2, YDebug::YNOTICE, 4}, {5, YDebug::YDBG3, 7}, {6, YDebug::YERROR, 2}, {7, YDebug::YERROR, 2},
    };
    for (const Case& c : cases) {
        LogFile log;
        YDebug::setDebugLevel(log.id, c.verbosity);
        EXPECT_EQ(c.expectedLevel, YDebug::getDebugLevel(log.id)) << "verbosity " << c.verbosity;
        YDebug::yDebugSystem(log.id) << "S" << endl;
        YDebug::yDebugError(log.id) << "E" << endl;
        YDebug::yDebugWarning(log.id) << "W" << endl;
        YDebug::yDebugNotice(log.id) << "N" << endl;
        YDebug::yDebug1(log.id) << "1" << endl;
        YDebug::yDebug2(log.id) << "2" << endl;
        YDebug::yDebug3(log.id) << "3" << endl;
        EXPECT_EQ(c.linesWritten, log.contents().count('\n')) << "verbosity " << c.verbosity;
    }
}

TEST(YDebug, LevelNamesInHeader)
{
    LogFile log;
    YDebug::setDebugLevel(log.id, YDebug::YDBG3);
    // This SYSTEM line has no items, so it is only a newline and lines[1] is the first line with a
    // header.
    YDebug::yDebugSystem(log.id) << endl;
    YDebug::yDebugSystem(log.id) << "x" << endl;
    YDebug::yDebugWarning(log.id) << "x" << endl;
    YDebug::yDebugNotice(log.id) << "x" << endl;
    YDebug::yDebug2(log.id) << "x" << endl;
    YDebug::yDebug3(log.id) << "x" << endl;
    QList<QByteArray> lines = log.contents().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[1].endsWith("SYSTEM] x "));
    EXPECT_TRUE(lines[2].endsWith("WARNING] x "));
    EXPECT_TRUE(lines[3].endsWith("NOTICE] x "));
    EXPECT_TRUE(lines[4].endsWith("DBG2] x "));
    EXPECT_TRUE(lines[5].endsWith("DBG3] x "));
}

TEST(YDebug, TimestampWithMillisecondsAndProcessIds)
{
    LogFile log;
    YDebug::setTimestampWithMilliseconds(true);
    YDebug::setPrintProcessIdAndThreadId(true);
    EXPECT_TRUE(YDebug::getPrintProcessIdAndThreadId());
    YDebug::yDebugError(log.id) << "x" << endl;
    YDebug::setTimestampWithMilliseconds(false);
    YDebug::setPrintProcessIdAndThreadId(false);
    // The header gains .mmm milliseconds and p<pid>/t<thread id>, and the thread id may be
    // negative.
    expectMatches(R"(\[TestStream \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} p)" + QString::number(getpid())
                      + R"(/t-?\d+ ERROR\] x \n)",
                  log.contents());
}

TEST(YDebug, UnopenableFileFallsBackToStandardError)
{
    YDebug::StreamId id = YDebug::registerStream("Nowhere", "/nonexistent-dir/x.log");
    // A file that cannot be opened and a null path both return the STDERR id instead of a new
    // slot.
    EXPECT_EQ(YDebug::STDERR.getId(), id.getId());
    EXPECT_EQ(YDebug::STDERR.getId(), YDebug::registerStream("Null", nullptr).getId());

    testing::internal::CaptureStderr();
    YDebug::yDebugWarning(id) << "to stderr" << endl;
    YDebug::yDebugNotice(id) << "below the default verbosity" << endl;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(QByteArray::fromStdString(err).endsWith("WARNING] to stderr \n")) << err;
    // The fallback still filters: NOTICE is above the stream's default verbosity.
    EXPECT_EQ(std::string::npos, err.find("below"));
}

TEST(YDebug, UnknownStreamIdWritesToStandardError)
{
    testing::internal::CaptureStderr();
    // A default-constructed StreamId goes to standard error.
    YDebug::yDebugError(YDebug::StreamId()) << "default id" << endl;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(QByteArray::fromStdString(err).endsWith("ERROR] default id \n")) << err;
}

TEST(YDebug, TableOf50SlotsAndSlotReuse)
{
    QTemporaryDir dir;
    QByteArray path = dir.filePath("shared.log").toLocal8Bit();
    std::vector<YDebug::StreamId> ids;
    // 48 registrations fill slots 2 to 49; this depends on every earlier test having released the
    // slots it took.
    for (int slot = 2; slot < YDebug::MAX_SINKS; ++slot)
        ids.push_back(YDebug::registerStream("s", path.constData()));
    EXPECT_EQ(49, ids.back().getId());
    try {
        YDebug::registerStream("s", path.constData());
        FAIL() << "the 49th file stream must not fit";
    } catch (const YException& e) {
        EXPECT_STREQ("Maximum number of YDebug streams (50) exceeded", e.what());
    }

    // Released slots are reused, the highest first.
    YDebug::unregisterStream(ids[3]);  // slot 5
    YDebug::unregisterStream(ids[10]); // slot 12
    EXPECT_EQ(12, YDebug::registerStream("s", path.constData()).getId());
    EXPECT_EQ(5, YDebug::registerStream("s", path.constData()).getId());
    // Once both freed slots are taken again, the table is full.
    EXPECT_THROW(YDebug::registerStream("s", path.constData()), YException);

    // Leave the table usable for the tests that follow in the same process.
    for (int slot = 2; slot < YDebug::MAX_SINKS; ++slot)
        YDebug::unregisterStream(ids[size_t(slot - 2)]);
}

TEST(YDebug, StatementsOnAReleasedSlotWriteNothing)
{
    LogFile log;
    YDebug::StreamId id = log.id;
    // Released slots drop their lines: nothing reaches the file or the standard-error fallback.
    YDebug::unregisterStream(id);
    YDebug::unregisterStream(id); // twice is harmless
    testing::internal::CaptureStderr();
    YDebug::yDebugSystem(id) << "dropped" << endl;
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(QByteArray(), log.contents());
}

TEST(YDebug, StandardStreamsCannotBeUnregistered)
{
    // Unregistering STDERR is ignored, so the stream still writes.
    YDebug::unregisterStream(YDebug::STDERR);
    testing::internal::CaptureStderr();
    YDebug::yDebugError(YDebug::STDERR) << "still here" << endl;
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("still here"));
}
