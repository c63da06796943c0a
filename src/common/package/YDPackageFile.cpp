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

namespace {

QByteArray beforeNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

QString YDPackageFile::toText(const QByteArray& bytes)
{
    const QByteArray text = beforeNul(bytes);
    return text.isValidUtf8() ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

// Decoding valid UTF-8 drops only a leading byte order mark, so any other valid UTF-8
// comes back from the round trip unchanged.
QByteArray YDPackageFile::toUtf8(const QByteArray& bytes)
{
    const QByteArray text = beforeNul(bytes);
    if (text.isValidUtf8() && !text.startsWith("\xEF\xBB\xBF"))
        return text;
    return toText(text).toUtf8();
}
