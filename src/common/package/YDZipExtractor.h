#ifndef YDZIPEXTRACTOR_H
#define YDZIPEXTRACTOR_H

#include "YDFileDescriptor.h"
#include "YDZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class YDExtractionDirectories;

// Extracts the members of a zip archive that match a member name or an unzip wildcard
// pattern ("scripts/*": "*" also matches "/") into a directory, with the behaviour of
// "unzip -uo": each member lands at its archive path below the directory, an existing file
// is replaced only by a newer member, and no member matching is a failure.
//
// The archive is not trusted. Members whose names are absolute, hold a ".." component or a
// NUL byte or are too long to be written, symbolic links and special files are refused;
// directories are entered without following symbolic links; a file that replaces one
// already there is written under a temporary name and renamed into place only when its size
// and CRC check out, and a new file in a directory the extraction created is written in
// place and removed when it fails them. Nothing is ever written outside the directory.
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
        MEMBER_MISSING,
        // The deadline set with setDeadline passed before the extraction was done.
        DEADLINE_PASSED,
        // The extraction would pass a bound set with setExtractionBounds.
        TOO_MANY_MEMBERS,
        TOO_MANY_BYTES
    };

    using Clock = std::chrono::steady_clock;

    // Called for every matching member in directory order; false stops with a failure.
    using MemberAction = std::function<bool(YDZipArchive& archive, const YDZipArchive::Member& member)>;

    explicit YDZipExtractor(const QString& archivePath);
    // Reads the archive from an open descriptor, which must stay open while the extractor
    // is used; archivePath only names it in texts.
    YDZipExtractor(const QString& archivePath, int archiveFd);

    // Members larger than this are refused before anything is written; unbounded by default.
    void setMaxMemberSize(quint64 bytes) { _maxMemberSize = bytes; }
    quint64 maxMemberSize() const { return _maxMemberSize; }
    // For a short series of extractions from an archive that stays as it is: the archive is
    // opened once, and after one complete walk of its directory a plain member name is
    // looked up in an index of the entries instead of walking the directory again. By
    // default every extraction opens and reads the archive afresh.
    void keepArchiveOpen() { _keepArchive = true; }
    // An extraction still running at the deadline stops: the deadline is checked before
    // every member and after every piece of data written. What the stopped extraction
    // wrote stays in the target directory; the member being written is removed. now is
    // the clock that is asked, replaced only by tests. No deadline by default.
    void setDeadline(Clock::time_point deadline, std::function<Clock::time_point()> now = Clock::now);
    // Bounds what one extraction may write, counted as it is written: the members it
    // handles (directories included) and the bytes of the files. Passing either stops it;
    // this holds whatever an earlier measure() found, also when the file changed since.
    // Unbounded by default.
    void setExtractionBounds(quint64 maxBytes, quint64 maxMembers);
    quint64 maxExtractedBytes() const { return _maxExtractedBytes; }

    // A regular file that readFiles found: its path as extract() would write it below the
    // target directory, and the permissions it would get.
    struct File
    {
        QByteArray path;
        int mode = 0;
        QByteArray contents;
    };

    bool extract(const QString& pattern, const QString& targetDir);
    // Reads the members that extract() would write into memory instead, with the same
    // refusals, bounds and deadline and the same outcome: a later member of the same path
    // replaces an earlier one only when it is newer, a file and a directory of one path
    // fail with extraction's texts. Directories count as members but are not returned. A
    // member without Unix permissions gets 0644, what the daemon's umask leaves of a new file's.
    bool readFiles(const QString& pattern, QList<File>* files);
    // Reads the first member with exactly this name (no wildcards) into memory. Symbolic
    // links, directories and special files are refused, and so is a member above the size
    // bound, before anything is read.
    bool readMember(const QString& name, QByteArray* contents);
    // readMember's refusals without keeping the data: the member is there, a regular file
    // within the size bound, and its data inflates and checks out.
    bool checkMember(const QString& name) { return readMember(name, nullptr); }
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
    void startRun();
    bool checkWritable(const YDZipArchive::Member& member, QList<QByteArray>* path);
    bool readFile(YDZipArchive& archive, const YDZipArchive::Member& member, QByteArray* contents);
    bool checkDeadline();
    bool countMember();
    bool countBytes(qsizetype size);
    bool openArchive();
    bool forEachMatch(const QString& pattern, bool exactName, const MemberAction& action, int* matched);
    bool walk(const QByteArray& pattern, bool wildcard, const MemberAction& action, int* matched);
    bool lookUp(const QByteArray& name, const MemberAction& action, int* matched);
    bool readIntoMemory(YDZipArchive& archive, const YDZipArchive::Member& member, QByteArray* contents);
    bool extractMember(YDZipArchive& archive, const YDZipArchive::Member& member,
                       YDExtractionDirectories& directories);
    bool replaceFile(YDZipArchive& archive, const YDZipArchive::Member& member, int directory,
                     const QByteArray& fileName);
    bool writeContents(YDZipArchive& archive, const YDZipArchive::Member& member, int file);
    static bool discard(int directory, const QByteArray& fileName);
    time_t modificationTime(const YDZipArchive::Member& member);
    YDFileDescriptor createTemporaryFile(int directory, QByteArray* fileName);

    QString _archivePath;
    int _archiveFd;
    quint64 _maxMemberSize;
    bool _keepArchive;
    Clock::time_point _deadline;
    std::function<Clock::time_point()> _now;
    quint64 _maxExtractedBytes;
    quint64 _maxExtractedMembers;
    quint64 _extractedBytes = 0;
    quint64 _extractedMembers = 0;
    // The last DOS time converted in this extraction, and its time_t.
    std::optional<std::pair<quint32, time_t>> _lastDosTime;
    std::unique_ptr<YDZipArchive> _archive;
    // Every entry in directory order, filled by the first complete walk of a kept archive.
    QList<IndexEntry> _index;
    bool _indexComplete;
    Failure _failure;
    QString _errorString;
};

#endif
