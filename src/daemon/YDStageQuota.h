#ifndef YDSTAGEQUOTA_H
#define YDSTAGEQUOTA_H

#include <QString>
#include <QtGlobal>

class YDZipExtractor;

// The most a stage may unpack: a package's data/ is measured from the archive's directory
// before anything is written, so a package that would fill the disk is refused up front.
// The extraction is then held to the same bounds as it writes, so that a package file
// that changes between measuring and extracting cannot unpack more.
class YDStageQuota
{
public:
    static constexpr quint64 DEFAULT_MAX_DATA_BYTES = quint64(2) * 1024 * 1024 * 1024;
    static constexpr quint64 DEFAULT_MAX_MEMBERS = 100000;

    YDStageQuota(quint64 maxDataBytes = DEFAULT_MAX_DATA_BYTES, quint64 maxMembers = DEFAULT_MAX_MEMBERS);

    // Measures data/ in the archive that will be extracted. Throws YDDaemonError
    // (YD_ERROR_FILE_ERROR) when it holds more members or bytes than allowed, or more bytes
    // than installDir's file system has free; otherwise sets the archive's extraction
    // bounds to the same limits.
    void check(YDZipExtractor& archive, const QString& packagePath, const QString& installDir) const;
    // Throws the refusal of an extraction that those bounds stopped.
    [[noreturn]] void refuseExtraction(const YDZipExtractor& archive, const QString& packagePath,
                                       const QString& installDir) const;

    quint64 maxDataBytes() const { return _maxDataBytes; }
    quint64 maxMembers() const { return _maxMembers; }

private:
    quint64 _maxDataBytes;
    quint64 _maxMembers;
};

#endif
