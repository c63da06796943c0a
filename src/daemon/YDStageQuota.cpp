/*
 * Decides whether a package's data/ may be unpacked under an install directory. check measures the
 * archive's data/ entries and refuses on member count, unpacked size, or the free space of the
 * target file system. Otherwise it bounds the extraction to the same limits. refuseExtraction
 * later turns an extraction stopped by those bounds into the matching refusal.
 */
#include "YDStageQuota.h"

#include "YDDaemonError.h"
#include "YDZipExtractor.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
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
    // Climbs one level at a time. For /opt/apps/shop where only /opt exists, it returns /opt; it
    // stops at /.
    while (!QFileInfo(dir).isDir() && dir != "/")
        dir = QFileInfo(dir).path();
    return dir;
}

quint64 freeBytes(const QString& volume)
{
    struct statvfs status;
    if (statvfs(QFile::encodeName(volume).constData(), &status) != 0)
        refuse(QString("Unable to find the free space of %1. %2").arg(volume, strerror(errno)));
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return quint64(status.f_bavail) * quint64(status.f_frsize);
}

} // namespace

YDStageQuota::YDStageQuota(quint64 maxDataBytes, quint64 maxMembers)
    : _maxDataBytes(maxDataBytes), _maxMembers(maxMembers)
{
}

void YDStageQuota::check(YDZipExtractor& archive, const QString& packagePath, const QString& installDir) const
{
    quint64 bytes = 0;
    quint64 members = 0;
    if (!archive.measure("data/*", &bytes, &members))
        refuse(QString("Bad package %1: %2").arg(packagePath, archive.errorString()));
    if (members > _maxMembers)
        refuse(QString("Package %1 is refused: its data/ holds %2 members, more than the limit of %3")
                   .arg(packagePath).arg(members).arg(_maxMembers));
    if (bytes > _maxDataBytes)
        refuse(QString("Package %1 is refused: its data/ unpacks to %2 bytes, more than the limit of %3")
                   .arg(packagePath).arg(bytes).arg(_maxDataBytes));

    const QString volume = existingAncestor(installDir);
    const quint64 free = freeBytes(volume);
    if (bytes > free)
        refuse(QString("Package %1 is refused: its data/ unpacks to %2 bytes, but %3 has only %4 bytes free")
                   .arg(packagePath).arg(bytes).arg(volume).arg(free));
    // The byte bound is the smaller of the limit and the free space, so a file that grows after
    // measuring is stopped at whichever runs out first.
    archive.setExtractionBounds(std::min(_maxDataBytes, free), _maxMembers);
}

void YDStageQuota::refuseExtraction(const YDZipExtractor& archive, const QString& packagePath,
                                    const QString& installDir) const
{
    if (archive.failure() == YDZipExtractor::TOO_MANY_MEMBERS)
        refuse(QString("Package %1 is refused: its data/ holds more members than the limit of %2")
                   .arg(packagePath).arg(_maxMembers));
    // A bound below the limit can only come from the free space in check, so that message names
    // the space. Example: a 2 GiB limit with 1 GiB free gives a 1 GiB bound and the free-space
    // refusal. When free space equals the limit, the limit message is used.
    if (archive.maxExtractedBytes() < _maxDataBytes)
        refuse(QString("Package %1 is refused: its data/ unpacks to more bytes than the %2 that %3 had free")
                   .arg(packagePath).arg(archive.maxExtractedBytes()).arg(existingAncestor(installDir)));
    refuse(QString("Package %1 is refused: its data/ unpacks to more bytes than the limit of %2")
               .arg(packagePath).arg(_maxDataBytes));
}
