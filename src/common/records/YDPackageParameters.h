#ifndef YDPACKAGEPARAMETERS_H
#define YDPACKAGEPARAMETERS_H

#include <QMap>
#include <QString>
#include <QStringList>

// The values of a deployment's parameters: one value per name, always listed in
// ascending order of the names (UTF-16 code unit order, so "B" comes before "a").
// A plain value type.
class YDPackageParameters
{
public:
    typedef QMap<QString, QString>::const_iterator const_iterator;

    YDPackageParameters() = default;

    void addParam(const QString& key, const QString& value);
    QString getValue(const QString& key) const;

    // Every name and value followed by the separator; nothing is escaped, so a name or
    // value holding the separator does not survive a round trip.
    QString serialize() const;
    static YDPackageParameters fromSerialized(const QString& str);
    // The same for serialised text held as Latin-1 bytes.
    static YDPackageParameters fromSerialized(QLatin1StringView text);
    // Whether serialize() gives exactly text; compares without building the text.
    bool isSerializedAs(QLatin1StringView text) const;

    // One "name=value" line per entry.
    QStringList toString() const;

    const_iterator begin() const { return _params.constBegin(); }
    const_iterator end() const { return _params.constEnd(); }

private:
    QMap<QString, QString> _params;
};

#endif
