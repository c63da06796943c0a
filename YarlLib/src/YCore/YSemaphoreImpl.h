#ifndef YSEMAPHOREIMPL_H
#define YSEMAPHOREIMPL_H

#include <QString>
#include <QtGlobal>
#include <sys/types.h>

// A counting semaphore shared by every process that names it alike, on one System V
// semaphore. The name leads to a key file in the semaphore directory; the key file's
// inode gives the System V key. Failures are false results with an error text and a
// log line on the standard-error stream; nothing here throws.
class YSemaphoreImpl
{
public:
    YSemaphoreImpl(quint32 initialCount, const char* name);
    // Releases this object only: the kernel semaphore and its files stay for the next user.
    virtual ~YSemaphoreImpl();

    YSemaphoreImpl(const YSemaphoreImpl&) = delete;
    YSemaphoreImpl& operator=(const YSemaphoreImpl&) = delete;

    virtual QString errorString() const;
    void setErrorString(const QString& text);
    int errorCode() const { return m_lastErrno; }

    // Operations are taken with the kernel's undo, so a process that dies holding the
    // semaphore gives its count back.
    bool acquire(quint32 count) { return doAcquire(count, true); }
    bool tryAcquire(quint32 count) { return doAcquire(count, false); }
    bool release(quint32 count);

    quint32 getMaxCount() const { return m_initialCount; }
    qint32 getCurrentCount();
    // Deletes the semaphore from the system; later operations fail.
    void remove();
    bool isOk() const { return m_isOk; }

    // Gives the key file, the id file and the set to uid and gid (semctl IPC_SET keeps
    // the permission bits), so that a web server's root master can create the semaphore
    // for its workers. False with the system's reason in errorString().
    bool setOwner(uid_t uid, gid_t gid);

    // "ysemfile_<name><INSTALLATION_UID>" in YARL_TMPDIR, else TMPDIR, else /tmp.
    static QByteArray keyFilePath(const char* name);
    QByteArray keyFilePath() const { return m_keyFilePath; }

protected:
    void initialize(const char* name);
    bool doAcquire(quint32 count, bool block);

private:
    bool createKeyFile(const QByteArray& path, key_t* key);
    void writeIdFile(const QByteArray& keyFilePath) const;
    void fail(int err);
    bool failOwner(const QByteArray& what, int err);

    int m_semid;
    bool m_isOk;
    quint32 m_initialCount;
    QString _lastError;
    int m_lastErrno = 0;
    QByteArray m_keyFilePath;
};

#endif
