#ifndef YDZIPEXTRACTOR_H
#define YDZIPEXTRACTOR_H

#include "YDFileDescriptor.h"
#include "YDZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Extracts the members of a zip archive that match a member name or an unzip wildcard
// pattern ("scripts/*": "*" also matches "/") into a directory, with the behaviour of
// "unzip -uo": each member lands at its archive path below the directory, an existing file
// is replaced only by a newer member, and no member matching is a failure.
//
// The archive is not trusted. Members whose names are absolute, hold a ".." component or a
// NUL byte, symbolic links and special files are refused; directories are entered without
// following symbolic links; a file is written under a temporary name and renamed into place
// only when its size and CRC check out. Nothing is ever written outside the directory.
class YDZipExtractor
{
public:
    enum Failure {
        NO_FAILURE,
        FAILED,
        // A member is larger than the bound set with setMaxMemberSize.
        MEMBER_TOO_LARGE
    };

    explicit YDZipExtractor(const QString& archivePath);

    // Members larger than this are refused before anything is written; unbounded by default.
    void setMaxMemberSize(quint64 bytes) { _maxMemberSize = bytes; }

    bool extract(const QString& pattern, const QString& targetDir);

    Failure failure() const { return _failure; }
    QString errorText() const { return _errorText; }

private:
    bool fail(const QString& text, Failure failure = FAILED);
    bool extractMember(YDZipArchive& archive, const YDZipArchive::Member& member, int targetDir);
    YDFileDescriptor openDirectories(int targetDir, const QList<QByteArray>& path);
    bool writeFile(YDZipArchive& archive, const YDZipArchive::Member& member, int directory,
                   const QByteArray& fileName);
    YDFileDescriptor createTemporaryFile(int directory, QByteArray* fileName);

    QString _archivePath;
    quint64 _maxMemberSize;
    Failure _failure;
    QString _errorText;
};

#endif
