/*
 * Checks the json_decode result of a getNodes answer and builds a fresh PHP array from it,
 * stopping at the first value that does not fit. read() walks the node list. readNode() and
 * readVersion() test their members in a fixed order through member(), and readVersions() keeps
 * each version under its decoded key. Every failure goes through fail(), which writes the caller's
 * reason string. The built result reaches nodes only through moveTo(), after every node has
 * passed.
 */
#include "YDNodesReader.h"

#include "YDRecordConverters.h"
#include "YDWireContract.h"
#include "YDZval.h"

#include <cstring>

using W = YDWireContract;

namespace {

// The states a version can have on a node.
const char* const KNOWN_STATES[] = {"fetching", "staged", "active", "inactive", "failed"};

bool isString(zval* value)
{
    return Z_TYPE_P(value) == IS_STRING;
}

bool isCount(zval* value)
{
    return Z_TYPE_P(value) == IS_LONG && Z_LVAL_P(value) >= 0;
}

bool isBool(zval* value)
{
    return Z_TYPE_P(value) == IS_TRUE || Z_TYPE_P(value) == IS_FALSE;
}

// A JSON object as json_decode gives it; {} and [] both decode to the empty array.
bool isObject(zval* value)
{
    return Z_TYPE_P(value) == IS_ARRAY
        && (zend_hash_num_elements(Z_ARRVAL_P(value)) == 0 || !zend_array_is_list(Z_ARRVAL_P(value)));
}

bool isKnownState(const zend_string* state)
{
    for (const char* known : KNOWN_STATES) {
        if (zend_string_equals_cstr(state, known, strlen(known)))
            return true;
    }
    return false;
}

QString quoted(const QString& text)
{
    return '"' + text + '"';
}

// The key of a decoded object's member as text: json_decode turns "12" into 12.
QString keyText(zend_string* key, zend_ulong index)
{
    return key ? qtext(key) : QString::number(index);
}

// Puts value into target under the same key the decoded member had.
void putUnderKey(HashTable* target, zend_string* key, zend_ulong index, zval* value)
{
    if (key)
        zend_hash_update(target, key, value);
    else
        zend_hash_index_update(target, index, value);
}

} // namespace

bool YDNodesReader::read(zval* data, zval* nodes, QString& reason)
{
    YDNodesReader reader(reason);
    // A missing data member, an object, or an array with non-sequential keys gives this reason; an
    // empty list passes and yields an empty array.
    if (!data || Z_TYPE_P(data) != IS_ARRAY || !zend_array_is_list(Z_ARRVAL_P(data)))
        return reader.fail("the answer carries no list of nodes");
    YDZval result;
    array_init_size(result.get(), zend_hash_num_elements(Z_ARRVAL_P(data)));
    zend_ulong index;
    zval* decoded;
    ZEND_HASH_FOREACH_NUM_KEY_VAL(Z_ARRVAL_P(data), index, decoded) {
        zval node;
        // The first bad node ends the whole read; node is filled only when readNode returns true,
        // so nothing is inserted on that path.
        if (!reader.readNode(decoded, index, &node))
            return false;
        zend_hash_next_index_insert_new(Z_ARRVAL_P(result.get()), &node);
    } ZEND_HASH_FOREACH_END();
    result.moveTo(nodes);
    return true;
}

bool YDNodesReader::readNode(zval* decoded, zend_ulong index, zval* node)
{
    // Until the name is known, messages name the node by its position, e.g. "node 3 is not an
    // object".
    const QString at = QString("node %1").arg(index);
    if (!isObject(decoded))
        return fail(at + " is not an object");
    zval* name = member(decoded, W::NODE_NAME, isString, "string", at);
    if (!name)
        return false;
    // From here on, messages name the node by its name, so a failure begins with node "web1".
    const QString where = "node " + quoted(qtext(Z_STR_P(name)));
    zval* seconds = member(decoded, W::NODE_SECONDS_SINCE_HEARTBEAT, isCount, "integer of 0 or more", where);
    // Each later check runs only when the earlier one passed, so reason names the first failing
    // member, in the order name, heartbeat, live, versions.
    zval* live = seconds ? member(decoded, W::NODE_LIVE, isBool, "boolean", where) : nullptr;
    zval* decodedVersions = live ? member(decoded, W::NODE_VERSIONS, isObject, "object", where) : nullptr;
    YDZval versions;
    if (!decodedVersions || !readVersions(decodedVersions, where, versions.get()))
        return false;

    array_init_size(node, 4);
    // zend_string_copy adds a reference instead of copying bytes, so the result shares its strings
    // with the decoded data.
    add_assoc_str(node, W::NODE_NAME, zend_string_copy(Z_STR_P(name)));
    add_assoc_long(node, W::NODE_SECONDS_SINCE_HEARTBEAT, Z_LVAL_P(seconds));
    add_assoc_bool(node, W::NODE_LIVE, Z_TYPE_P(live) == IS_TRUE);
    zval moved;
    versions.moveTo(&moved);
    add_assoc_zval(node, W::NODE_VERSIONS, &moved);
    return true;
}

bool YDNodesReader::readVersions(zval* decoded, const QString& node, zval* versions)
{
    array_init_size(versions, zend_hash_num_elements(Z_ARRVAL_P(decoded)));
    zend_string* key;
    zend_ulong index;
    zval* decodedVersion;
    ZEND_HASH_FOREACH_KEY_VAL(Z_ARRVAL_P(decoded), index, key, decodedVersion) {
        zval version;
        // The message names both levels, e.g. version "2.1" of node "web1" is not an object.
        if (!readVersion(decodedVersion, "version " + quoted(keyText(key, index)) + " of " + node, &version))
            return false;
        putUnderKey(Z_ARRVAL_P(versions), key, index, &version);
    } ZEND_HASH_FOREACH_END();
    return true;
}

bool YDNodesReader::readVersion(zval* decoded, const QString& where, zval* version)
{
    if (!isObject(decoded))
        return fail(where + " is not an object");
    zval* state = member(decoded, W::NODE_VERSION_STATE, isString, "string", where);
    zval* reason = state ? member(decoded, W::NODE_VERSION_REASON, isString, "string", where) : nullptr;
    if (!reason)
        return false;
    // The state is checked only after both members exist, so a missing reason is reported before
    // an unknown state.
    if (!isKnownState(Z_STR_P(state)))
        return fail(where + " has the unknown state " + quoted(qtext(Z_STR_P(state))));

    array_init_size(version, 2);
    add_assoc_str(version, W::NODE_VERSION_STATE, zend_string_copy(Z_STR_P(state)));
    add_assoc_str(version, W::NODE_VERSION_REASON, zend_string_copy(Z_STR_P(reason)));
    return true;
}

zval* YDNodesReader::member(zval* object, const char* name, bool (*fits)(zval*), const char* kind, const QString& where)
{
    // An absent member and a wrongly typed one give the same message; for example, a heartbeat of
    // -5 fails as having no integer of 0 or more.
    zval* value = zend_hash_str_find(Z_ARRVAL_P(object), name, strlen(name));
    if (value && fits(value))
        return value;
    fail(QString("%1 has no \"%2\" %3").arg(where, QLatin1String(name), QLatin1String(kind)));
    return nullptr;
}

bool YDNodesReader::fail(const QString& reason)
{
    _reason = reason;
    return false;
}
