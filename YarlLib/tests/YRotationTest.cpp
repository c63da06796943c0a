#include "ChildProcess.h"
#include "ProcessSignal.h"
#include "SemaphoreDir.h"
#include "SemaphoreHolder.h"
#include "YDebug.h"
#include "YSemaphore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A log file alone in a fresh directory, so that every other file there is a rotated copy.
class LogDir
{
    QTemporaryDir _dir; // first: the path below is made from it

public:
    explicit LogDir(const QString& fileName = "deployment_ext.log") : logPath(_dir.filePath(fileName)) {}

    YDebug::StreamId openStream() const
    {
        YDebug::StreamId id = YDebug::registerStream("Rot", logPath.toLocal8Bit().constData());
        YDebug::setDebugLevel(id, YDebug::YDBG1);
        return id;
    }

    QStringList rotatedCopies() const
    {
        QStringList names = QDir(_dir.path()).entryList(QDir::Files, QDir::Name);
        names.removeAll(QFileInfo(logPath).fileName());
        return names;
    }

    QString path(const QString& name) const { return _dir.filePath(name); }

    const QString logPath;
};

// A registered stream that is released at the end of the test.
class Stream
{
public:
    explicit Stream(const LogDir& dir) : id(dir.openStream()) {}
    ~Stream() { YDebug::unregisterStream(id); }
    void write(const char* text) const { YDebug::yDebugError(id) << text << endl; }
    const YDebug::StreamId id;
};

QString timestamp(const QDateTime& time)
{
    return time.toString("ddMMyy_hhmmss");
}

} // namespace

TEST(YDebugRotation, RotatedNameSemaphoreNameAndPermissions)
{
    struct Case { const char* file; const char* base; const char* suffix; const char* semaphore; };
    const Case cases[] = {
        {"deployment_ext.log", "deployment_ext", ".log", "deployment_ext_rotationSem"},
        {"a.b.log", "a", ".b.log", "a_rotationSem"},
        {"noext", "noext", ".", "noext_rotationSem"},
    };
    for (const Case& c : cases) {
        SemaphoreDir semaphores;
        LogDir dir(c.file);
        Stream stream(dir);
        ASSERT_EQ(0, chmod(dir.logPath.toLocal8Bit().constData(), 0604));
        YDebug::setRotationSize(stream.id, -1); // every line goes past a negative limit

        QDateTime before = QDateTime::currentDateTime();
        stream.write("first");
        QDateTime after = QDateTime::currentDateTime();

        QStringList copies = dir.rotatedCopies();
        ASSERT_EQ(1, copies.size()) << c.file;
        QStringList expected = {QString(c.base) + '_' + timestamp(before) + c.suffix,
                                QString(c.base) + '_' + timestamp(after) + c.suffix};
        EXPECT_TRUE(expected.contains(copies[0])) << copies[0].toStdString();

        QString copy = dir.path(copies[0]);
        EXPECT_TRUE(readFile(copy).endsWith("ERROR] first \n")) << readFile(copy).constData();
        EXPECT_EQ(1, readFile(copy).count('\n'));
        EXPECT_EQ(QByteArray(), readFile(dir.logPath)) << "the log is emptied in place";
        struct stat copyStat;
        ASSERT_EQ(0, stat(copy.toLocal8Bit().constData(), &copyStat));
        EXPECT_EQ(0604u, copyStat.st_mode & 07777) << c.file;

        EXPECT_TRUE(QFile::exists(semaphores.keyFile(c.semaphore))) << c.semaphore;
        EXPECT_EQ(1, SemaphoreDir::semaphoreValue(semaphores.keyFile(c.semaphore))) << "released after the check";

        // The stream goes on writing to the same, emptied file.
        YDebug::setRotationSize(stream.id, 1);
        stream.write("second");
        EXPECT_TRUE(readFile(dir.logPath).endsWith("ERROR] second \n"));
        EXPECT_EQ(1, readFile(dir.logPath).count('\n'));
    }
}

TEST(YDebugRotation, NoRotationBelowTheLimitOrWhenOff)
{
    // Limits of 2048 MB and more do not fit 32 bits: they must not wrap to "off" or
    // to a negative limit that rotates at every line.
    struct Case { int megabytes; bool expectSemaphore; };
    const Case cases[] = {{0, false}, {1, true}, {2047, true}, {2048, true}, {4096, true}};
    for (const Case& c : cases) {
        SemaphoreDir semaphores;
        LogDir dir;
        Stream stream(dir);
        YDebug::setRotationSize(stream.id, c.megabytes);
        for (int i = 0; i < 100; ++i)
            stream.write("a line well below any limit");
        EXPECT_EQ(QStringList(), dir.rotatedCopies()) << c.megabytes;
        EXPECT_EQ(100, readFile(dir.logPath).count('\n'));
        EXPECT_EQ(c.expectSemaphore, QFile::exists(semaphores.keyFile("deployment_ext_rotationSem"))) << c.megabytes;
    }
}

TEST(YDebugRotation, OnlyRegularFilesRotate)
{
    SemaphoreDir semaphores;
    YDebug::StreamId device = YDebug::registerStream("Dev", "/dev/null");
    ASSERT_NE(YDebug::STDERR.getId(), device.getId());
    YDebug::setRotationSize(device, -1);
    YDebug::yDebugError(device) << "into the void" << endl;
    YDebug::unregisterStream(device);

    // The standard streams have no file: nothing to rotate, nothing to set up.
    YDebug::setRotationSize(YDebug::STDERR, -1);
    YDebug::setRotationSize(YDebug::StreamId(), -1);
    testing::internal::CaptureStderr();
    YDebug::yDebugError(YDebug::STDERR) << "still on standard error" << endl;
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("still on standard error"));

    EXPECT_EQ(QStringList(), QDir(semaphores.path()).entryList(QDir::Files));
}

TEST(YDebugRotation, BaseNameUnfitForASemaphoreLeavesRotationOff)
{
    SemaphoreDir semaphores;
    LogDir dir("my log.txt");
    Stream stream(dir);
    testing::internal::CaptureStderr();
    YDebug::setRotationSize(stream.id, -1);
    EXPECT_EQ("YSemaphore: invalid semaphore name my log_rotationSem\n", testing::internal::GetCapturedStderr());
    stream.write("line");
    stream.write("line");
    EXPECT_EQ(QStringList(), dir.rotatedCopies());
    EXPECT_EQ(2, readFile(dir.logPath).count('\n'));
}

TEST(YDebugRotation, SecondRotationWithinOneSecondFailsWithoutTruncation)
{
    SemaphoreDir semaphores;
    // Both writes must fall into one second; on the rare tick in between, try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        LogDir dir;
        Stream stream(dir);
        YDebug::setRotationSize(stream.id, -1);
        QString second = timestamp(QDateTime::currentDateTime());
        stream.write("A");
        stream.write("B");
        if (timestamp(QDateTime::currentDateTime()) != second)
            continue;

        QStringList copies = dir.rotatedCopies();
        ASSERT_EQ(QStringList{"deployment_ext_" + second + ".log"}, copies);
        QByteArray copy = readFile(dir.path(copies[0]));
        EXPECT_TRUE(copy.endsWith("ERROR] A \n")) << copy.constData();
        EXPECT_EQ(1, copy.count('\n')) << "the failed copy must not overwrite the first one";
        QByteArray log = readFile(dir.logPath);
        EXPECT_TRUE(log.endsWith("ERROR] B \n")) << "the log keeps the line: " << log.constData();
        EXPECT_EQ(1, log.count('\n'));
        return;
    }
    FAIL() << "no two writes within one second";
}

namespace {

// Sets the append-only attribute, under which the log can still grow but cannot be
// truncated, even by root. False where the file system or the privileges do not allow it.
bool setAppendOnly(const QString& path, bool on)
{
    int fd = open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

} // namespace

TEST(YDebugRotation, LogThatCannotBeTruncatedKeepsNoCopy)
{
    SemaphoreDir semaphores;
    LogDir dir;
    Stream stream(dir);
    if (!setAppendOnly(dir.logPath, true))
        GTEST_SKIP() << "the append-only attribute is not available here";
    YDebug::setRotationSize(stream.id, -1);
    stream.write("one");
    stream.write("two");
    setAppendOnly(dir.logPath, false);

    EXPECT_EQ(QStringList(), dir.rotatedCopies());
    const QByteArray log = readFile(dir.logPath);
    EXPECT_EQ(2, log.count("ERROR] ")) << log.constData();
    // The failure is told once, though both lines tried to rotate.
    EXPECT_EQ(1, log.count("WARNING] Log rotation of " + dir.logPath.toLocal8Bit() + " failed")) << log.constData();
    EXPECT_TRUE(log.contains("for writing: Operation not permitted")) << log.constData();
}

TEST(YDebugRotation, WriterSkipsTheCheckWhileAnotherProcessHoldsTheLock)
{
    SemaphoreDir semaphores;
    LogDir dir;
    SemaphoreHolder holder("deployment_ext_rotationSem", 1, 1);
    ASSERT_TRUE(holder.isHolding());

    Stream stream(dir);
    YDebug::setRotationSize(stream.id, -1);
    stream.write("while locked"); // returns without waiting for the holder
    EXPECT_EQ(QStringList(), dir.rotatedCopies());

    // The holder dies without releasing; the kernel gives the count back.
    holder.kill();
    stream.write("after the holder died");
    ASSERT_EQ(1, dir.rotatedCopies().size());
    EXPECT_EQ(2, readFile(dir.path(dir.rotatedCopies()[0])).count('\n'));
    EXPECT_EQ(QByteArray(), readFile(dir.logPath));
}

namespace {

// What a set of numbered lines "w<writer> <number>" in a log shows.
struct WriterLines
{
    QMap<int, std::vector<int>> numbers; // writer -> numbers in file order
    int fillerLines = 0;
    int otherLines = 0;
};

WriterLines parseLines(const QByteArray& text)
{
    static const QRegularExpression numbered(R"(^\[Rot \S+ \S+ ERROR\] w(\d+) (\d+) x+ $)");
    WriterLines result;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // the text after the last newline: empty, or a line still being written when copied
    for (const QByteArray& line : lines) {
        QRegularExpressionMatch match = numbered.match(QString::fromLatin1(line));
        if (match.hasMatch())
            result.numbers[match.captured(1).toInt()].push_back(match.captured(2).toInt());
        else if (line == "filler")
            ++result.fillerLines;
        else
            ++result.otherLines;
    }
    return result;
}

// True when numbers are first, first+1, ... without gaps.
bool isRun(const std::vector<int>& numbers, int first)
{
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] != first + int(i))
            return false;
    }
    return true;
}

} // namespace

// Many processes write the same log past its limit at once: exactly one of them rotates.
// Every line ends up in the copy or in the emptied log, except those written in the
// instant between the copy and the truncation; each writer loses at most one unbroken
// run of lines there, and no line appears twice.
TEST(YDebugRotation, ManyProcessesPastTheLimitRotateExactlyOnce)
{
    const int writers = 8;
    const int linesPerWriter = 1000;
    const int fillerLines = (1048576 - 16384) / 7;

    SemaphoreDir semaphores;
    LogDir dir;
    {
        QFile log(dir.logPath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        for (int i = 0; i < fillerLines; ++i)
            log.write("filler\n");
    }

    ProcessSignal start;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int w = 0; w < writers; ++w) {
        children.push_back(std::make_unique<ChildProcess>([&, w] {
            YDebug::StreamId id = dir.openStream();
            YDebug::setRotationSize(id, 1);
            if (!start.wait())
                return 1;
            for (int n = 0; n < linesPerWriter; ++n)
                YDebug::yDebugError(id) << QString("w%1").arg(w) << n << "xxxxxxxxxxxxxxxxxxxxxxxxxxxx" << endl;
            return 0;
        }));
    }
    start.post(writers);
    for (auto& child : children)
        ASSERT_EQ(0, child->exitCode());

    QStringList copies = dir.rotatedCopies();
    ASSERT_EQ(1, copies.size()) << copies.join(' ').toStdString();
    WriterLines before = parseLines(readFile(dir.path(copies[0])));
    WriterLines after = parseLines(readFile(dir.logPath));
    EXPECT_EQ(fillerLines, before.fillerLines);
    EXPECT_EQ(0, after.fillerLines);
    EXPECT_EQ(0, before.otherLines + after.otherLines);

    int lost = 0;
    for (int w = 0; w < writers; ++w) {
        const std::vector<int>& copied = before.numbers[w];
        const std::vector<int>& kept = after.numbers[w];
        int firstKept = kept.empty() ? linesPerWriter : kept.front();
        EXPECT_TRUE(isRun(copied, 0)) << "writer " << w << ": the copy holds its first lines in order";
        EXPECT_TRUE(isRun(kept, firstKept)) << "writer " << w << ": the log holds its last lines in order";
        EXPECT_EQ(linesPerWriter, firstKept + int(kept.size())) << "writer " << w;
        EXPECT_LE(int(copied.size()), firstKept) << "writer " << w << ": no line in both files";
        lost += firstKept - int(copied.size());
    }
    EXPECT_LT(lost, writers * linesPerWriter);
    RecordProperty("linesLostInTheRotationInstant", lost);
    std::cout << "lines written: " << writers * linesPerWriter << ", lost between copy and truncation: " << lost
              << std::endl;
}

namespace {

// The unprivileged user a web server's workers run as, for the tests that start as root
// the way a web server's master does.
struct WorkerUser
{
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);

    static WorkerUser nobody()
    {
        WorkerUser user;
        if (const passwd* entry = getpwnam("nobody")) {
            user.uid = entry->pw_uid;
            user.gid = entry->pw_gid;
        }
        return user;
    }

    // In a forked child: drops root for good.
    bool become() const { return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0; }
};

uid_t ownerOf(const QString& path)
{
    struct stat info;
    return stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

struct semid_ds semaphoreState(const QString& keyFile)
{
    struct semid_ds state = {};
    int id = SemaphoreDir::semaphoreId(keyFile);
    if (id >= 0)
        semctl(id, 0, IPC_STAT, &state);
    return state;
}

} // namespace

// A master started as root creates the log and the semaphore; when it hands them to the
// workers' user, the workers rotate, and a copy the master makes belongs to that user too.
TEST(YDebugRotation, RootMasterHandsTheLogAndSemaphoreToTheWorkerUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, as a web server's master";
    const WorkerUser worker = WorkerUser::nobody();
    ASSERT_NE(uid_t(-1), worker.uid);

    struct Case { const char* name; bool workerWrites; };
    const Case cases[] = {{"the worker rotates", true}, {"the master rotates", false}};
    for (const Case& c : cases) {
        SemaphoreDir semaphores;
        LogDir dir;
        // The operator gives the log directory to the web server's user.
        ASSERT_EQ(0, chown(QFileInfo(dir.logPath).absolutePath().toLocal8Bit().constData(), worker.uid, worker.gid));
        Stream stream(dir);
        YDebug::setRotationSize(stream.id, -1);
        ASSERT_TRUE(YDebug::setLogFileOwner(stream.id, worker.uid, worker.gid)) << c.name;

        const QString keyFile = semaphores.keyFile("deployment_ext_rotationSem");
        EXPECT_EQ(worker.uid, ownerOf(dir.logPath)) << c.name;
        EXPECT_EQ(worker.uid, ownerOf(keyFile)) << c.name;
        EXPECT_EQ(worker.uid, ownerOf(keyFile + "_semid")) << c.name;
        struct semid_ds state = semaphoreState(keyFile);
        EXPECT_EQ(worker.uid, state.sem_perm.uid) << c.name;
        EXPECT_EQ(worker.gid, state.sem_perm.gid) << c.name;
        EXPECT_EQ(0660, state.sem_perm.mode & 0777) << c.name;

        if (c.workerWrites) {
            ChildProcess child([&] {
                if (!worker.become())
                    return 2;
                stream.write("from the worker");
                return 0;
            });
            ASSERT_EQ(0, child.exitCode()) << c.name;
        } else {
            stream.write("from the master");
        }
        const QStringList copies = dir.rotatedCopies();
        ASSERT_EQ(1, copies.size()) << c.name;
        EXPECT_EQ(worker.uid, ownerOf(dir.path(copies[0]))) << c.name;
        EXPECT_TRUE(readFile(dir.path(copies[0])).contains(c.workerWrites ? "from the worker" : "from the master"));
        EXPECT_EQ(QByteArray(), readFile(dir.logPath)) << c.name;
    }
}

// A rotation that cannot happen is told once per process, on the log and on standard
// error, with what failed and why; the lines themselves are still written.
TEST(YDebugRotation, FailedRotationIsReportedOncePerProcess)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, as a web server's master";
    const WorkerUser worker = WorkerUser::nobody();
    ASSERT_NE(uid_t(-1), worker.uid);

    struct Case { const char* name; bool handOver; QString expected; };
    const Case cases[] = {
        // Nothing given to the workers: the semaphore refuses them.
        {"semaphore", false, "semaphore deployment_ext_rotationSem (key file <semaphores>/ysemfile_deployment_ext_rotationSem): Permission denied"},
        // All given, but the log directory stays root's: no copy can be made.
        {"copy", true, "cannot create <logs>/deployment_ext_"},
    };
    for (const Case& c : cases) {
        SemaphoreDir semaphores;
        LogDir dir;
        QTemporaryDir errors;
        const QString logDir = QFileInfo(dir.logPath).absolutePath();
        ASSERT_EQ(0, chmod(logDir.toLocal8Bit().constData(), 0755));
        Stream stream(dir);
        YDebug::setRotationSize(stream.id, -1);
        if (c.handOver) {
            ASSERT_TRUE(YDebug::setLogFileOwner(stream.id, worker.uid, worker.gid));
        }

        const int workers = 2;
        for (int w = 0; w < workers; ++w) {
            const QString errorFile = errors.filePath(QString::number(w));
            ChildProcess child([&] {
                int fd = open(errorFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
                if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || !worker.become())
                    return 2;
                for (int line = 0; line < 3; ++line)
                    stream.write("worker line");
                return 0;
            });
            ASSERT_EQ(0, child.exitCode()) << c.name;

            const QString expected = QString(c.expected).replace("<semaphores>", semaphores.path()).replace("<logs>", logDir);
            const QByteArray stderrText = readFile(errorFile);
            EXPECT_EQ(1, stderrText.count("WARNING] [Rot] Log rotation of " + dir.logPath.toLocal8Bit() + " failed (uid "))
                << c.name << ": " << stderrText.constData();
            EXPECT_TRUE(stderrText.contains(expected.toLocal8Bit())) << c.name << ": " << stderrText.constData();
            EXPECT_TRUE(stderrText.contains(": Permission denied")) << c.name << ": " << stderrText.constData();
        }
        const QByteArray log = readFile(dir.logPath);
        EXPECT_EQ(workers * 3, log.count("ERROR] worker line")) << c.name;
        EXPECT_EQ(workers, log.count("WARNING] Log rotation of")) << c.name << ": " << log.constData();
        EXPECT_EQ(QStringList(), dir.rotatedCopies()) << c.name;
    }
}

// The log directory, and the semaphore directory, may belong to the workers' user, who can
// put a symbolic link in place of a file there. A root master never gives away, copies or
// empties the file such a link points to.
TEST(YDebugRotation, RootMasterFollowsNoLinkPlantedInPlaceOfItsFiles)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, as a web server's master";
    const WorkerUser worker = WorkerUser::nobody();
    ASSERT_NE(uid_t(-1), worker.uid);

    {
        // Planted before the master starts: the log is not opened at all, so that its
        // workers never write through a root stream into the file the link names.
        LogDir dir;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("system-file");
        ASSERT_TRUE(QFile::link(victim, dir.logPath));
        YDebug::StreamId id = YDebug::registerStream("Rot", dir.logPath.toLocal8Bit().constData());
        EXPECT_EQ(YDebug::STDERR.getId(), id.getId());
        EXPECT_FALSE(QFile::exists(victim));
    }

    struct Case { const char* name; bool replaceLog; };
    const Case cases[] = {{"link in place of the log", true}, {"link in place of the key file", false}};
    for (const Case& c : cases) {
        SemaphoreDir semaphores;
        LogDir dir;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("system-file");
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious\n");
        }
        Stream stream(dir);
        YDebug::setRotationSize(stream.id, -1);
        const QString planted = c.replaceLog ? dir.logPath : semaphores.keyFile("deployment_ext_rotationSem");
        ASSERT_TRUE(QFile::remove(planted)) << c.name;
        ASSERT_TRUE(QFile::link(victim, planted)) << c.name;

        testing::internal::CaptureStderr();
        const bool givenAway = YDebug::setLogFileOwner(stream.id, worker.uid, worker.gid);
        stream.write("after the link was planted");
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ(!c.replaceLog, givenAway) << c.name;
        EXPECT_EQ(uid_t(0), ownerOf(victim)) << c.name;
        EXPECT_EQ(QByteArray("precious\n"), readFile(victim)) << c.name;
        if (c.replaceLog) {
            EXPECT_NE(std::string::npos, errors.find("Cannot give the log file")) << errors;
            EXPECT_NE(std::string::npos, errors.find("is no longer the log file this process writes")) << errors;
            EXPECT_EQ(QStringList(), dir.rotatedCopies()) << c.name;
        }
    }
}
