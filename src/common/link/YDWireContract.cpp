#include "YDWireContract.h"

QByteArray YDWireContract::frame(const QByteArray& payload)
{
    QByteArray framed = QByteArray::number(payload.size());
    framed.reserve(framed.size() + 1 + payload.size());
    framed += ':';
    framed += payload;
    return framed;
}
