/*
 * Runs the version lookup, insert and joined read of the version tables as raw SQLite statements
 * over one connection per object. Each public call prepares, binds, steps and finalises its
 * statements before it returns, so no statement outlives a call. storeNewVersion runs
 * versionExists and then insert, which stamps the current time and writes the new row id back into
 * the caller's row. versionsOf copies each joined row into a VersionRow. bindText and textOf pass
 * strings by byte length.
 */
#include "PlainSqliteStore.h"

#include <ctime>
#include <sqlite3.h>

namespace {

// When another connection holds a lock, SQLite retries for up to this many milliseconds before a
// statement reports busy.
const int BUSY_TIMEOUT_MS = 5000;

} // namespace

PlainSqliteStore::PlainSqliteStore(const QByteArray& path)
    : _db(nullptr)
{
    // The busy timeout is set only when the open succeeded.
    if (sqlite3_open(path.constData(), &_db) == SQLITE_OK)
        sqlite3_busy_timeout(_db, BUSY_TIMEOUT_MS);
}

PlainSqliteStore::~PlainSqliteStore()
{
    sqlite3_close_v2(_db);
}

sqlite3_stmt* PlainSqliteStore::prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    // Length -1 makes SQLite read the SQL up to its terminating NUL.
    sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr);
    return statement;
}

void PlainSqliteStore::bindText(sqlite3_stmt* statement, int col, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may change or be destroyed right
    // after the bind.
    sqlite3_bind_text(statement, col, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

std::string PlainSqliteStore::textOf(sqlite3_stmt* statement, int col)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, col));
    // An SQL NULL gives a null pointer and so an empty string. The length comes from
    // sqlite3_column_bytes, so an embedded NUL does not cut the text.
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement, col))) : std::string();
}

bool PlainSqliteStore::storeNewVersion(VersionRow& row)
{
    // The short circuit runs insert only when the lookup found nothing, so a version already
    // stored under the same application id returns false and writes nothing.
    return !versionExists(row) && insert(row);
}

bool PlainSqliteStore::versionExists(const VersionRow& row)
{
    sqlite3_stmt* lookup = prepare("select * from APPLICATION_VERSION where version=? and application_id=?");
    bindText(lookup, 1, row.version);
    sqlite3_bind_int(lookup, 2, row.applicationId);
    const bool exists = sqlite3_step(lookup) == SQLITE_ROW;
    sqlite3_finalize(lookup);
    return exists;
}

bool PlainSqliteStore::insert(VersionRow& row)
{
    // The first column gets NULL and the seven placeholders are bound by position, in the order
    // the table's columns follow.
    sqlite3_stmt* insert = prepare("insert or replace into APPLICATION_VERSION values (NULL, ?, ?, ?, ?, ?, ?, ?)");
    bindText(insert, 1, row.version);
    sqlite3_bind_int(insert, 2, row.applicationId);
    sqlite3_bind_int(insert, 3, row.status);
    // The last-updated value is the wall-clock seconds from time(), taken at insert rather than
    // from the row.
    sqlite3_bind_int64(insert, 4, int64_t(time(nullptr)));
    bindText(insert, 5, row.installedPath);
    bindText(insert, 6, row.userParams);
    bindText(insert, 7, row.ydParams);
    const bool done = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    // The id is read from the connection only after the step finished, so row.id is unchanged when
    // the insert fails.
    if (done)
        row.id = int(sqlite3_last_insert_rowid(_db));
    return done;
}

std::vector<PlainSqliteStore::VersionRow> PlainSqliteStore::versionsOf(int applicationId)
{
    sqlite3_stmt* query = prepare(
        "select APPLICATION_VERSION.id, APPLICATION_VERSION.version, APPLICATION_VERSION.application_id, "
        "APPLICATION_VERSION.status, APPLICATION_VERSION.LAST_UPDATED, APPLICATIONS.name, APPLICATIONS.base_url, "
        "APPLICATION_VERSION.installed_path, APPLICATION_VERSION.user_params, APPLICATION_VERSION.yd_params "
        "from APPLICATION_VERSION,APPLICATIONS where APPLICATION_VERSION.application_id=? AND "
        "APPLICATION_VERSION.application_id=APPLICATIONS.id ORDER BY APPLICATION_VERSION.LAST_UPDATED DESC");
    // The query returns only rows whose application id matches and that join to an application,
    // newest LAST_UPDATED first.
    sqlite3_bind_int(query, 1, applicationId);
    std::vector<VersionRow> rows;
    // The loop ends on the first step that is not SQLITE_ROW, whether that is SQLITE_DONE or an
    // error.
    while (sqlite3_step(query) == SQLITE_ROW) {
        VersionRow row;
        row.id = sqlite3_column_int(query, 0);
        row.version = textOf(query, 1);
        row.applicationId = sqlite3_column_int(query, 2);
        row.status = sqlite3_column_int(query, 3);
        // LAST_UPDATED is read as a 64-bit value, to match the time() seconds stored by insert.
        row.lastUpdated = sqlite3_column_int64(query, 4);
        row.name = textOf(query, 5);
        row.baseUrl = textOf(query, 6);
        row.installedPath = textOf(query, 7);
        row.userParams = textOf(query, 8);
        row.ydParams = textOf(query, 9);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(query);
    return rows;
}
