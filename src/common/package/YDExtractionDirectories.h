#ifndef YDEXTRACTIONDIRECTORIES_H
#define YDEXTRACTIONDIRECTORIES_H

#include "YDFileDescriptor.h"
#include "YDPathTree.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <unordered_map>

// The directories below one target directory that an extraction writes into. Each is
// created when missing and entered without following symbolic links; the descriptors of the
// directories entered last are kept for the members that follow, so a member mostly costs
// no directory walk of its own.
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
    // errorString, when one cannot be created or entered. The descriptor stays valid until
    // the next call.
    Directory open(const QList<QByteArray>& components);
    QString errorString() const { return _errorString; }

private:
    Directory enter(int parent, const QByteArray& component);

    int _targetDir;
    // Every directory met, each marked when this extraction created it.
    YDPathTree<bool> _created;
    // Kept descriptors by node of _created.
    std::unordered_map<int, YDFileDescriptor> _open;
    QString _errorString;
};

#endif
