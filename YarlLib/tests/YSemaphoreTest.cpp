/*
 * Exercises YSemaphore from the outside: which names it accepts, where its key file and its
 * "_semid" id file are placed, how it treats planted symbolic links, counting and error strings,
 * removal, and behaviour across processes. Most tests make a SemaphoreDir and check results twice,
 * through YSemaphore and directly on the kernel set through SemaphoreDir's helpers or semctl.
 * Cross-process cases run code in ChildProcess or SemaphoreHolder, and ProcessSignal orders the
 * steps between parent and children. gtest's standard-error capture checks the warning and DBG1
 * lines, and the scoped helpers below undo every environment or verbosity change.
 */
#include "ChildProcess.h"
#include "ProcessSignal.h"
#include "SemaphoreDir.h"
#include "SemaphoreHolder.h"
#include "YDebug.h"
#include "YException.h"
#include "YSemaphore.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/sem.h>
#include <unistd.h>
#include <vector>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never equals a
// non-empty expected text.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets (or, with nullptr, unsets) an environment variable and puts it back at the end.
class ScopedEnv
{
public:
    // The old state is read before the change. qgetenv gives an empty array for an unset variable,
    // so _wasSet is what tells unset apart from set-to-empty when restoring.
    ScopedEnv(const char* name, const char* value)
        : _name(name), _wasSet(qEnvironmentVariableIsSet(name)), _previous(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (_wasSet)
            qputenv(_name, _previous);
        else
            qunsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a
    // literal.
    const char* _name;
    bool _wasSet;
    QByteArray _previous;
};

// Raises the standard-error sink's verbosity so that the DBG1 lines of the semaphore
// operations are printed, and restores it at the end.
class VerboseStandardError
{
public:
    VerboseStandardError() : _previous(YDebug::getDebugLevel(YDebug::STDERR))
    {
        YDebug::setDebugLevel(YDebug::STDERR, YDebug::YDBG1);
    }
    ~VerboseStandardError() { YDebug::setDebugLevel(YDebug::STDERR, _previous); }

private:
    YDebug::debug_level_t _previous;
};

// Polls until condition holds; false after about ten seconds.
template <typename Condition>
bool eventually(Condition condition)
{
    // The condition is checked before each 10 ms sleep, so a condition that already holds returns
    // at once; 1000 rounds bound the wait.
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

TEST(YSemaphore, NameCheck)
{
    SemaphoreDir dir;
    const char* const accepted[] = {"deployment_ext_rotationSem", "a.b-c_9", "Z"};
    // Accepted names use letters, digits, dot, dash and underscore.
    for (const char* name : accepted)
        EXPECT_NO_THROW(YSemaphore(1, name)) << name;

    // Rejected: empty, a space, a slash, a parent path, a newline and a byte outside ASCII.
    const char* const rejected[] = {"", "a b", "a/b", "../x", "x\n", "caf\xe9"};
    for (const char* name : rejected) {
        try {
            YSemaphore semaphore(1, name);
            ADD_FAILURE() << "accepted [" << name << "]";
        } catch (const YException& e) {
            // The message is a fixed prefix followed by the raw name, so for the empty name it
            // ends in the space.
            EXPECT_EQ(QByteArray("YSemaphore: invalid semaphore name ") + name, QByteArray(e.what()));
        }
    }
    EXPECT_THROW(YSemaphore(1, nullptr), YException);
}

TEST(YSemaphore, KeyFileAndIdFileLocation)
{
    SemaphoreDir yarlDir;
    QTemporaryDir tmpDir;
    QByteArray yarl = yarlDir.path().toLocal8Bit();
    QByteArray tmp = tmpDir.path().toLocal8Bit();
    QByteArray unique = "yarltest_" + QByteArray::number(getpid());

    // Directory choice traced by the cases: YARL_TMPDIR when set and non-empty, else TMPDIR, else
    // /tmp. The file name is "ysemfile_", the semaphore name, then INSTALLATION_UID when set; for
    // pid 1234 and uid 500 that is /tmp/ysemfile_yarltest_1234500.
    struct Case { const char* yarlTmpDir; const char* tmpDir; const char* uid; QByteArray expectedKeyFile; };
    const Case cases[] = {
        {yarl, tmp, nullptr, yarl + "/ysemfile_" + unique},
        {nullptr, tmp, nullptr, tmp + "/ysemfile_" + unique},
        {"", tmp, nullptr, tmp + "/ysemfile_" + unique},
        {yarl, tmp, "500", yarl + "/ysemfile_" + unique + "500"},
        {nullptr, nullptr, "500", "/tmp/ysemfile_" + unique + "500"},
    };
    for (const Case& c : cases) {
        ScopedEnv yarlEnv("YARL_TMPDIR", c.yarlTmpDir);
        ScopedEnv tmpEnv("TMPDIR", c.tmpDir);
        ScopedEnv uidEnv("INSTALLATION_UID", c.uid);
        QString keyFile = QString::fromLocal8Bit(c.expectedKeyFile);

        YSemaphore semaphore(1, unique.constData());
        EXPECT_TRUE(semaphore.isOk()) << c.expectedKeyFile.constData();
        int id = SemaphoreDir::semaphoreId(keyFile);
        EXPECT_GE(id, 0) << c.expectedKeyFile.constData();
        // The id file holds the decimal set id followed by a newline.
        EXPECT_EQ(QByteArray::number(id) + "\n", readFile(keyFile + "_semid"));

        // The second and third cases share one key file, so each case must remove the set and both
        // files before the next one creates it again.
        semaphore.remove();
        QFile::remove(keyFile);
        QFile::remove(keyFile + "_semid");
    }
}

TEST(YSemaphore, PlantedSymbolicLinksAreNotFollowed)
{
    SemaphoreDir dir;
    QString victim = dir.path() + "/victim";

    // A link in place of the key file: the semaphore refuses it and creates nothing.
    ASSERT_TRUE(QFile::link(victim, dir.keyFile("linked")));
    testing::internal::CaptureStderr();
    YSemaphore linked(1, "linked");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(linked.isOk());
    EXPECT_FALSE(QFile::exists(victim));
    EXPECT_NE(std::string::npos, err.find("WARNING] YSemaphoreImpl::constructor: failed to open file")) << err;
    EXPECT_FALSE(linked.tryAcquire(1));

    // A link in place of the id file: the victim keeps its contents.
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    // Only the id file is a link here; the semaphore still works and the id is not written through
    // the link.
    ASSERT_TRUE(QFile::link(victim, dir.keyFile("idlinked") + "_semid"));
    YSemaphore idLinked(1, "idlinked");
    EXPECT_TRUE(idLinked.isOk());
    EXPECT_EQ(QByteArray("precious"), readFile(victim));
}

TEST(YSemaphore, KeyFileThatCannotBeCreatedLeavesItNotOk)
{
    // A directory that does not exist makes opening the key file fail with ENOENT.
    ScopedEnv yarlEnv("YARL_TMPDIR", "/nonexistent-yarl-dir");
    testing::internal::CaptureStderr();
    YSemaphore semaphore(1, "s");
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(semaphore.isOk());
    EXPECT_EQ(QString::fromLocal8Bit(strerror(ENOENT)), semaphore.errorString());
    EXPECT_NE(std::string::npos,
              err.find("WARNING] YSemaphoreImpl::constructor: failed to open file /nonexistent-yarl-dir/ysemfile_s : "
                       + std::string(strerror(ENOENT)) + " \n"))
        << err;

    // Verbosity is raised only after the constructor's warning was checked, because the DBG1 lines
    // of the operations are hidden at the default level.
    VerboseStandardError verbose;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(semaphore.tryAcquire(1));
    EXPECT_FALSE(semaphore.acquire(1));
    EXPECT_FALSE(semaphore.release(1));
    err = testing::internal::GetCapturedStderr();
    // After a failed construction every operation fails and replaces the error string with
    // "invalid semaphore".
    EXPECT_EQ(QString("invalid semaphore"), semaphore.errorString());
    EXPECT_NE(std::string::npos, err.find("DBG1] YSemaphoreImpl::acquire : invalid semaphore \n")) << err;
    EXPECT_NE(std::string::npos, err.find("DBG1] YSemaphoreImpl::release : invalid semaphore \n")) << err;
}

TEST(YSemaphore, Counting)
{
    SemaphoreDir dir;
    YSemaphore semaphore(3, "counting");
    ASSERT_TRUE(semaphore.isOk());
    EXPECT_EQ(3u, semaphore.getMaxCount());
    EXPECT_EQ(3, semaphore.getCurrentCount());

    // A count of zero is refused by both acquire and tryAcquire.
    EXPECT_FALSE(semaphore.acquire(0));
    EXPECT_FALSE(semaphore.tryAcquire(0));
    // Trace: 3, acquire(2) leaves 1, tryAcquire(1) leaves 0, and the next tryAcquire fails with
    // EAGAIN.
    EXPECT_TRUE(semaphore.acquire(2));
    EXPECT_EQ(1, semaphore.getCurrentCount());
    EXPECT_TRUE(semaphore.tryAcquire(1));
    EXPECT_FALSE(semaphore.tryAcquire(1));
    EXPECT_EQ(QString::fromLocal8Bit(strerror(EAGAIN)), semaphore.errorString());
    EXPECT_EQ(0, semaphore.getCurrentCount());

    EXPECT_TRUE(semaphore.release(3));
    EXPECT_EQ(3, semaphore.getCurrentCount());
    // Units are taken one at a time: a try that runs short keeps what it got.
    EXPECT_FALSE(semaphore.tryAcquire(4));
    EXPECT_EQ(0, semaphore.getCurrentCount());
    EXPECT_TRUE(semaphore.release(3));

    // A step of 0 would wait for zero, and the kernel's step is 16 bits wide.
    EXPECT_FALSE(semaphore.release(0));
    // 40000 is above 32767, the largest signed 16-bit value, so it is refused and the count stays
    // 3.
    EXPECT_FALSE(semaphore.release(40000));
    EXPECT_EQ(3, semaphore.getCurrentCount());

    // errorString returns whatever was set last, including text set from outside.
    semaphore.setErrorString("mine");
    EXPECT_EQ(QString("mine"), semaphore.errorString());
}

TEST(YSemaphore, RemoveDeletesTheSetFromTheSystem)
{
    SemaphoreDir dir;
    YSemaphore semaphore(1, "removed");
    ASSERT_GE(SemaphoreDir::semaphoreId(dir.keyFile("removed")), 0);
    // remove deletes the kernel set, so the id lookup gives -1, but the key file stays on disk.
    semaphore.remove();
    EXPECT_EQ(-1, SemaphoreDir::semaphoreId(dir.keyFile("removed")));
    EXPECT_TRUE(QFile::exists(dir.keyFile("removed")));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(semaphore.tryAcquire(1));
    // On a removed set getCurrentCount returns -1 and logs a warning.
    EXPECT_EQ(-1, semaphore.getCurrentCount());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("WARNING] YSemaphoreImpl::getCurrentCount: failed to get current value"))
        << err;
    semaphore.remove(); // twice is harmless
}

TEST(YSemaphore, TryAcquireHeldByAnotherProcessFailsAtOnceWithoutLogLine)
{
    SemaphoreDir dir;
    // The holder runs in another process and takes the only unit of a count of 1.
    SemaphoreHolder holder("held", 1, 1);
    ASSERT_TRUE(holder.isHolding());

    YSemaphore semaphore(1, "held");
    VerboseStandardError verbose;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(semaphore.tryAcquire(1));
    // A busy semaphore is not logged even at DBG1; only the error string records EAGAIN.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(QString::fromLocal8Bit(strerror(EAGAIN)), semaphore.errorString());

    holder.exitWithoutRelease();
    EXPECT_EQ(0, holder.exitCode());
}

TEST(YSemaphore, NewcomerLeavesTheValueUntouched)
{
    SemaphoreDir dir;
    YSemaphore creator(2, "shared");
    // The creator sets the count to 2 and takes one unit, leaving 1.
    ASSERT_TRUE(creator.acquire(1));

    ChildProcess newcomer([] {
        YSemaphore semaphore(7, "shared");
        // The child exits with the count it sees, or 100 when construction fails, so any non-count
        // result is distinguishable.
        return semaphore.isOk() ? semaphore.getCurrentCount() : 100;
    });
    // The newcomer's initial count of 7 is ignored: an existing set keeps its current value.
    EXPECT_EQ(1, newcomer.exitCode());
    EXPECT_EQ(1, creator.getCurrentCount());
}

TEST(YSemaphore, ExactlyOneOfManySimultaneousNewcomersGetsACountOfOne)
{
    SemaphoreDir dir;
    const int children = 8;
    ProcessSignal start, tried, finish;
    std::vector<std::unique_ptr<ChildProcess>> processes;
    for (int i = 0; i < children; ++i) {
        processes.push_back(std::make_unique<ChildProcess>([&] {
            // A failed start wait returns 3, which counts as losing.
            if (!start.wait())
                return 3;
            YSemaphore semaphore(1, "race");
            bool got = semaphore.tryAcquire(1);
            tried.post();
            finish.wait(); // hold what was taken until every child has tried
            return got ? 0 : 1;
        }));
    }
    // All children are released together so their constructors race to create and set up the same
    // set.
    start.post(children);
    // finish is posted only after every child has tried, so no child can find the winner's unit
    // already given back.
    for (int i = 0; i < children; ++i)
        ASSERT_TRUE(tried.wait());
    finish.post(children);

    int winners = 0;
    for (auto& process : processes)
        winners += process->exitCode() == 0 ? 1 : 0;
    EXPECT_EQ(1, winners);
    // Once every child has exited, the winner's unit is back and the value is 1 again.
    EXPECT_EQ(1, SemaphoreDir::semaphoreValue(dir.keyFile("race")));
}

TEST(YSemaphore, KernelGivesBackTheCountOfAHolderThatDies)
{
    struct Case { const char* how; bool killed; quint32 taken; };
    const Case cases[] = {{"exits", false, 1}, {"is killed", true, 1}, {"is killed holding two", true, 2}};
    for (const Case& c : cases) {
        // Each case gets a fresh directory and a fresh set with a count of 3.
        SemaphoreDir dir;
        YSemaphore semaphore(3, "undo");
        SemaphoreHolder holder("undo", 3, c.taken);
        ASSERT_TRUE(holder.isHolding()) << c.how;
        EXPECT_EQ(int(3 - c.taken), semaphore.getCurrentCount()) << c.how;
        if (c.killed)
            holder.kill();
        else
            holder.exitWithoutRelease();
        // Whether the holder exits without releasing or is killed, its taken units return and the
        // count is 3 again.
        EXPECT_EQ(3, semaphore.getCurrentCount()) << "holder " << c.how;
    }
}

TEST(YSemaphore, AProcessThatAcquiresAndReleasesLeavesNothingToUndo)
{
    SemaphoreDir dir;
    YSemaphore semaphore(1, "balanced");
    // The child exits 0 only when both its acquire and its release succeed.
    ChildProcess user([] {
        YSemaphore own(1, "balanced");
        return own.acquire(1) && own.release(1) ? 0 : 1;
    });
    EXPECT_EQ(0, user.exitCode());
    // Both directions carry the kernel's undo, so the exit must not add a unit.
    EXPECT_EQ(1, semaphore.getCurrentCount());
}

namespace {
// A handler that does nothing is installed so SIGUSR1 interrupts the child's wait instead of
// ending the process.
void ignoreSignal(int) {}
} // namespace

TEST(YSemaphore, BlockingAcquireRetriesAfterASignal)
{
    SemaphoreDir dir;
    QString childLog = dir.path() + "/child-stderr.log";
    YSemaphore semaphore(1, "interrupted");
    // The parent takes the only unit so the child's acquire has to block.
    ASSERT_TRUE(semaphore.acquire(1));

    ChildProcess waiter([&] {
        int fd = open(childLog.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child's standard error goes to a file the parent can read while the child is still
        // running.
        dup2(fd, STDERR_FILENO);
        struct sigaction action = {};
        action.sa_handler = ignoreSignal; // no SA_RESTART: the wait is interrupted
        sigaction(SIGUSR1, &action, nullptr);
        YDebug::setDebugLevel(YDebug::STDERR, YDebug::YDBG1);
        YSemaphore own(1, "interrupted");
        return own.acquire(1) ? 0 : 1;
    });

    int id = SemaphoreDir::semaphoreId(dir.keyFile("interrupted"));
    // GETNCNT counts processes waiting for the value to rise; 1 means the child is blocked before
    // the signal is sent, so the signal cannot arrive before the wait.
    ASSERT_TRUE(eventually([&] { return semctl(id, 0, GETNCNT) == 1; }));
    kill(waiter.pid(), SIGUSR1);
    // The unit is released only after the retry is logged, so the acquire can succeed only through
    // the retried wait.
    ASSERT_TRUE(eventually([&] { return readFile(childLog).contains("skipping interrupted system call"); }));
    EXPECT_TRUE(semaphore.release(1));

    EXPECT_EQ(0, waiter.exitCode());
    // The retry line is the last thing the child writes.
    EXPECT_TRUE(readFile(childLog).endsWith("DBG1] YSemaphoreImpl::acquire :  skipping interrupted system call \n"))
        << readFile(childLog).constData();
}
