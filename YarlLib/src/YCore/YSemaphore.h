#ifndef YSEMAPHORE_H
#define YSEMAPHORE_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <sys/types.h>

class YSemaphoreImpl;

// A named counting semaphore shared by all processes of the machine that use the same
// name (System V underneath, see YSemaphoreImpl). The count lives in the kernel, so it
// serialises processes and threads alike.
class YSemaphore
{
public:
    // Throws YException when the name is not made of letters, digits, '_', '.' and '-'.
    // A semaphore the system refuses is still constructed, with isOk() false.
    YSemaphore(quint32 initialCount, const char* name);
    // The kernel semaphore and its files stay for other processes.
    ~YSemaphore();

    YSemaphore(const YSemaphore&) = delete;
    YSemaphore& operator=(const YSemaphore&) = delete;

    bool acquire(quint32 count);
    // Never waits: false at once when the count is not available.
    bool tryAcquire(quint32 count);
    bool release(quint32 count);
    quint32 getMaxCount() const;
    qint32 getCurrentCount();
    void remove();
    bool isOk() const;
    QString errorString() const;
    void setErrorString(const QString& text);
    // The system's error number of the last failure (EAGAIN: a try found it taken); 0 when none.
    int errorCode() const;

    // Hands the key file, the id file and the semaphore set to another user and group,
    // so that processes running as that user can use it (only root can do this for
    // another user). False with the error text naming what could not be handed over.
    bool setOwner(uid_t uid, gid_t gid);
    QByteArray keyFilePath() const;

private:
    YSemaphoreImpl* m_semImpl;
};

#endif
