#ifndef YDEXTRACTIONDIRECTORIES_H
#define YDEXTRACTIONDIRECTORIES_H

#include "YDFileDescriptor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <unordered_map>
#include <unordered_set>

// The directories below one target directory that an extraction writes into. Each is
// created when missing and entered without following symbolic links, once: its descriptor
// is kept for the members that follow, so a member costs no directory walk of its own.
// A directory that this extraction created holds nothing but what the extraction put there.
class YDExtractionDirectories
{
public:
    struct Directory
    {
        int fd = -1;
        // Created by this extraction, so every name in it is one that the extraction wrote.
        bool createdHere = false;
    };

    // targetDir must stay open while this is used.
    explicit YDExtractionDirectories(int targetDir) : _targetDir(targetDir) {}

    // The directory of these components below the target; fd -1, with a reason in
    // errorString, when one cannot be created or entered.
    Directory open(const QList<QByteArray>& components);
    QString errorString() const { return _errorString; }

private:
    struct Entry
    {
        YDFileDescriptor fd;
        bool createdHere;
    };

    Directory enter(int parent, const QByteArray& component);

    int _targetDir;
    // By the path below the target, components joined with '/'.
    std::unordered_map<QByteArray, Entry> _open;
    // Every directory this extraction created, by the same paths.
    std::unordered_set<QByteArray> _created;
    QString _errorString;
};

#endif
