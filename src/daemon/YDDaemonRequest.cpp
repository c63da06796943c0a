/*
 * Turns a client payload into a YDDaemonRequest and reads its members for commands; every fault,
 * from bad JSON to a wrong member type, reaches the client as YD_ERROR_INVALID_PARAMETER naming
 * the fault.
 */
#include "YDDaemonRequest.h"

#include "YDWireContract.h"

#include "JsonException.h"
#include "YDDaemonError.h"
#include "YDDaemonRequestParser.h"
#include "YDPackageFile.h"

namespace {

[[noreturn]] void refuse(const QString& text)
{
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, text);
}

} // namespace

YDDaemonRequest YDDaemonRequest::parse(QByteArray payload)
{
    YDDaemonRequestParser parser;
    YDDaemonRequest request;
    try {
        request = parser.parseRequest(payload.data(), int(payload.size()));
    } catch (const JsonException&) {
        refuse("The request is not valid JSON");
    }
    // A JSON array or scalar parses cleanly but records no members.
    if (!parser.isObject())
        refuse("The request is not a JSON object");
    return request;
}

QByteArray YDDaemonRequest::command() const
{
    const QLatin1String name(YDWireContract::COMMAND);
    const Member cmd = member(YDWireContract::COMMAND);
    // A missing member reads as a default Member of kind MISSING, so absence and an empty string
    // share this refusal.
    if (cmd.kind != STRING || cmd.bytes.isEmpty())
        refuse(QString("The request names no command: \"%1\" must be a non-empty string").arg(name));
    if (cmd.bytes.contains('\0'))
        refuse(QString("Argument \"%1\" holds a NUL byte").arg(name));
    return cmd.bytes;
}

QString YDDaemonRequest::text(const char* name) const
{
    const Member value = member(name);
    if (value.kind == MISSING)
        refuse(QString("Missing argument \"%1\"").arg(QLatin1String(name)));
    if (value.kind != STRING)
        refuse(QString("Argument \"%1\" must be a string").arg(QLatin1String(name)));
    // Paths and names are whole or refused, never cut at a NUL byte.
    if (value.bytes.contains('\0'))
        refuse(QString("Argument \"%1\" holds a NUL byte").arg(QLatin1String(name)));
    return YDPackageFile::toText(value.bytes);
}

bool YDDaemonRequest::flag(const char* name) const
{
    const Member value = member(name);
    if (value.kind == MISSING)
        return false;
    // Only exactly 0 or 1 passes: true is stored as 1; 2, a string or 0.5 (kind OTHER) are
    // refused.
    if ((value.kind != NUMBER && value.kind != BOOLEAN) || (value.number != 0 && value.number != 1))
        refuse(QString("Argument \"%1\" must be 0 or 1").arg(QLatin1String(name)));
    return value.number == 1;
}

YDPackageParameters YDDaemonRequest::parameters(const char* name) const
{
    const Member value = member(name);
    // A refusal saved while parsing is thrown only when a command asks for that set; an absent
    // member yields an empty set.
    if (value.refusal)
        throw *value.refusal;
    return value.parameters;
}
