/*
 * Checks the registry read-only before the daemon starts. requireSound builds a checker whose
 * destructor closes the handle, then runs check(). A missing or empty file passes only when the
 * install directory holds no applications. Otherwise check() opens the file read-only, runs
 * quick_check and probes the expected tables and columns; a file lacking tables passes only when
 * it holds no rows and no application folders exist. Registered base URLs and versions are then
 * read into sets, and the install directory is walked for application and version folders without
 * rows; each refusal throws YException with the problem and a recovery hint.
 */
#include "YDRegistryCheck.h"

#include "YException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Each table with the columns the daemon reads and writes.
const struct
{
    const char* name;
    const char* columns;
} TABLES[] = {
    {"APPLICATIONS", "id, name, base_url"},
    {"APPLICATION_VERSION", "id, version, application_id, status, last_updated, installed_path, user_params, yd_params"},
    {"DAEMON_ACTIVATIONS", "id, application_id, version_id"},
    {"DAEMON_JOURNAL", "id, action, base_url, version, staging"},
};

// Messages name at most ten entries: with 13 names, listed gives the first ten and " and 3 more".
const int MAX_NAMED = 10;

QString listed(const QStringList& names)
{
    if (names.size() <= MAX_NAMED)
        return names.join(", ");
    return names.mid(0, MAX_NAMED).join(", ") + QString(" and %1 more").arg(names.size() - MAX_NAMED);
}

bool isEmptyDir(const QString& path)
{
    // Hidden and system entries count, so a folder holding only a dotfile is not empty.
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Sub-directories that hold files of applications: hidden work directories and symbolic
// links are not theirs.
QStringList folders(const QString& path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
}

} // namespace

void YDRegistryCheck::requireSound(const QString& registryPath, const QString& installDir)
{
    YDRegistryCheck(registryPath, installDir).check();
}

// cleanPath drops a trailing slash, so "/srv/apps/" becomes "/srv/apps" and appending "/name"
// yields a single slash.
YDRegistryCheck::YDRegistryCheck(const QString& registryPath, const QString& installDir)
    : _path(registryPath), _installDir(QDir::cleanPath(installDir))
{
}

YDRegistryCheck::~YDRegistryCheck()
{
    // sqlite3_close_v2 is harmless on a null handle, which is what remains when the file was never
    // opened.
    sqlite3_close_v2(_db);
}

void YDRegistryCheck::check()
{
    const QFileInfo file(_path);
    if (!file.exists() || file.size() == 0) {
        // No registry has been read here, so _registered is empty and any non-empty top-level
        // folder counts as unknown.
        const QStringList unknown = unregisteredFolders();
        if (!unknown.isEmpty())
            refuseDamaged(QString("The registry %1 is %2 but the install directory %3 holds applications")
                              .arg(_path, file.exists() ? "empty" : "missing", _installDir));
        return;
    }
    // Read-only opening never creates the file and never changes it.
    if (sqlite3_open_v2(QFile::encodeName(_path).constData(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        refuseDamaged(QString("The registry %1 cannot be opened: %2").arg(_path, QString::fromUtf8(sqlite3_errmsg(_db))));
    // Integrity comes first, so that the later queries never run on a damaged file.
    checkIntegrity();
    const QStringList missing = missingTables();
    if (!missing.isEmpty()) {
        // A file that a first start left without its tables is still a fresh registry.
        if (holdsRows() || !unregisteredFolders().isEmpty())
            refuseDamaged(QString("The registry %1 lacks the tables %2").arg(_path, missing.join(", ")));
        return;
    }
    // Must run before the folder walks, which depend on the sets it fills.
    readRegistered();
    const QStringList unknown = unregisteredFolders();
    if (!unknown.isEmpty())
        refuseFolders(QString("The registry %1 has no rows for the application folders %2 in %3")
                          .arg(_path, listed(unknown), _installDir),
                      unknown);
    const QStringList unknownVersions = unregisteredVersionFolders();
    if (!unknownVersions.isEmpty())
        refuseFolders(QString("The registry %1 has no rows for the version folders %2 in %3")
                          .arg(_path, listed(unknownVersions), _installDir),
                      unknownVersions);
}

void YDRegistryCheck::checkIntegrity()
{
    QStringList problems;
    try {
        problems = query("PRAGMA quick_check");
    } catch (const YException& e) {
        refuseDamaged(QString("The registry %1 is damaged: %2").arg(_path, e.message()));
    }
    // Only a single "ok" row passes; an empty answer or any listed problem is damage.
    if (problems != QStringList{"ok"})
        refuseDamaged(QString("The registry %1 is damaged: %2").arg(_path, listed(problems)));
}

QStringList YDRegistryCheck::missingTables()
{
    QStringList missing;
    for (const auto& table : TABLES) {
        // LIMIT 0 makes prepare check that the table and every named column exist without reading
        // rows; a missing table or column makes prepare fail.
        const QByteArray sql = QByteArray("SELECT ") + table.columns + " FROM " + table.name + " LIMIT 0";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            missing.append(table.name);
        sqlite3_finalize(statement);
    }
    return missing;
}

bool YDRegistryCheck::holdsRows()
{
    for (const auto& table : TABLES) {
        try {
            // A missing table throws, and the catch skips it.
            if (!query(QByteArray("SELECT 1 FROM ").append(table.name).append(" LIMIT 1")).isEmpty())
                return true;
        } catch (const YException&) {
            // A missing table holds nothing.
        }
    }
    return false;
}

void YDRegistryCheck::readRegistered()
{
    try {
        // Only base URLs in APPLICATIONS go into _withRows, so version folders are later searched
        // only under applications that have rows.
        for (const QString& baseUrl : query("SELECT base_url FROM APPLICATIONS"))
            _withRows.insert(baseUrl);
        _registered = _withRows;
        // Files that a committed command still owes to move or remove (start-up finishes
        // them) are accounted for by their journal entries.
        for (const QString& baseUrl : query("SELECT base_url FROM DAEMON_JOURNAL"))
            _registered.insert(baseUrl);
        // UNION removes duplicates; journal rows with a null or empty version add no version key.
        for (const QString& version : query("SELECT a.base_url || '/' || v.version FROM APPLICATION_VERSION v"
                                            " JOIN APPLICATIONS a ON v.application_id = a.id"
                                            " UNION SELECT base_url || '/' || version FROM DAEMON_JOURNAL"
                                            " WHERE version IS NOT NULL AND version != ''"))
            _versions.insert(version);
    } catch (const YException& e) {
        refuseDamaged(QString("The registry %1 cannot be read: %2").arg(_path, e.message()));
    }
}

// The first column of every row as Latin-1, the registry's encoding; throws YException with
// SQLite's reason.
QStringList YDRegistryCheck::query(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    QStringList rows;
    int result = sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr);
    // A failed prepare skips the loop and leaves its error code in result. Otherwise stepping
    // continues until SQLITE_DONE or an error, and any result other than SQLITE_DONE throws.
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW)
            rows.append(QString::fromLatin1(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw YException(QString::fromUtf8(sqlite3_errmsg(_db)));
    return rows;
}

// A folder is an application's when its base URL is registered; a folder on the way to a
// registered base URL (apps for /apps/shop) is looked into; any other folder that holds
// something belongs to no application the registry knows.
QStringList YDRegistryCheck::unregisteredFolders(const QString& relative) const
{
    QStringList unknown;
    for (const QString& name : folders(_installDir + relative)) {
        // relative starts empty, so top-level names become "/apps". With "/apps/shop" registered,
        // "/apps" is not registered but leads to it, so the walk recurses and skips "/apps/shop".
        const QString baseUrl = relative + "/" + name;
        if (_registered.contains(baseUrl))
            continue;
        // The appended "/" keeps "/app" from counting as the way to "/apps/shop".
        const bool onTheWay = std::any_of(_registered.begin(), _registered.end(),
                                          [&](const QString& registered) { return registered.startsWith(baseUrl + "/"); });
        if (onTheWay)
            unknown += unregisteredFolders(baseUrl);
        else if (!isEmptyDir(_installDir + baseUrl))
            unknown.append(baseUrl);
    }
    return unknown;
}

QStringList YDRegistryCheck::unregisteredVersionFolders() const
{
    QStringList unknown;
    for (const QString& baseUrl : _withRows) {
        for (const QString& version : folders(_installDir + baseUrl)) {
            if (!_versions.contains(baseUrl + "/" + version))
                unknown.append(baseUrl + "/" + version);
        }
    }
    // _withRows is a QSet with no order, so sorting keeps the message stable.
    unknown.sort();
    return unknown;
}

void YDRegistryCheck::refuseDamaged(const QString& problem) const
{
    // The folder list depends on when this is called: before readRegistered it names every
    // non-empty top-level folder.
    const QStringList unknown = unregisteredFolders();
    const QString folders = unknown.isEmpty()
        ? QString()
        : QString(" and the application folders %1 in %2").arg(listed(unknown), _installDir);
    throw YException(QString("%1. The daemon does not start and has changed nothing. To recover, restore %2 from a "
                             "backup (see --backup), or move it%3 away to start with an empty registry")
                         .arg(problem, _path, folders));
}

void YDRegistryCheck::refuseFolders(const QString& problem, const QStringList& folders) const
{
    throw YException(QString("%1. The daemon does not start and has changed nothing. To recover, restore %2 from a "
                             "backup (see --backup) that has their rows, or move the folders %3 out of %4")
                         .arg(problem, _path, listed(folders), _installDir));
}
