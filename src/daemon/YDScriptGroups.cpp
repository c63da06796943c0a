#include "YDScriptGroups.h"

#include "YDLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <csignal>

QString YDScriptGroups::fileOf(pid_t group) const
{
    return _dir + "/" + QString::number(group);
}

namespace {

// The fields of /proc/PID/stat after the command name, which may hold blanks: the state
// (field 3) first, the process group (field 5) third, the start time (field 22) 20th.
QList<QByteArray> statFields(const QString& pid)
{
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// Whether a process of the group is still alive (a zombie is not).
bool groupRuns(pid_t group)
{
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            return true;
    }
    return false;
}

} // namespace

qint64 YDScriptGroups::startTime(pid_t pid)
{
    const QList<QByteArray> fields = statFields(QString::number(pid));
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

// A killed process dies a moment later; what it wrote in must not change once its
// killer goes on. Five seconds at most, for a process stuck in the kernel.
void YDScriptGroups::waitUntilGone(pid_t group)
{
    for (int wait = 0; wait < 500 && groupRuns(group); ++wait)
        QThread::msleep(10);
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
            waitUntilGone(group);
        }
        file.remove();
    }
}
