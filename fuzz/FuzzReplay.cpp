// Runs a fuzz target's entry function over saved inputs, without libFuzzer: each argument
// is a file or a folder of files. A crash or an abort fails the run; so does finding no
// input at all, so that a misspelt folder cannot pass.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

QStringList inputFiles(const QString& argument)
{
    const QFileInfo info(argument);
    if (!info.isDir())
        return {argument};
    QStringList files;
    const QDir dir(argument);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString& path : inputFiles(QString::fromLocal8Bit(argv[i]))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                fprintf(stderr, "Unable to read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray input = file.readAll();
            printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(input.size()));
            fflush(stdout); // the last name printed is the input that crashed
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
            ++replayed;
        }
    }
    if (replayed == 0) {
        fprintf(stderr, "No input to replay\n");
        return 1;
    }
    printf("%d inputs replayed\n", replayed);
    return 0;
}
