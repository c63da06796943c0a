#include "YDWireContract.h"

#include <charconv>
#include <cstring>

QByteArray YDWireContract::key(const char* name)
{
    return '"' + QByteArray(name) + "\":";
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where text goes on after token and the blanks that follow it, when text has the token
// at position; -1 when it has not.
qsizetype after(QByteArrayView text, qsizetype position, QByteArrayView token)
{
    if (position < 0 || !text.sliced(position).startsWith(token))
        return -1;
    position += token.size();
    while (position < text.size() && isBlank(text[position]))
        ++position;
    return position;
}

} // namespace

bool YDWireContract::startsAsEnvelope(QByteArrayView answer)
{
    static const QByteArray status = '"' + QByteArray(STATUS) + '"';
    qsizetype position = after(answer, 0, "");
    for (QByteArrayView token : {QByteArrayView("{"), QByteArrayView(status), QByteArrayView(":")})
        position = after(answer, position, token);
    return position >= 0;
}

QByteArray YDWireContract::frame(const QByteArray& payload)
{
    // One allocation: the frame is made on every exchange, on both sides.
    char digits[24];
    const qsizetype length = std::to_chars(digits, digits + sizeof digits, payload.size()).ptr - digits;
    QByteArray framed(length + 1 + payload.size(), Qt::Uninitialized);
    char* out = framed.data();
    memcpy(out, digits, size_t(length));
    out[length] = ':';
    memcpy(out + length + 1, payload.constData(), size_t(payload.size()));
    return framed;
}
