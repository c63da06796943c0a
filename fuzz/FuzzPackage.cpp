// The zip reader with the package reader on top: inspection in memory, the stage's check
// and its scripts read into memory, measuring, reading single members and, for archives
// whose data/ is small, extraction to disk.
#include "FuzzSupport.h"
#include "YDPackageHandler.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <cstddef>
#include <cstdint>

namespace {

const quint64 MOST_BYTES_EXTRACTED = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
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
        QDir(target).removeRecursively();
    }
    return 0;
}
