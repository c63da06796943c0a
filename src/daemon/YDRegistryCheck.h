#ifndef YDREGISTRYCHECK_H
#define YDREGISTRYCHECK_H

#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;

// Checks the registry before the daemon starts on it, and changes nothing while it does:
// the file opens read-only. A daemon that started on a damaged registry would set the
// applications' links and leftovers from it, and remove files of applications that it
// cannot read. The registry is sound when
//   - SQLite's quick check finds nothing wrong,
//   - it holds the tables the daemon works with (a file without tables or rows is a fresh
//     one, unless the install directory holds applications),
//   - every application folder in the install directory, and every version folder in it,
//     has its rows (or an owed removal in the journal).
// A missing or empty file is a fresh registry when the install directory holds no
// applications.
class YDRegistryCheck
{
public:
    // Throws YException with what is wrong and how to recover.
    static void requireSound(const QString& registryPath, const QString& installDir);

private:
    YDRegistryCheck(const QString& registryPath, const QString& installDir);
    ~YDRegistryCheck();

    void check();
    void checkIntegrity();
    // The tables that are missing, or that lack columns.
    QStringList missingTables();
    bool holdsRows();
    void readRegistered();
    QStringList query(const char* sql);
    // Application folders below the relative path that belong to no registered base URL.
    QStringList unregisteredFolders(const QString& relative = QString()) const;
    QStringList unregisteredVersionFolders() const;

    [[noreturn]] void refuseDamaged(const QString& problem) const;
    [[noreturn]] void refuseFolders(const QString& problem, const QStringList& folders) const;

    QString _path;
    QString _installDir;
    sqlite3* _db = nullptr;
    QSet<QString> _withRows;
    // Base URLs with rows, or with a removal owed.
    QSet<QString> _registered;
    // "<base URL>/<version>" with rows.
    QSet<QString> _versions;
};

#endif
