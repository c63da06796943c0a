// The zip reader with the package reader on top: inspection in memory, the stage's check
// and its scripts read into memory, measuring, reading single members and, for archives
// whose data/ is small, extraction to disk. For small archives, reading every member into
// memory must also come to what extracting it to disk comes to; a difference aborts.
#include "FuzzSupport.h"
#include "YDPackageHandler.h"
#include "YDZipExtractor.h"

#include <QFile>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

namespace {

const quint64 MOST_BYTES_EXTRACTED = 1024 * 1024;

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

// The regular files below target must be the files read, with the same contents and modes.
// Paths stay bytes: a member's name need not be UTF-8.
void expectSameFiles(const QString& target, const QList<YDZipExtractor::File>& files)
{
    static qsizetype onDisk;
    onDisk = 0;
    ::nftw(QFile::encodeName(target).constData(), [](const char*, const struct stat* status, int, FTW*) {
        onDisk += S_ISREG(status->st_mode) ? 1 : 0;
        return 0;
    }, 16, FTW_PHYS);
    expect(onDisk == files.size());
    for (const YDZipExtractor::File& file : files) {
        const QByteArray path = QFile::encodeName(target) + '/' + file.path;
        struct stat status;
        expect(::stat(path.constData(), &status) == 0 && int(status.st_mode & 0777) == file.mode);
        QFile written;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        expect(fd >= 0 && written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        expect(written.readAll() == file.contents);
    }
}

// Both ways over every member of a small archive.
void compareReadingWithExtracting(const QString& path)
{
    YDZipExtractor measuring(path);
    quint64 bytes = 0;
    quint64 members = 0;
    if (!measuring.measure("*", &bytes, &members) || bytes > MOST_BYTES_EXTRACTED || members > 1000)
        return;
    YDZipExtractor extracting(path);
    YDZipExtractor reading(path);
    const QString target = FuzzSupport::scratchDir();
    QList<YDZipExtractor::File> files;
    const bool extracted = extracting.extract("*", target);
    expect(extracted == reading.readFiles("*", &files));
    expect(extracting.failure() == reading.failure());
    expect(extracting.errorString() == reading.errorString());
    if (extracted)
        expectSameFiles(target, files);
    FuzzSupport::removeTree(target);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    ::umask(022); // the modes readFiles gives are those of a daemon with this umask
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzSupport::scratchFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    YDPackageHandler package(path, QString());
    package.isOk();
    package.getApplicationName();
    package.getApplicationIcon();
    package.getPackageParameters();
    package.getPrerequisites();

    YDZipExtractor reader(path);
    reader.keepArchiveOpen();
    reader.setMaxMemberSize(MOST_BYTES_EXTRACTED);
    QByteArray contents;
    reader.readMember("data/index.php", &contents);
    reader.readMember("data/index.php", &contents);

    // The daemon's stage: checked through one kept archive, scripts read into memory.
    YDZipExtractor staged(path);
    staged.keepArchiveOpen();
    YDPackageHandler checked(path, QString());
    checked.checkFrom(staged);
    staged.setExtractionBounds(MOST_BYTES_EXTRACTED, 1000);
    QList<YDZipExtractor::File> scripts;
    staged.readFiles("scripts/*", &scripts);

    // Like the daemon, unpack only what was measured to be small.
    quint64 bytes = 0;
    quint64 members = 0;
    if (package.measureMembers("data/*", &bytes, &members) && bytes <= MOST_BYTES_EXTRACTED && members <= 1000) {
        const QString target = FuzzSupport::scratchDir();
        package.unZip("data/*", target, "app");
        FuzzSupport::removeTree(target);
    }
    compareReadingWithExtracting(path);
    return 0;
}
