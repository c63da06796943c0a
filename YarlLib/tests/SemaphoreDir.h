#ifndef SEMAPHOREDIR_H
#define SEMAPHOREDIR_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private semaphore directory for one test: YARL_TMPDIR points to a fresh temporary
// directory while the object lives. At the end every System V semaphore keyed by a file
// in it is removed, so tests neither share semaphores nor leave any behind.
class SemaphoreDir
{
public:
    SemaphoreDir();
    ~SemaphoreDir();
    SemaphoreDir(const SemaphoreDir&) = delete;
    SemaphoreDir& operator=(const SemaphoreDir&) = delete;

    QString path() const { return _dir.path(); }
    QString keyFile(const QString& semaphoreName) const;

    // The id of the semaphore set keyed by keyFile, or -1 when there is none.
    static int semaphoreId(const QString& keyFile);
    // The current value of that semaphore, or -1.
    static int semaphoreValue(const QString& keyFile);
    static void removeSemaphore(const QString& keyFile);

private:
    QTemporaryDir _dir;
    bool _hadPrevious;
    QByteArray _previous;
};

#endif
