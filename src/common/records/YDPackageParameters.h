#ifndef YDPACKAGEPARAMETERS_H
#define YDPACKAGEPARAMETERS_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The values of a deployment's parameters: one value per name, always listed in
// ascending order of the names (UTF-16 code unit order, so "B" comes before "a").
// A plain value type.
//
// A set read from Latin-1 text keeps that text and decodes it into entries only when
// they are first read or changed, since most sets read from the store are never looked
// into. Reading therefore may change the object's members: one object must not be used
// by two threads at once, not even for reads. Copies are independent objects.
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
    // The same for serialised text held as Latin-1 bytes; the text is kept and decoded
    // on first use.
    static YDPackageParameters fromSerialized(QLatin1StringView text);
    // Whether serialize() gives exactly text; compares without building the text.
    bool isSerializedAs(QLatin1StringView text) const;
    // Whether serialize() gives text back for the set read from it, as it does for any text
    // that serialize() wrote.
    static bool isSerializedForm(QLatin1StringView text);
    // Whether the set holds text, as read by fromSerialized() and not decoded since, so
    // that reading text again would give a set just like this one.
    bool isUndecodedTextOf(QLatin1StringView text) const;

    // One "name=value" line per entry.
    QStringList toString() const;

    const_iterator begin() const { return decoded().constBegin(); }
    const_iterator end() const { return decoded().constEnd(); }

private:
    // The entries, decoding the pending text first if there is any.
    const QMap<QString, QString>& decoded() const;
    QMap<QString, QString>& decoded();
    // Whether there is pending text and serialize() would give it back unchanged, so
    // that it need not be decoded to be serialised or compared.
    bool hasPendingTextAsSerialized() const;

    mutable QMap<QString, QString> _params;
    // Serialised text not yet decoded into _params; empty once decoded.
    mutable QByteArray _pending;
};

#endif
