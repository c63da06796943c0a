#include "YDScriptGroups.h"

#include "YDLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <csignal>

QString YDScriptGroups::fileOf(pid_t group) const
{
    return _dir + "/" + QString::number(group);
}

qint64 YDScriptGroups::startTime(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks; the fields after it are the state
    // (field 3) and so on up to the start time (field 22).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields[19].toLongLong() : -1;
}

bool YDScriptGroups::add(pid_t group)
{
    if (!QDir().mkpath(_dir))
        return false;
    QSaveFile file(fileOf(group));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(startTime(group)));
    return file.commit();
}

void YDScriptGroups::remove(pid_t group)
{
    QFile::remove(fileOf(group));
}

void YDScriptGroups::killOrphans()
{
    for (const QString& name : QDir(_dir).entryList(QDir::Files)) {
        bool isNumber = false;
        const pid_t group = pid_t(name.toInt(&isNumber));
        QFile file(_dir + "/" + name);
        const qint64 recordedStart = file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong() : -1;
        file.close();
        // The leader may be gone while the rest of the group runs on; a leader with a
        // later start time is another process that took the id.
        const qint64 leaderStart = isNumber ? startTime(group) : -1;
        const bool ours = isNumber && group > 1 && (leaderStart == -1 || leaderStart == recordedStart);
        if (ours && ::kill(-group, SIGKILL) == 0) {
            yDebugWarning(YD_LOG) << "Killed the package script in process group" << int(group)
                                  << "left running by an interrupted run" << endl;
        }
        file.remove();
    }
}
