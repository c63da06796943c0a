#ifndef YDSTAGEQUOTA_H
#define YDSTAGEQUOTA_H

#include <QString>
#include <QtGlobal>

class YDPackageHandler;

// The most a stage may unpack: a package's data/ is measured from the archive's directory
// before anything is written, so a package that would fill the disk is refused up front.
// The extraction itself never writes more than the sizes measured here, because every
// member stops at its recorded size.
class YDStageQuota
{
public:
    static constexpr quint64 DEFAULT_MAX_DATA_BYTES = quint64(2) * 1024 * 1024 * 1024;
    static constexpr quint64 DEFAULT_MAX_MEMBERS = 100000;

    YDStageQuota(quint64 maxDataBytes = DEFAULT_MAX_DATA_BYTES, quint64 maxMembers = DEFAULT_MAX_MEMBERS);

    // Throws YDDaemonError (YD_ERROR_FILE_ERROR) when the package's data/ holds more members
    // or bytes than allowed, or more bytes than installDir's file system has free.
    void check(YDPackageHandler& package, const QString& packagePath, const QString& installDir) const;

    quint64 maxDataBytes() const { return _maxDataBytes; }
    quint64 maxMembers() const { return _maxMembers; }

private:
    quint64 _maxDataBytes;
    quint64 _maxMembers;
};

#endif
