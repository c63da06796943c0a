#include "FuzzSupport.h"

#include "YDLog.h"
#include "YDebug.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir(QDir::tempPath() + "/yarl_fuzz_XXXXXX");
    return dir;
}

} // namespace

void FuzzSupport::silenceLog()
{
    const YDebug::StreamId stream = YDebug::registerStream("Fuzz", "/dev/null");
    YDebug::setDebugLevel(stream, 0);
    YD_LOG = stream;
}

QString FuzzSupport::scratchFile(const QByteArray& contents)
{
    const QString path = workDir().filePath("input.zip");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, contents.constData(), size_t(contents.size())) != contents.size())
        abort();
    ::close(fd);
    return path;
}

QString FuzzSupport::scratchDir()
{
    const QString path = workDir().filePath("out");
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}
