#ifndef YDDAEMONREQUEST_H
#define YDDAEMONREQUEST_H

#include "YDDaemonError.h"
#include "YDPackageParameters.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// One client request: a JSON object whose member "cmd" names the command and whose other
// members are its arguments. Only the top-level members are kept; the parameter sets
// ("yarlParams", "userParams") are read as the request is parsed, and kept as sets or as
// the reason they are refused. The accessors throw YDDaemonError
// (YD_ERROR_INVALID_PARAMETER) for a member that is missing, of the wrong type or a text
// with a NUL byte, naming the member.
class YDDaemonRequest
{
public:
    // OTHER: an array, an object or a fraction, which no argument is.
    enum Kind { MISSING, STRING, NUMBER, BOOLEAN, NULL_VALUE, OTHER, PARAMETERS };

    struct Member
    {
        Kind kind = MISSING;
        QByteArray bytes; // a string's UTF-8 bytes
        long number = 0;  // a number's value, or 1 and 0 for true and false
        YDPackageParameters parameters;       // a parameter set
        std::optional<YDDaemonError> refusal; // why the parameter set cannot be taken
    };

    // Parses a request payload; throws YDDaemonError for anything but a JSON object.
    static YDDaemonRequest parse(QByteArray payload);

    void setMember(const QByteArray& name, const Member& member) { _members[name] = member; }
    Member member(const QByteArray& name) const { return _members.value(name); }

    // The command name; throws when the request names none.
    QByteArray command() const;
    // A string member as text (UTF-8, or Latin-1 when the bytes are no UTF-8).
    QString text(const char* name) const;
    // An optional 0/1 or true/false member; absent is false.
    bool flag(const char* name) const;
    // A parameter set; absent is an empty set. Throws the reason the set was refused.
    YDPackageParameters parameters(const char* name) const;

private:
    QMap<QByteArray, Member> _members;
};

#endif
