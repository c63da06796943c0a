#include "YSemaphoreImpl.h"

#include "YDebug.h"

#include <QByteArray>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The caller defines this union for semctl (see semctl(2)).
union semun {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

const char* const INVALID_SEMAPHORE = "invalid semaphore";

} // namespace

YSemaphoreImpl::YSemaphoreImpl(quint32 initialCount, const char* name)
    : m_semid(-1), m_isOk(false), m_initialCount(initialCount)
{
    initialize(name);
}

YSemaphoreImpl::~YSemaphoreImpl() = default;

QString YSemaphoreImpl::errorString() const
{
    return _lastError;
}

void YSemaphoreImpl::setErrorString(const QString& text)
{
    _lastError = text;
}

QByteArray YSemaphoreImpl::keyFilePath(const char* name)
{
    QByteArray dir = qgetenv("YARL_TMPDIR");
    if (dir.isEmpty())
        dir = qgetenv("TMPDIR");
    if (dir.isEmpty())
        dir = "/tmp";
    return dir + "/ysemfile_" + name + qgetenv("INSTALLATION_UID");
}

void YSemaphoreImpl::initialize(const char* name)
{
    QByteArray path = keyFilePath(name);
    m_keyFilePath = path;
    key_t key;
    if (!createKeyFile(path, &key))
        return;

    // The exclusive create decides which process sets the initial value: a newcomer
    // must never reset a count that another process holds.
    m_semid = semget(key, 1, IPC_CREAT | IPC_EXCL | 0660);
    if (m_semid >= 0) {
        writeIdFile(path);
        semun value;
        value.val = int(m_initialCount);
        if (semctl(m_semid, 0, SETVAL, value) != 0) {
            int err = errno;
            yDebugWarning(YDebug::STDERR) << "YSemaphoreImpl::constructor: failed to initialize semaphore:"
                                          << qt_error_string(err) << endl;
            fail(err);
            return;
        }
        m_isOk = true;
        return;
    }
    if (errno != EEXIST) {
        fail(errno);
        return;
    }

    m_semid = semget(key, 1, IPC_CREAT | 0660);
    if (m_semid < 0) {
        int err = errno;
        yDebugWarning(YDebug::STDERR) << "YSemaphoreImpl::constructor: failed to get semaphore id:"
                                      << qt_error_string(err) << endl;
        fail(err);
        return;
    }
    writeIdFile(path);
    m_isOk = true;
}

// The key file lies in a directory that every user may write to, so it is opened
// without following a symbolic link someone may have planted there, and the key is
// only used when the path still names the regular file that was opened.
bool YSemaphoreImpl::createKeyFile(const QByteArray& path, key_t* key)
{
    int err = 0;
    struct stat opened;
    // An existing file is opened without O_CREAT: with fs.protected_regular the system
    // refuses O_CREAT on another user's file in a sticky directory even to root, and the
    // key file of a web server's semaphore belongs to the server's user.
    int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0 || fstat(fd, &opened) != 0)
        err = errno;
    if (fd >= 0)
        ::close(fd);

    if (err == 0) {
        *key = ftok(path.constData(), 1);
        struct stat named;
        if (*key == -1 || lstat(path.constData(), &named) != 0)
            err = errno;
        else if (!S_ISREG(named.st_mode) || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
            err = ELOOP;
    }
    if (err == 0)
        return true;

    yDebugWarning(YDebug::STDERR) << "YSemaphoreImpl::constructor: failed to open file" << path << ":"
                                  << qt_error_string(err) << endl;
    fail(err);
    return false;
}

// The id file is for other tools only; failing to write it is not an error.
void YSemaphoreImpl::writeIdFile(const QByteArray& keyFilePath) const
{
    QByteArray idPath = keyFilePath + "_semid";
    int fd = ::open(idPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    QByteArray text = QByteArray::number(m_semid) + '\n';
    ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    (void)written;
    ::close(fd);
}

void YSemaphoreImpl::fail(int err)
{
    m_lastErrno = err;
    _lastError = qt_error_string(err);
}

bool YSemaphoreImpl::failOwner(const QByteArray& what, int err)
{
    fail(err);
    _lastError = QString::fromLocal8Bit(what) + ": " + _lastError;
    return false;
}

bool YSemaphoreImpl::setOwner(uid_t uid, gid_t gid)
{
    if (m_semid < 0)
        return failOwner(m_keyFilePath, EINVAL);
    // lchown: a link put in the shared directory in place of a file is not followed.
    if (::lchown(m_keyFilePath.constData(), uid, gid) != 0)
        return failOwner(m_keyFilePath, errno);
    // The id file is for other tools: it may be missing.
    const QByteArray idFile = m_keyFilePath + "_semid";
    if (::lchown(idFile.constData(), uid, gid) != 0 && errno != ENOENT)
        return failOwner(idFile, errno);

    struct semid_ds state;
    semun arg;
    arg.buf = &state;
    if (semctl(m_semid, 0, IPC_STAT, arg) != 0)
        return failOwner("semaphore set " + QByteArray::number(m_semid), errno);
    state.sem_perm.uid = uid;
    state.sem_perm.gid = gid;
    if (semctl(m_semid, 0, IPC_SET, arg) != 0)
        return failOwner("semaphore set " + QByteArray::number(m_semid), errno);
    return true;
}

// Takes the count one unit at a time; units taken before a failure stay taken.
bool YSemaphoreImpl::doAcquire(quint32 count, bool block)
{
    if (!m_isOk) {
        yDebug1(YDebug::STDERR) << "YSemaphoreImpl::acquire : invalid semaphore" << endl;
        _lastError = INVALID_SEMAPHORE;
        return false;
    }
    if (count == 0)
        return false;

    struct sembuf op;
    op.sem_num = 0;
    op.sem_op = -1;
    op.sem_flg = short(block ? SEM_UNDO : SEM_UNDO | IPC_NOWAIT);
    for (quint32 taken = 0; taken < count; ++taken) {
        while (semop(m_semid, &op, 1) != 0) {
            int err = errno;
            if (err == EINTR) {
                yDebug1(YDebug::STDERR) << "YSemaphoreImpl::acquire : " << "skipping interrupted system call" << endl;
                continue;
            }
            fail(err);
            if (err == EAGAIN && !block)
                return false; // held elsewhere: the expected answer of a try
            yDebug1(YDebug::STDERR) << int(getpid()) << ": YSemaphoreImpl::acquire: semid: " << m_semid
                                    << " uid:" << getuid() << "gid: " << getgid() << _lastError << endl;
            return false;
        }
    }
    return true;
}

bool YSemaphoreImpl::release(quint32 count)
{
    if (!m_isOk) {
        yDebug1(YDebug::STDERR) << "YSemaphoreImpl::release : invalid semaphore" << endl;
        _lastError = INVALID_SEMAPHORE;
        return false;
    }
    // The kernel takes a 16-bit signed step, and a step of 0 would wait for the value
    // to reach zero instead of releasing anything.
    if (count == 0 || count > quint32(SHRT_MAX)) {
        _lastError = QStringLiteral("invalid release count %1").arg(count);
        return false;
    }

    struct sembuf op;
    op.sem_num = 0;
    op.sem_op = short(count);
    op.sem_flg = SEM_UNDO;
    while (semop(m_semid, &op, 1) != 0) {
        int err = errno;
        if (err == EINTR || err == EAGAIN) {
            yDebug1(YDebug::STDERR) << "YSemaphoreImpl::release : " << "skipping interrupted system call" << endl;
            continue;
        }
        fail(err);
        yDebug1(YDebug::STDERR) << "YSemaphoreImpl::release : " << _lastError << endl;
        return false;
    }
    return true;
}

qint32 YSemaphoreImpl::getCurrentCount()
{
    int value = semctl(m_semid, 0, GETVAL);
    if (value < 0) {
        yDebugWarning(YDebug::STDERR) << "YSemaphoreImpl::getCurrentCount: failed to get current value for semaphore"
                                      << qt_error_string(errno) << endl;
    }
    return value;
}

void YSemaphoreImpl::remove()
{
    if (m_semid < 0)
        return;
    semctl(m_semid, 0, IPC_RMID);
    m_semid = -1;
}
