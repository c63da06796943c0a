#ifndef PLAINSQLITESTORE_H
#define PLAINSQLITESTORE_H

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The record classes' statements run straight through the SQLite C API: the baseline
// the store benchmarks compare with. The connection is opened as YDDatabase opens its
// own (default journal, 5 s busy timeout) and each call prepares, runs and finalises its
// statements, as the record classes do, in autocommit mode.
class PlainSqliteStore
{
public:
    struct VersionRow
    {
        int id = -1;
        std::string version;
        int applicationId = -1;
        int status = 0;
        int64_t lastUpdated = 0;
        std::string name;
        std::string baseUrl;
        std::string installedPath;
        std::string userParams; // serialised parameter sets, as stored
        std::string ydParams;
    };

    explicit PlainSqliteStore(const QByteArray& path);
    ~PlainSqliteStore();
    PlainSqliteStore(const PlainSqliteStore&) = delete;
    PlainSqliteStore& operator=(const PlainSqliteStore&) = delete;

    // The path YDApplicationVersion::store takes for a version not stored yet: look it
    // up, then insert it. False when it exists already or a statement fails.
    bool storeNewVersion(VersionRow& row);
    // The query of YDApplicationVersion::getByApplicationId, each row copied out.
    std::vector<VersionRow> versionsOf(int applicationId);

private:
    bool versionExists(const VersionRow& row);
    bool insert(VersionRow& row);
    sqlite3_stmt* prepare(const char* sql);
    static void bindText(sqlite3_stmt* statement, int col, const std::string& text);
    static std::string textOf(sqlite3_stmt* statement, int col);

    sqlite3* _db;
};

#endif
