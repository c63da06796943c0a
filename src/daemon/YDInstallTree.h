#ifndef YDINSTALLTREE_H
#define YDINSTALLTREE_H

#include <QString>
#include <QStringList>

class YDPackageHandler;

// The files of the deployed applications below one install directory:
//
//   <root>/<base URL>/<version>/   the package's data/ directory, one per version
//   <root>/<base URL>/current      a relative symbolic link to the active version
//
// Base URLs and versions are checked names (YDApplicationId), and every path is checked
// again against the root, so nothing is ever written outside it. Work in progress lives in
// hidden directories (".staging-*" inside an application's directory, ".removing-*" in the
// root) that no checked name can take; removeLeftovers() clears what an interrupted run
// left. Failures throw YDDaemonError with YD_ERROR_FILE_ERROR.
class YDInstallTree
{
public:
    // root must be an absolute path; it is created when missing.
    explicit YDInstallTree(const QString& root);

    QString root() const { return _root; }
    QString applicationDir(const QString& baseUrl) const;
    QString versionDir(const QString& baseUrl, const QString& version) const;

    // A new application must not take over files that nobody registered.
    void checkUnused(const QString& baseUrl) const;

    // Extracts the package's data/ directory into a fresh staging directory inside the
    // application's directory and returns the staging directory; the files are in its
    // sub-directory named after the version.
    QString extract(YDPackageHandler& package, const QString& baseUrl, const QString& version);
    // Moves extracted files into place as the version's directory, replacing an earlier
    // copy, and removes the staging directory.
    void install(const QString& stagingDir, const QString& baseUrl, const QString& version);
    static void discard(const QString& dir);

    // Points the application's "current" link at the version, replacing the link in one
    // step, so that the web server never sees the application without one.
    void pointCurrentAt(const QString& baseUrl, const QString& version);

    // Moves the application's directory out of the way in one step and returns where it
    // went (empty when there was none); restore() undoes that, removeMovedAside() deletes
    // it together with parent directories that became empty.
    QString moveAside(const QString& baseUrl);
    void restore(const QString& movedAside, const QString& baseUrl);
    void removeMovedAside(const QString& movedAside, const QString& baseUrl);
    // Removes the application's directory and its parents below the root while they are
    // empty; nested base URLs leave parents such as <root>/apps for /apps/shop.
    void removeEmptyDirectories(const QString& baseUrl);

    void removeLeftovers(const QStringList& baseUrls);

private:
    // A directory below the root whose existing parts are no symbolic links.
    QString checkedPath(const QString& relativePath) const;
    QString stagingDir(const QString& appDir) const;
    static void renameOrThrow(const QString& from, const QString& to);

    QString _root;
};

#endif
