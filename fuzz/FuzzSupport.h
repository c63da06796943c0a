#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

// What every fuzz target shares: a quiet log and a scratch file that holds the current
// input for code that reads files.
class FuzzSupport
{
public:
    // Sends the library's log to /dev/null, so that failures of hostile inputs, which are
    // expected, do not flood the fuzzer's output.
    static void silenceLog();
    // A private file, removed when the process ends, rewritten with each input.
    static QString scratchFile(const QByteArray& contents);
    // A fresh private directory below the system's temporary directory.
    static QString scratchDir();
    // Removes a tree whatever its names, without following symbolic links.
    static void removeTree(const QString& path);
};

#endif
