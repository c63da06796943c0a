/*
 * Builds the getProducts JSON from raw column texts in two byte buffers. _literals holds each
 * application's escaped base URL and name. _versionMembers holds each version's finished member
 * text, with its application's literals copied in. An application must be added before its
 * versions: a version whose application id is not in _applicationIndex is dropped. finish() sorts
 * the version records by application index and then newest change first, allocates an upper bound
 * of the answer's size, copies the pieces in order, and trims the slack.
 */
#include "YDProductsJson.h"

#include "JsonString.h"
#include "YDPackageParameters.h"
#include "YDWireContract.h"

#include <algorithm>
#include <charconv>

namespace {

using W = YDWireContract;

// The fixed texts of a version's member, after its key.
const QByteArray BASE_URL = ":{" + W::key(W::BASE_URL), NAME = ',' + W::key(W::NAME),
                 STATUS = ',' + W::key(W::VERSION_STATUS), VERSION = ',' + W::key(W::VERSION),
                 LAST_UPDATED = ',' + W::key(W::VERSION_LAST_UPDATED),
                 USER_PARAMS = ',' + W::key(W::VERSION_USER_PARAMS), YD_PARAMS = ',' + W::key(W::VERSION_YD_PARAMS),
                 END = "}";
// The sum of every fixed key text of one version member, used to size the room that addVersion
// reserves.
const qsizetype FIXED_VERSION_TEXT = BASE_URL.size() + NAME.size() + STATUS.size() + VERSION.size()
                                     + LAST_UPDATED.size() + USER_PARAMS.size() + YD_PARAMS.size() + END.size();
// The fixed texts of an application's member, after its key, and around all members.
const QByteArray VERSIONS = ',' + W::key(W::PRODUCT_VERSIONS) + '{', APPLICATION_END = "}}";
const qsizetype FIXED_APPLICATION_TEXT = BASE_URL.size() + NAME.size() + VERSIONS.size() + APPLICATION_END.size();
// The most digits and sign of a 64-bit number.
constexpr qsizetype NUMBER_ROOM = 20;

char* put(char* out, QByteArrayView bytes)
{
    return std::copy(bytes.begin(), bytes.end(), out);
}

char* putNumber(char* out, qint64 number)
{
    // Twenty bytes fit the longest 64-bit value, "-9223372036854775808", so to_chars cannot run
    // out of room.
    return std::to_chars(out, out + NUMBER_ROOM, number).ptr;
}

// Writes text's literal at the end of json; answers its size.
qsizetype appendLiteral(QByteArray& json, QLatin1StringView text)
{
    // The buffer grows by the worst case of escaping, the literal is written, and the buffer is
    // cut back to what was written. The size returned is the number of bytes the literal took.
    const qsizetype offset = json.size();
    json.resize(offset + jsonStringMaxSize(text.size()));
    char* const end = writeJsonString(json.data() + offset, text);
    json.truncate(end - json.constData());
    return json.size() - offset;
}

// A parameter set is given in its serialised form, which a stored text nearly always is
// already; otherwise the form is made in storage.
QLatin1StringView serializedForm(QLatin1StringView stored, QByteArray& storage)
{
    // An already serialised text is used in place; only another form costs a parse and a new
    // serialisation into storage.
    if (YDPackageParameters::isSerializedForm(stored))
        return stored;
    storage = YDPackageParameters::fromSerialized(stored).serialize().toLatin1();
    return QLatin1StringView(storage);
}

} // namespace

QByteArrayView YDProductsJson::baseUrlLiteral(const Application& application) const
{
    return QByteArrayView(_literals).sliced(application.offset, application.baseUrlSize);
}

QByteArrayView YDProductsJson::nameLiteral(const Application& application) const
{
    return QByteArrayView(_literals).sliced(application.offset + application.baseUrlSize, application.nameSize);
}

void YDProductsJson::addApplication(int id, QLatin1StringView name, QLatin1StringView baseUrl)
{
    // offset is where the base URL's literal starts; the name's literal follows it directly, as
    // baseUrlLiteral and nameLiteral expect.
    Application application{id, _literals.size(), 0, 0};
    application.baseUrlSize = appendLiteral(_literals, baseUrl);
    application.nameSize = appendLiteral(_literals, name);
    // Applications arrive sorted by base URL, so duplicates are adjacent and comparing with the
    // last one is enough. If ids 3 and 7 share "/shop", 3 is dropped and its versions later find
    // no index entry. Its literals stay in _literals unused.
    if (!_applications.empty() && baseUrlLiteral(_applications.back()) == baseUrlLiteral(application)) {
        _applicationIndex.erase(_applications.back().id);
        _applications.pop_back();
    }
    // The index into _applications, not the id, is what version records and finish() use.
    _applicationIndex[id] = _applications.size();
    _applications.push_back(application);
}

// Written in place, into room enough for the longest escapes.
void YDProductsJson::addVersion(int applicationId, QLatin1StringView version, int status, qint64 lastUpdated,
                                QLatin1StringView userParams, QLatin1StringView ydParams)
{
    const auto found = _applicationIndex.find(applicationId);
    if (found == _applicationIndex.end())
        return;
    const QByteArrayView baseUrl = baseUrlLiteral(_applications[found->second]);
    const QByteArrayView name = nameLiteral(_applications[found->second]);
    QByteArray userStorage, ydStorage;
    userParams = serializedForm(userParams, userStorage);
    ydParams = serializedForm(ydParams, ydStorage);
    // The version text appears twice, as the member's key and as its value. The base URL and name
    // are already escaped and are copied at their own size. The two numbers are the status and the
    // last update time.
    const qsizetype room = FIXED_VERSION_TEXT + 2 * jsonStringMaxSize(version.size())
                           + baseUrl.size() + name.size() + 2 * NUMBER_ROOM
                           + jsonStringMaxSize(userParams.size()) + jsonStringMaxSize(ydParams.size());
    const qsizetype offset = _versionMembers.size();
    _versionMembers.resize(offset + room);
    char* out = _versionMembers.data() + offset;
    // The member begins with the version's literal as its key; BASE_URL then opens the object with
    // ":{".
    out = writeJsonString(out, version);
    out = put(put(out, BASE_URL), baseUrl);
    out = put(put(out, NAME), name);
    out = putNumber(put(out, STATUS), status);
    out = writeJsonString(put(out, VERSION), version);
    out = putNumber(put(out, LAST_UPDATED), lastUpdated);
    out = writeJsonString(put(out, USER_PARAMS), userParams);
    out = writeJsonString(put(out, YD_PARAMS), ydParams);
    out = put(out, END);
    _versionMembers.truncate(out - _versionMembers.constData());
    // The record keeps the application's index and the time, so that finish() can group and order
    // members without reading the text again.
    _versions.push_back({found->second, lastUpdated, offset, _versionMembers.size() - offset});
}

QByteArray YDProductsJson::finish()
{
    // Versions with equal times keep the order they were added in, which productsJson gives by row
    // id.
    std::stable_sort(_versions.begin(), _versions.end(), [](const Version& a, const Version& b) {
        return a.application != b.application ? a.application < b.application : a.lastUpdated > b.lastUpdated;
    });
    // Braces, commas between applications and between versions, the versions' members, and
    // of each application its fixed text, its literals and its base URL's once more.
    qsizetype size = 2 + qsizetype(_applications.size()) + qsizetype(_versions.size()) + _versionMembers.size()
                     + _literals.size();
    for (const Application& application : _applications)
        size += FIXED_APPLICATION_TEXT + application.baseUrlSize;
    // The size counts one comma per application and per version and all of _literals, so it is an
    // upper bound rather than an exact size.
    QByteArray json(size, Qt::Uninitialized);
    char* out = json.data();
    *out++ = '{';
    auto version = _versions.cbegin();
    for (size_t index = 0; index < _applications.size(); ++index) {
        const QByteArrayView baseUrl = baseUrlLiteral(_applications[index]);
        if (index > 0)
            *out++ = ',';
        out = put(out, baseUrl);
        out = put(put(out, BASE_URL), baseUrl);
        out = put(put(out, NAME), nameLiteral(_applications[index]));
        out = put(out, VERSIONS);
        // After the sort, each application's versions form one run, so a single iterator walks all
        // runs once. An application with no versions gets an empty "versions" object.
        for (bool first = true; version != _versions.cend() && version->application == index; ++version, first = false) {
            if (!first)
                *out++ = ',';
            out = std::copy_n(_versionMembers.constData() + version->offset, version->size, out);
        }
        out = put(out, APPLICATION_END);
    }
    *out++ = '}';
    // This drops the slack: the comma counted for the first element of each list, and the room of
    // literals left by replaced applications.
    json.truncate(out - json.constData());
    return json;
}
