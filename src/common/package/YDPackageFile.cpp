#include "YDPackageFile.h"

#include <QFile>

bool YDPackageFile::read(const QString& path, QByteArray* contents, QString* errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = file.errorString();
        return false;
    }
    // Refused before anything is read, so an oversized member never reaches memory.
    if (file.size() > MAX_SIZE) {
        *errorText = QString("The file is larger than %1 bytes.").arg(MAX_SIZE);
        return false;
    }
    *contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *errorText = file.errorString();
        return false;
    }
    return true;
}

QString YDPackageFile::toText(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    return text.isValidUtf8() ? QString::fromUtf8(text) : QString::fromLatin1(text);
}
