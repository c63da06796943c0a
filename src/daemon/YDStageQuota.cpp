#include "YDStageQuota.h"

#include "YDDaemonError.h"
#include "YDPackageHandler.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace {

[[noreturn]] void refuse(const QString& text)
{
    throw YDDaemonError(YD_ERROR_FILE_ERROR, text);
}

// The install directory may not exist before the first stage; its nearest existing
// ancestor lies on the same file system.
QString existingAncestor(QString dir)
{
    while (!QFileInfo(dir).isDir() && dir != "/")
        dir = QFileInfo(dir).path();
    return dir;
}

} // namespace

YDStageQuota::YDStageQuota(quint64 maxDataBytes, quint64 maxMembers)
    : _maxDataBytes(maxDataBytes), _maxMembers(maxMembers)
{
}

void YDStageQuota::check(YDPackageHandler& package, const QString& packagePath, const QString& installDir) const
{
    quint64 bytes = 0;
    quint64 members = 0;
    if (!package.measureMembers("data/*", &bytes, &members))
        refuse(QString("Bad package %1: %2").arg(packagePath, package.errorString()));
    if (members > _maxMembers)
        refuse(QString("Package %1 is refused: its data/ holds %2 members, more than the limit of %3")
                   .arg(packagePath).arg(members).arg(_maxMembers));
    if (bytes > _maxDataBytes)
        refuse(QString("Package %1 is refused: its data/ unpacks to %2 bytes, more than the limit of %3")
                   .arg(packagePath).arg(bytes).arg(_maxDataBytes));

    const QString volume = existingAncestor(installDir);
    struct statvfs status;
    if (statvfs(QFile::encodeName(volume).constData(), &status) != 0)
        refuse(QString("Unable to find the free space of %1. %2").arg(volume, strerror(errno)));
    const quint64 freeBytes = quint64(status.f_bavail) * quint64(status.f_frsize);
    if (bytes > freeBytes)
        refuse(QString("Package %1 is refused: its data/ unpacks to %2 bytes, but %3 has only %4 bytes free")
                   .arg(packagePath).arg(bytes).arg(volume).arg(freeBytes));
}
