#ifndef YDNODESREADER_H
#define YDNODESREADER_H

#include <QString>

extern "C" {
#include "php.h"
}

// Turns the decoded data of the daemon's answer to getNodes into what the script gets: a
// list of nodes, each an array of exactly name (string), secondsSinceHeartbeat (integer,
// 0 or more), live (bool) and versions (keyed by application id, each an array of exactly
// state, one of the known states, and reason, strings). The daemon's data must have that
// shape; members the module does not know are left out, so a newer daemon may add some.
class YDNodesReader
{
public:
    // Fills nodes (which holds nothing to release, such as a method's fresh return value)
    // and returns true, or returns false with nodes untouched and reason saying what does
    // not fit.
    static bool read(zval* data, zval* nodes, QString& reason);

private:
    explicit YDNodesReader(QString& reason) : _reason(reason) {}

    bool readNode(zval* decoded, zend_ulong index, zval* node);
    bool readVersions(zval* decoded, const QString& node, zval* versions);
    bool readVersion(zval* decoded, const QString& where, zval* version);

    // A member of the given type (a string, a long, true or false, an array), or null
    // with the reason set: where has no "name" of that kind.
    zval* member(zval* object, const char* name, bool (*fits)(zval*), const char* kind, const QString& where);
    bool fail(const QString& reason);

    QString& _reason;
};

#endif
