#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include "YDLog.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

// Points the extension's log stream at a fresh file at the given verbosity for the
// lifetime of the object, and reads back the lines written, without their headers.
class LogCapture
{
public:
    explicit LogCapture(int level = YDebug::YDBG3)
        : _path(_dir.filePath("capture.log").toLocal8Bit()), _saved(YD_LOG)
    {
        YD_LOG = YDebug::registerStream("Capture", _path.constData());
        YDebug::setDebugLevel(YD_LOG, level);
    }
    ~LogCapture()
    {
        YDebug::unregisterStream(YD_LOG);
        YD_LOG = _saved;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Each line from its level name on, such as "DBG3] text ".
    QList<QByteArray> lines() const
    {
        QFile file(QString::fromLocal8Bit(_path));
        QList<QByteArray> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype levelStart = line.indexOf(':') + 7; // after the time of day
            if (!line.isEmpty())
                result << line.mid(levelStart);
        }
        return result;
    }

private:
    QTemporaryDir _dir;
    QByteArray _path;
    YDebug::StreamId _saved;
};

#endif
