#ifndef YDPACKAGEFILE_H
#define YDPACKAGEFILE_H

#include <QByteArray>
#include <QString>

// Reading the files extracted from a package (descriptor, EULA, icon) into memory.
class YDPackageFile
{
public:
    // A package decides how large these members are, so they are read only up to a bound
    // that no real descriptor, EULA or icon comes near.
    static constexpr qint64 MAX_SIZE = 16 * 1024 * 1024;

    // Reads the whole file. False, with the reason in errorText, when it cannot be opened
    // or read or is larger than MAX_SIZE.
    static bool read(const QString& path, QByteArray* contents, QString* errorText);

    // The bytes up to the first NUL as text: valid UTF-8 is taken as UTF-8, so that it
    // reaches scripts as the same bytes, anything else as Latin-1.
    static QString toText(const QByteArray& bytes);
    // The same bytes as toText(bytes).toUtf8(), without the round trip through UTF-16 when
    // the bytes can be passed on as they are.
    static QByteArray toUtf8(const QByteArray& bytes);
};

#endif
