#include "YDPackageParameters.h"

static const QString SEPARATOR = QStringLiteral(";#*");

void YDPackageParameters::addParam(const QString& key, const QString& value)
{
    _params.insert(key, value);
}

QString YDPackageParameters::getValue(const QString& key) const
{
    return _params.value(key);
}

QString YDPackageParameters::serialize() const
{
    QString result;
    for (auto it = _params.constBegin(); it != _params.constEnd(); ++it)
        result += it.key() + SEPARATOR + it.value() + SEPARATOR;
    return result;
}

YDPackageParameters YDPackageParameters::fromSerialized(const QString& str)
{
    // Pieces pair up as name, value; the piece after the trailing separator (or any
    // other piece left without a partner) is dropped.
    const QStringList pieces = str.split(SEPARATOR, Qt::KeepEmptyParts);
    YDPackageParameters params;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2)
        params.addParam(pieces[i], pieces[i + 1]);
    return params;
}

QStringList YDPackageParameters::toString() const
{
    QStringList lines;
    for (auto it = _params.constBegin(); it != _params.constEnd(); ++it)
        lines << QStringLiteral("%1=%2").arg(it.key(), it.value());
    return lines;
}
