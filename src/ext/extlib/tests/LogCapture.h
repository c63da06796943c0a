#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include "YDLog.h"

#include <QFile>
#include <QTemporaryDir>

// Points the extension's log stream at a fresh file at the most verbose level for the
// life of a test, and reads back what was written.
class LogCapture
{
public:
    LogCapture() : _path(QFile::encodeName(_dir.filePath("ext.log")))
    {
        _previous = YD_LOG;
        YD_LOG = YDebug::registerStream("YarlDeploymentExt", _path.constData());
        YDebug::setDebugLevel(YD_LOG, YDebug::YDBG3);
    }
    ~LogCapture()
    {
        YDebug::unregisterStream(YD_LOG);
        YD_LOG = _previous;
    }
    QByteArray contents() const
    {
        QFile file(QFile::decodeName(_path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // True when a line of this level ends with these items (each followed by a blank).
    bool hasLine(const char* level, const QByteArray& items) const
    {
        return contents().contains(QByteArray(level) + "] " + items + " \n");
    }

private:
    QTemporaryDir _dir;
    QByteArray _path;
    YDebug::StreamId _previous;
};

#endif
