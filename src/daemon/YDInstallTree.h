#ifndef YDINSTALLTREE_H
#define YDINSTALLTREE_H

#include <QString>
#include <QStringList>

class YDZipExtractor;

// The files of the deployed applications below one install directory:
//
//   <root>/<base URL>/<version>/   the package's data/ directory, one per version
//   <root>/<base URL>/current      a relative symbolic link to the active version
//
// Base URLs and versions are checked names (YDApplicationId), and every path is checked
// again against the root, so nothing is ever written outside it. Work in progress lives in
// hidden directories of the root (".staging-*", ".removing-*") that no checked name can
// take, so an interrupted run never leaves anything inside an application's directory;
// removeLeftovers() clears them. Every change that a crash may interrupt can be repeated
// until it is done (install, erase, pointCurrentAt). Failures throw YDDaemonError with
// YD_ERROR_FILE_ERROR.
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
    void checkVersionFiles(const QString& baseUrl, const QString& version) const;

    // Extracts the package's data/ directory into a fresh staging directory of the root
    // and returns the staging directory's name; the files are in its sub-directory named
    // after the version. When the archive fails (its failure() says why), the staging
    // directory is removed again and the name is empty.
    QString extract(YDZipExtractor& archive, const QString& version);
    // Moves the extracted files into place as the version's directory, replacing an
    // earlier copy, and removes the staging directory. Repeating it after an interruption
    // finishes it.
    void install(const QString& staging, const QString& baseUrl, const QString& version);
    void discardStaging(const QString& staging);
    // Where extract() put the files of the version, until they are installed.
    QString stagedFiles(const QString& staging, const QString& version) const;
    // For a command that decides only after the files are in place (a stage script runs
    // in them): moves them into place as install() does, but keeps an earlier copy in
    // the staging directory, so that undoInstall() can put it back. After tryInstall(),
    // either install() or undoInstall() follows. Each can be repeated after an
    // interruption until it is done.
    void tryInstall(const QString& staging, const QString& baseUrl, const QString& version);
    void undoInstall(const QString& staging, const QString& baseUrl, const QString& version);
    static void discard(const QString& dir);

    // Points the application's "current" link at the version, replacing the link in one
    // step, so that the web server never sees the application without one.
    void pointCurrentAt(const QString& baseUrl, const QString& version);
    void removeCurrentLink(const QString& baseUrl);

    // Deletes the application's directory, moved out of the way in one step first, and
    // its parents below the root while they are empty; nested base URLs leave parents
    // such as <root>/apps for /apps/shop.
    void erase(const QString& baseUrl);
    // Deletes one version's directory, moved out of the way in one step first.
    void eraseVersion(const QString& baseUrl, const QString& version);

    // Clears what an interrupted run left: staging and removal directories, half-made
    // links of the applications at baseUrls.
    void removeLeftovers(const QStringList& baseUrls);

private:
    // A directory below the root whose existing parts are no symbolic links.
    QString checkedPath(const QString& relativePath) const;
    QString stagingPath(const QString& staging) const;
    QString newWorkDir(const char* prefix) const;
    void moveIntoPlace(const QString& staging, const QString& baseUrl, const QString& version);
    void removeEmptyDirectories(const QString& baseUrl);
    static void renameOrThrow(const QString& from, const QString& to);

    QString _root;
};

#endif
