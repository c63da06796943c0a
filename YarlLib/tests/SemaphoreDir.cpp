#include "SemaphoreDir.h"

#include <QDir>
#include <QFile>
#include <sys/ipc.h>
#include <sys/sem.h>

SemaphoreDir::SemaphoreDir()
    : _hadPrevious(qEnvironmentVariableIsSet("YARL_TMPDIR")), _previous(qgetenv("YARL_TMPDIR"))
{
    qputenv("YARL_TMPDIR", _dir.path().toLocal8Bit());
}

SemaphoreDir::~SemaphoreDir()
{
    // By key, and by the id a semaphore left in its id file: a test may have put a link to
    // nowhere in place of a key file, and the set must not outlive the test either way.
    const QStringList keyFiles = QDir(_dir.path()).entryList({"ysemfile_*"}, QDir::Files | QDir::System);
    for (const QString& name : keyFiles) {
        if (!name.endsWith("_semid"))
            removeSemaphore(_dir.filePath(name));
    }
    for (const QString& name : QDir(_dir.path()).entryList({"ysemfile_*_semid"}, QDir::Files)) {
        QFile idFile(_dir.filePath(name));
        bool isNumber = false;
        const int id = idFile.open(QIODevice::ReadOnly) ? idFile.readAll().trimmed().toInt(&isNumber) : -1;
        if (isNumber && id >= 0)
            semctl(id, 0, IPC_RMID);
    }
    if (_hadPrevious)
        qputenv("YARL_TMPDIR", _previous);
    else
        qunsetenv("YARL_TMPDIR");
}

QString SemaphoreDir::keyFile(const QString& semaphoreName) const
{
    return _dir.filePath("ysemfile_" + semaphoreName);
}

int SemaphoreDir::semaphoreId(const QString& keyFile)
{
    key_t key = ftok(keyFile.toLocal8Bit().constData(), 1);
    return key == -1 ? -1 : semget(key, 0, 0);
}

int SemaphoreDir::semaphoreValue(const QString& keyFile)
{
    int id = semaphoreId(keyFile);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

void SemaphoreDir::removeSemaphore(const QString& keyFile)
{
    int id = semaphoreId(keyFile);
    if (id >= 0)
        semctl(id, 0, IPC_RMID);
}
