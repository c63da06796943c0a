#include "FuzzSupport.h"

#include "YDLog.h"
#include "YDebug.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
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
    removeTree(path);
    QDir().mkpath(path);
    return path;
}

// nftw takes names as bytes: QDir cannot remove a name that is not UTF-8, and what an input
// left behind would change how the next one runs.
void FuzzSupport::removeTree(const QString& path)
{
    ::nftw(QFile::encodeName(path).constData(),
           [](const char* name, const struct stat*, int, FTW*) {
               std::remove(name);
               return 0; // on to the rest
           },
           16, FTW_DEPTH | FTW_PHYS);
}
