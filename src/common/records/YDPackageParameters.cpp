#include "YDPackageParameters.h"

#include <string_view>

namespace {

constexpr QLatin1StringView SEPARATOR_TEXT(";#*");
const QString SEPARATOR(SEPARATOR_TEXT);

qsizetype indexOfSeparator(QStringView text, qsizetype from)
{
    return text.indexOf(SEPARATOR_TEXT, from);
}

// std::string_view's search is several times cheaper than Qt's on short Latin-1 texts.
qsizetype indexOfSeparator(QLatin1StringView text, qsizetype from)
{
    const std::string_view bytes(text.data(), size_t(text.size()));
    const size_t found = bytes.find(SEPARATOR_TEXT.data(), size_t(from), size_t(SEPARATOR_TEXT.size()));
    return found == std::string_view::npos ? -1 : qsizetype(found);
}

// Parses in one pass over any string view type: pieces between separators pair up as
// name, value; the piece after the trailing separator (or any other piece left without
// a partner) is dropped.
template <typename View>
YDPackageParameters parsePairs(View text)
{
    YDPackageParameters params;
    qsizetype nameStart = 0;
    for (;;) {
        const qsizetype nameEnd = indexOfSeparator(text, nameStart);
        if (nameEnd < 0)
            break;
        const qsizetype valueStart = nameEnd + SEPARATOR_TEXT.size();
        const qsizetype valueEnd = indexOfSeparator(text, valueStart);
        const View name = text.sliced(nameStart, nameEnd - nameStart);
        const View value = valueEnd < 0 ? text.sliced(valueStart) : text.sliced(valueStart, valueEnd - valueStart);
        params.addParam(name.toString(), value.toString());
        if (valueEnd < 0)
            break;
        nameStart = valueEnd + SEPARATOR_TEXT.size();
    }
    return params;
}

} // namespace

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
    return parsePairs(QStringView(str));
}

YDPackageParameters YDPackageParameters::fromSerialized(QLatin1StringView text)
{
    return parsePairs(text);
}

bool YDPackageParameters::isSerializedAs(QLatin1StringView text) const
{
    qsizetype at = 0;
    // Takes piece and a separator off the front of the rest of text, if they are there.
    const auto consume = [&text, &at](const QString& piece) {
        const qsizetype end = at + piece.size() + SEPARATOR_TEXT.size();
        if (end > text.size() || text.sliced(at, piece.size()) != piece
            || text.sliced(end - SEPARATOR_TEXT.size(), SEPARATOR_TEXT.size()) != SEPARATOR_TEXT)
            return false;
        at = end;
        return true;
    };
    for (auto it = _params.constBegin(); it != _params.constEnd(); ++it) {
        if (!consume(it.key()) || !consume(it.value()))
            return false;
    }
    return at == text.size();
}

QStringList YDPackageParameters::toString() const
{
    QStringList lines;
    for (auto it = _params.constBegin(); it != _params.constEnd(); ++it)
        lines << QStringLiteral("%1=%2").arg(it.key(), it.value());
    return lines;
}
