#ifndef YSEMAPHORE_H
#define YSEMAPHORE_H

#include <QString>
#include <QtGlobal>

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

private:
    YSemaphoreImpl* m_semImpl;
};

#endif
