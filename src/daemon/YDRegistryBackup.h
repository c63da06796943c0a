#ifndef YDREGISTRYBACKUP_H
#define YDREGISTRYBACKUP_H

#include <QString>

// A consistent copy of the registry, made with SQLite's online backup while a daemon may
// be working on it: the copy is read from one snapshot, so it holds every committed change
// up to a moment and none after it, and it never waits for the daemon nor the daemon for
// it. The copy is checked, written under a temporary name next to the target and renamed
// into place, so that the target is always a whole backup; it is private to its user
// (the registry holds deployment parameters, passwords among them).
class YDRegistryBackup
{
public:
    // Throws YException with a text for the operator.
    static void write(const QString& registryPath, const QString& target);
};

#endif
