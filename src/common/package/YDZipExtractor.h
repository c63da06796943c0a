#ifndef YDZIPEXTRACTOR_H
#define YDZIPEXTRACTOR_H

#include "YDFileDescriptor.h"
#include "YDZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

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
    // For a short series of extractions from an archive that stays as it is: the archive is
    // opened once, and after one complete walk of its directory a plain member name is
    // looked up in an index of the entries instead of walking the directory again. By
    // default every extraction opens and reads the archive afresh.
    void keepArchiveOpen() { _keepArchive = true; }

    bool extract(const QString& pattern, const QString& targetDir);

    Failure failure() const { return _failure; }
    QString errorText() const { return _errorText; }

private:
    struct IndexEntry
    {
        size_t nameHash;
        quint64 entryOffset;
    };

    bool fail(const QString& text, Failure failure = FAILED);
    bool openArchive();
    bool extractWalking(const QByteArray& pattern, bool wildcard, int targetDir, int* matched);
    bool extractIndexed(const QByteArray& name, int targetDir, int* matched);
    bool extractMember(YDZipArchive& archive, const YDZipArchive::Member& member, int targetDir);
    YDFileDescriptor openDirectories(int targetDir, const QList<QByteArray>& path);
    bool writeFile(YDZipArchive& archive, const YDZipArchive::Member& member, int directory,
                   const QByteArray& fileName);
    YDFileDescriptor createTemporaryFile(int directory, QByteArray* fileName);

    QString _archivePath;
    quint64 _maxMemberSize;
    bool _keepArchive;
    std::unique_ptr<YDZipArchive> _archive;
    // Every entry in directory order, filled by the first complete walk of a kept archive.
    QList<IndexEntry> _index;
    bool _indexComplete;
    Failure _failure;
    QString _errorText;
};

#endif
