/*
 * Runs one package script in a child process and waits for it, using three pipes between the
 * daemon and the child. The child sends a step and an errno on the report pipe if it fails before
 * exec. It waits on the go pipe until run has recorded its process group in YDScriptGroups. Its
 * output pipe is drained by collect into the result's kept tail. An end of file on the report pipe
 * means exec succeeded; collect then polls until the leader ends or time is up, and kills the
 * whole group.
 */
#include "YDScriptProcess.h"

#include "YDCrashPoint.h"
#include "YDFileDescriptor.h"
#include "YDScriptGroups.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the child reports when it cannot get to its program.
enum Step { STEP_SESSION, STEP_WAIT, STEP_USER, STEP_DIRECTORY, STEP_EXEC };

// Two ints, far below PIPE_BUF, so the child's write is atomic and the parent reads either the
// whole record or end of file.
struct Report
{
    int step;
    int error;
};

// Indexed by Step, so its order must match the enum; run clamps the index to 0..STEP_EXEC.
const char* const STEP_NAMES[] = {"start a session", "start", "take on the script user",
                                  "enter the working directory", "start the program"};

// The fixed descriptors of the child between fork and exec.
const int CHILD_REPORT_FD = 3;
// The child's standard descriptors take 0 to 2, so these two come next; closeFrom(CHILD_GO_FD)
// before exec leaves 0 to 3 open.
const int CHILD_GO_FD = 4;

// The result points into items, so items must outlive it and stay unchanged; non-const data()
// gives each array its own writable buffer.
std::vector<char*> pointers(QList<QByteArray>& items)
{
    std::vector<char*> result;
    for (QByteArray& item : items)
        result.push_back(item.data());
    result.push_back(nullptr);
    return result;
}

// A descriptor for the child above the ones it sets up (0 to CHILD_GO_FD), so that
// setting those up never overwrites another that it still needs.
YDFileDescriptor aboveChildFds(int fd)
{
    // On a negative fd no duplicate is tried and the result is invalid. Example: a pipe that got 3
    // and 4 is moved to numbers of at least 5, so the child's dup2 onto 3 and 4 cannot close a
    // pipe it still has to copy.
    YDFileDescriptor original(fd);
    return YDFileDescriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, CHILD_GO_FD + 1));
}

bool makePipe(YDFileDescriptor* readEnd, YDFileDescriptor* writeEnd)
{
    int fds[2];
    // O_CLOEXEC here, and F_DUPFD_CLOEXEC on the copies, keep these pipes out of programs started
    // by other threads; the child keeps only what it dup2s into place.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    *readEnd = aboveChildFds(fds[0]);
    *writeEnd = aboveChildFds(fds[1]);
    return readEnd->isValid() && writeEnd->isValid();
}

// Async-signal-safe: runs in the child of a threaded process.
void closeFrom(int first)
{
    // close_range closes everything from first up in one call; if it fails, the loop closes each
    // number up to the open-file limit, or up to 1023 when sysconf gives none.
    if (::syscall(SYS_close_range, first, ~0U, 0) == 0)
        return;
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (int fd = first; fd < (most > 0 ? most : 1024); ++fd)
        ::close(fd);
}

[[noreturn]] void failChild(Step step)
{
    // errno is read before write can change it; the parent turns the step into a name through
    // STEP_NAMES.
    const Report report{step, errno};
    (void)!::write(CHILD_REPORT_FD, &report, sizeof report);
    ::_exit(127);
}

bool hasEnded(pid_t pid)
{
    // Under WNOHANG, when no child has changed state, si_pid stays 0 from the zeroed info, so a 0
    // return alone does not mean the leader ended.
    siginfo_t info{};
    // WNOWAIT: the leader stays a zombie, so that its id cannot be taken before the group
    // is killed.
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

struct YDScriptProcess::Pipes
{
    YDFileDescriptor devNull;
    YDFileDescriptor outputRead, outputWrite;
    YDFileDescriptor reportRead, reportWrite;
    YDFileDescriptor goRead, goWrite;
};

YDScriptProcess::YDScriptProcess(const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
                                 const QByteArray& workingDir)
    : _arguments(arguments), _environment(environment), _workingDir(workingDir)
{
}

// Between fork and exec only async-signal-safe calls: the daemon has other threads.
void YDScriptProcess::startChild(const Pipes& pipes, char* const* argv, char* const* envp) const
{
    // The child inherits the daemon's signal mask and handlers; both go back to the defaults so
    // the program sees signals as if started on its own.
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &byDefault, nullptr); // the daemon ignores SIGPIPE
    // dup2 clears close-on-exec on the copy, which is why 3 gets FD_CLOEXEC back below. At exec
    // the report pipe then closes and the parent reads end of file. A failure here exits with 127
    // without a report, so collect sees exit status 127.
    if (::dup2(pipes.reportWrite.get(), CHILD_REPORT_FD) < 0 || ::dup2(pipes.goRead.get(), CHILD_GO_FD) < 0)
        ::_exit(127);
    ::fcntl(CHILD_REPORT_FD, F_SETFD, FD_CLOEXEC);
    // setsid makes the child the leader of a new process group whose id is its pid, the id run
    // records and collect kills with kill(-pid).
    if (::setsid() < 0)
        failChild(STEP_SESSION);
    // The daemon records the group before the program may start.
    char go = 0;
    // Reading 0 bytes means the parent closed the go pipe without writing.
    if (::read(CHILD_GO_FD, &go, 1) != 1)
        failChild(STEP_WAIT);
    // setgroups and setgid come before setuid, because once the uid is no longer root the groups
    // can no longer be changed.
    if (_account) {
        if (::setgroups(_account->groups.size(), _account->groups.data()) != 0 || ::setgid(_account->gid) != 0
            || ::setuid(_account->uid) != 0)
            failChild(STEP_USER);
    }
    // Entered after the user switch, so the directory must be reachable with the script user's
    // rights.
    if (::chdir(_workingDir.constData()) != 0)
        failChild(STEP_DIRECTORY);
    if (::dup2(pipes.devNull.get(), 0) < 0 || ::dup2(pipes.outputWrite.get(), 1) < 0
        || ::dup2(pipes.outputWrite.get(), 2) < 0)
        failChild(STEP_EXEC);
    // Closes the go pipe at 4 and every inherited descriptor above it; the report pipe at 3 closes
    // itself at exec.
    closeFrom(CHILD_GO_FD);
    ::execve(argv[0], argv, envp);
    failChild(STEP_EXEC);
}

YDScriptProcess::Result YDScriptProcess::run(Clock::time_point timeLimitEnd, Clock::time_point deadline,
                                             YDScriptGroups& groups)
{
    Result result;
    // The pointer arrays are built before fork because the child may make only async-signal-safe
    // calls and cannot allocate.
    QList<QByteArray> arguments = _arguments;
    QList<QByteArray> environment = _environment;
    const std::vector<char*> argv = pointers(arguments);
    const std::vector<char*> envp = pointers(environment);

    Pipes pipes;
    pipes.devNull = aboveChildFds(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!pipes.devNull.isValid() || !makePipe(&pipes.outputRead, &pipes.outputWrite)
        || !makePipe(&pipes.reportRead, &pipes.reportWrite) || !makePipe(&pipes.goRead, &pipes.goWrite)) {
        result.code = errno;
        result.failedStep = "prepare its pipes";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.code = errno;
        result.failedStep = "fork";
        return result;
    }
    // startChild never returns: it execs or exits.
    if (pid == 0)
        startChild(pipes, argv.data(), envp.data());

    // The parent drops its copies of the child's ends; while it still held a write end, the output
    // and report pipes would never reach end of file.
    pipes.outputWrite = YDFileDescriptor();
    pipes.reportWrite = YDFileDescriptor();
    pipes.goRead = YDFileDescriptor();
    // Until the group is recorded the child waits; without a record it is never let go.
    if (!groups.add(pid)) {
        result.code = errno;
        ::kill(pid, SIGKILL);
        reap(pid);
        result.failedStep = "record its process group";
        return result;
    }
    (void)!::write(pipes.goWrite.get(), "g", 1);
    pipes.goWrite = YDFileDescriptor();

    Report report{};
    ssize_t got;
    // Blocks until the child writes a Report or reaches exec, where the close-on-exec report pipe
    // closes and read returns 0.
    while ((got = ::read(pipes.reportRead.get(), &report, sizeof report)) < 0 && errno == EINTR) {
    }
    // Only a full record means a failure before the program; the child has already exited, so it
    // is reaped and its group forgotten.
    if (got == sizeof report) {
        reap(pid);
        groups.remove(pid);
        result.code = report.error;
        result.failedStep = STEP_NAMES[std::clamp(report.step, 0, int(STEP_EXEC))];
        return result;
    }
    YDCrashPoint::reached();
    collect(pid, pipes.outputRead.get(), timeLimitEnd, deadline, result);
    groups.remove(pid);
    return result;
}

void YDScriptProcess::collect(pid_t pid, int output, Clock::time_point timeLimitEnd, Clock::time_point deadline,
                              Result& result) const
{
    using namespace std::chrono;
    bool outputOpen = true;
    for (;;) {
        if (hasEnded(pid))
            break;
        const Clock::time_point now = Clock::now();
        if (now >= std::min(timeLimitEnd, deadline)) {
            // When both times have passed, the earlier one names the ending, and on a tie the time
            // limit wins. Example: a time limit 10 s away and a deadline 8 s away give
            // PAST_DEADLINE.
            result.ending = timeLimitEnd <= deadline ? PAST_TIME_LIMIT : PAST_DEADLINE;
            break;
        }
        // Short waits: a program may end while something it started keeps the output open.
        const auto wait = std::min(milliseconds(50), duration_cast<milliseconds>(std::min(timeLimitEnd, deadline) - now));
        // The wait is at most 50 ms. With 30 ms left, the wait is 30 ms. With 0.4 ms left, it
        // casts to 0, and the +1 still waits a millisecond instead of spinning.
        pollfd ready{output, POLLIN, 0};
        if (!outputOpen || ::poll(&ready, 1, int(wait.count()) + 1) <= 0) {
            // Once the output is closed, poll would return at once, so the loop sleeps the wait
            // plus a millisecond instead.
            if (!outputOpen)
                ::usleep(useconds_t(duration_cast<microseconds>(wait).count()) + 1000);
            continue;
        }
        char buffer[16 * 1024];
        const ssize_t count = ::read(output, buffer, sizeof buffer);
        // EINTR leaves the output open for the next round; end of file or any other error closes
        // it.
        if (count > 0)
            keepTail(result, buffer, count);
        else if (count == 0 || errno != EINTR)
            outputOpen = false;
    }
    ::kill(-pid, SIGKILL);
    // The group was killed while the leader was still an unreaped zombie, so -pid could not name
    // another group; the leader is reaped only now.
    const int status = reap(pid);
    YDScriptGroups::waitUntilGone(pid);
    // What the group wrote before it was killed.
    while (outputOpen) {
        char buffer[16 * 1024];
        // A zero timeout reads only what is already buffered, so a writer outside the group that
        // still holds the pipe cannot block the drain.
        pollfd ready{output, POLLIN, 0};
        const ssize_t count = ::poll(&ready, 1, 0) > 0 ? ::read(output, buffer, sizeof buffer) : 0;
        if (count <= 0)
            break;
        keepTail(result, buffer, count);
    }
    if (result.ending == PAST_TIME_LIMIT || result.ending == PAST_DEADLINE)
        return;
    // Example: exit(3) gives EXITED with code 3, and death by SIGTERM gives SIGNALLED with code
    // 15.
    if (WIFEXITED(status)) {
        result.ending = EXITED;
        result.code = WEXITSTATUS(status);
    } else {
        result.ending = SIGNALLED;
        result.code = WTERMSIG(status);
    }
}

void YDScriptProcess::keepTail(Result& result, const char* data, qsizetype size)
{
    // Example: with 61440 bytes kept, a 16384-byte chunk makes 77824, so the oldest 12288 bytes go
    // and droppedBytes grows by 12288.
    result.output.append(data, size);
    const qsizetype excess = result.output.size() - KEPT_OUTPUT;
    if (excess > 0) {
        result.output.remove(0, excess);
        result.droppedBytes += excess;
    }
}
