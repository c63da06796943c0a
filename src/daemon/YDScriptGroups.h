#ifndef YDSCRIPTGROUPS_H
#define YDSCRIPTGROUPS_H

#include <QString>
#include <sys/types.h>

// The process groups of the package scripts that run right now, one file per group in a
// directory of the daemon's own, so that a daemon that was killed while a script ran can
// kill what the script left running when it starts again. A group is recorded before its
// script starts and forgotten once it is gone.
class YDScriptGroups
{
public:
    explicit YDScriptGroups(const QString& dir) : _dir(dir) {}

    // The group's leader (whose pid is the group's id) must exist; false when the record
    // cannot be written.
    bool add(pid_t group);
    void remove(pid_t group);
    // Kills every recorded group that still runs, unless its id was taken since by a
    // process that started after the recorded one, and forgets them all.
    void killOrphans();
    // After a SIGKILL to the group: returns once none of its processes is alive.
    static void waitUntilGone(pid_t group);

private:
    QString fileOf(pid_t group) const;
    // The start time of the process in clock ticks after boot, or -1 when it is gone.
    static qint64 startTime(pid_t pid);

    QString _dir;
};

#endif
