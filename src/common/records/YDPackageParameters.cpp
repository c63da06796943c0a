#include "YDPackageParameters.h"

#include <optional>
#include <string_view>
#include <utility>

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

// Calls visit(name, value) for the pairs of text in order, in one pass over any string
// view type: pieces between separators pair up as name, value; the piece after the
// trailing separator (or any other piece left without a partner) is dropped. Returns
// whether text holds whole pairs only, each piece followed by a separator.
template <typename View, typename Visit>
bool forEachPair(View text, Visit visit)
{
    qsizetype nameStart = 0;
    for (;;) {
        const qsizetype nameEnd = indexOfSeparator(text, nameStart);
        if (nameEnd < 0)
            return nameStart == text.size();
        const qsizetype valueStart = nameEnd + SEPARATOR_TEXT.size();
        const qsizetype valueEnd = indexOfSeparator(text, valueStart);
        const View name = text.sliced(nameStart, nameEnd - nameStart);
        if (valueEnd < 0) {
            visit(name, text.sliced(valueStart));
            return false;
        }
        visit(name, text.sliced(valueStart, valueEnd - valueStart));
        nameStart = valueEnd + SEPARATOR_TEXT.size();
    }
}

template <typename View>
QMap<QString, QString> parsePairs(View text)
{
    QMap<QString, QString> entries;
    forEachPair(text, [&entries](View name, View value) { entries.insert(name.toString(), value.toString()); });
    return entries;
}

// Whether serialising the pairs of text gives text back: it holds whole pairs only, and
// its names ascend strictly (so none repeats) in the order entries are listed in, which
// for Latin-1 is the byte order QLatin1StringView compares by.
bool serializesBackUnchanged(QLatin1StringView text)
{
    std::optional<QLatin1StringView> previousName;
    bool ascending = true;
    const bool whole = forEachPair(text, [&](QLatin1StringView name, QLatin1StringView) {
        ascending = ascending && (!previousName || *previousName < name);
        previousName = name;
    });
    return whole && ascending;
}

} // namespace

const QMap<QString, QString>& YDPackageParameters::decoded() const
{
    if (!_pending.isEmpty()) {
        _params = parsePairs(QLatin1StringView(_pending));
        _pending.clear();
    }
    return _params;
}

QMap<QString, QString>& YDPackageParameters::decoded()
{
    std::as_const(*this).decoded();
    return _params;
}

void YDPackageParameters::addParam(const QString& key, const QString& value)
{
    decoded().insert(key, value);
}

QString YDPackageParameters::getValue(const QString& key) const
{
    return decoded().value(key);
}

QString YDPackageParameters::serialize() const
{
    if (hasPendingTextAsSerialized())
        return QString::fromLatin1(_pending);
    const QMap<QString, QString>& entries = decoded();
    QString result;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        result += it.key() + SEPARATOR + it.value() + SEPARATOR;
    return result;
}

YDPackageParameters YDPackageParameters::fromSerialized(const QString& str)
{
    YDPackageParameters params;
    params._params = parsePairs(QStringView(str));
    return params;
}

YDPackageParameters YDPackageParameters::fromSerialized(QLatin1StringView text)
{
    YDPackageParameters params;
    params._pending = QByteArray(text.data(), text.size());
    return params;
}

bool YDPackageParameters::isSerializedForm(QLatin1StringView text)
{
    return serializesBackUnchanged(text);
}

bool YDPackageParameters::isUndecodedTextOf(QLatin1StringView text) const
{
    return !_pending.isEmpty() && QLatin1StringView(_pending) == text;
}

bool YDPackageParameters::hasPendingTextAsSerialized() const
{
    return !_pending.isEmpty() && serializesBackUnchanged(QLatin1StringView(_pending));
}

bool YDPackageParameters::isSerializedAs(QLatin1StringView text) const
{
    if (hasPendingTextAsSerialized())
        return QLatin1StringView(_pending) == text;
    const QMap<QString, QString>& entries = decoded();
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
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (!consume(it.key()) || !consume(it.value()))
            return false;
    }
    return at == text.size();
}

QStringList YDPackageParameters::toString() const
{
    const QMap<QString, QString>& entries = decoded();
    QStringList lines;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        lines << QStringLiteral("%1=%2").arg(it.key(), it.value());
    return lines;
}
