#include "YDWireContract.h"

#include <charconv>
#include <cstring>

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
