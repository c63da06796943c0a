#ifndef YDZIPEXTRACTOR_H
#define YDZIPEXTRACTOR_H

#include "YDFileDescriptor.h"
#include "YDZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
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
        MEMBER_TOO_LARGE,
        // The file cannot be opened, is not a regular file or not a zip archive.
        ARCHIVE_UNREADABLE,
        // No member has the name asked for.
        MEMBER_MISSING
    };

    // Called for every matching member in directory order; false stops with a failure.
    using MemberAction = std::function<bool(YDZipArchive& archive, const YDZipArchive::Member& member)>;

    explicit YDZipExtractor(const QString& archivePath);

    // Members larger than this are refused before anything is written; unbounded by default.
    void setMaxMemberSize(quint64 bytes) { _maxMemberSize = bytes; }
    // For a short series of extractions from an archive that stays as it is: the archive is
    // opened once, and after one complete walk of its directory a plain member name is
    // looked up in an index of the entries instead of walking the directory again. By
    // default every extraction opens and reads the archive afresh.
    void keepArchiveOpen() { _keepArchive = true; }

    bool extract(const QString& pattern, const QString& targetDir);
    // Reads the first member with exactly this name (no wildcards) into memory. Symbolic
    // links, directories and special files are refused, and so is a member above the size
    // bound, before anything is read.
    bool readMember(const QString& name, QByteArray* contents);
    // Adds up the recorded sizes and the number of the members matching a pattern, without
    // reading their data.
    bool measure(const QString& pattern, quint64* totalSize, quint64* memberCount);

    Failure failure() const { return _failure; }
    QString errorString() const { return _errorString; }

private:
    struct IndexEntry
    {
        size_t nameHash;
        quint64 entryOffset;
    };

    bool fail(const QString& text, Failure failure = FAILED);
    bool openArchive();
    bool forEachMatch(const QString& pattern, bool exactName, const MemberAction& action, int* matched);
    bool walk(const QByteArray& pattern, bool wildcard, const MemberAction& action, int* matched);
    bool lookUp(const QByteArray& name, const MemberAction& action, int* matched);
    bool readIntoMemory(YDZipArchive& archive, const YDZipArchive::Member& member, QByteArray* contents);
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
    QString _errorString;
};

#endif
