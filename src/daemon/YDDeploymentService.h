#ifndef YDDEPLOYMENTSERVICE_H
#define YDDEPLOYMENTSERVICE_H

#include "YDApplication.h"
#include "YDDeployment.h"
#include "YDClientIdentity.h"
#include "YDPackageParameters.h"
#include "YDPackageScripts.h"
#include "YDRegistry.h"
#include "YDStageQuota.h"

#include "YDBaseUrlLocks.h"
#include "YDProductsCache.h"

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class YDInstallTree;
class YDPackageHandler;
class YDZipExtractor;

// What the daemon does for each command, on the registry and the install tree together.
// A product id is a base URL (/shop); an application id names one version (/shop@1.2).
// Every failure throws YDDaemonError; a failed command leaves registry and files as they
// were. Safe to call from many threads: reads see one snapshot of the registry and never
// wait; changes of one application (or of nesting base URLs) wait for each other; changes
// of different applications run at the same time. A change that is not committed by its
// deadline, whether it waited or worked (the extraction of a stage stops at it), throws
// YD_ERROR_TIMEOUT and changes nothing; file changes that a commit owes are done after it
// whatever the time. Each thread works on a registry connection of its own.
//
// A crash at any point leaves the state before the command or the state after it, once
// recover() has run: files are prepared where no application sees them, the registry
// commits the decision together with a journal entry of the file changes it still owes,
// and those changes are renames that recover() repeats until they are done. The "current"
// links follow the registry.
class YDDeploymentService : public YDDeployment
{
public:
    // The status numbers of a version, as scripts know them.
    enum VersionStatus { STATUS_STAGED = 0, STATUS_ACTIVE = 1, STATUS_INACTIVE = 2 };

    typedef YDBaseUrlLocks::Clock Clock;

    // The registry is the connection of the constructing thread; other threads open their
    // own on its file.
    YDDeploymentService(YDRegistry& registry, YDInstallTree& tree);
    ~YDDeploymentService() override;

    // The most a stage may unpack; the defaults until set.
    void setStageQuota(const YDStageQuota& quota) { _stageQuota = quota; }
    // Inactive versions beyond the newest few of an application are removed whenever a
    // command changes it (YDVersionRetention); 0 keeps every version.
    void setKeepVersions(int keep) { _keepVersions = keep; }
    // Runs the packages' scripts (their user and time limit are set here); its runs keep
    // their records beside the registry.
    YDPackageScripts& packageScripts() { return _scripts; }

    // {"<base URL>":<product>,...} as UTF-8; kept from one call to the next until the daemon
    // commits a change (it owns its registry: rows that another process writes while it
    // runs are not seen until then).
    QByteArray productsJson() override;
    QString productJson(const QString& productId) override;

    // Extracts the package's data/ as a new staged version of the application at the base
    // URL that yarlParams names under "baseUrl"; answers the version's JSON form. The
    // package file is opened with the sender's rights (YDPackageOpener) and read from that
    // one open file. The package's scripts/ are kept with the version, and its stage script runs in the
    // version's folder before the version is recorded; when it fails, nothing is staged.
    QString stage(const QString& packagePath, YDPackageParameters yarlParams,
                  const YDPackageParameters& userParams, Clock::time_point deadline,
                  const YDClientIdentity& sender = YDClientIdentity::ofThisProcess()) override;
    // An application id activates that version, a product id its newest staged version;
    // the active one so far becomes inactive. Before the switch, with runOnce the
    // version's run-once script runs unless it has succeeded before, then its activate
    // script; a failing script switches nothing.
    void activate(const QString& id, Clock::time_point deadline, bool runOnce = false) override;
    // Re-activates the version that was active before the current one, after running its
    // activate script. Repeated rollbacks walk further back through the activations.
    void rollback(const QString& productId, Clock::time_point deadline) override;
    void remove(const QString& productId, Clock::time_point deadline) override;
    // This daemon as the one node of its fleet, named after the host.
    QByteArray nodesJson() override;
    // Refuses a stage whose package path is not absolute or whose yarlParams name no base
    // URL; answers the base URL, normalised also in yarlParams.
    static QString checkStageRequest(const QString& packagePath, YDPackageParameters& yarlParams);
    // Runs the version's run-once script here unless it has succeeded here before; a
    // fleet calls it on one node only, inside the change that records it as done.
    void runOnce(const QString& applicationId, Clock::time_point deadline);
    // Removes one version that is not active, its rows, its scripts and its files.
    void removeVersion(const QString& baseUrl, const QString& version, Clock::time_point deadline);

    // Every application with its versions as this daemon has them.
    QList<YDApplication> applications() { return registry().applications(); }

    // At start-up, before any command: finishes the file changes of committed commands,
    // clears what interrupted ones left and sets every "current" link from the registry.
    void recover();

private:
    YDRegistry& registry();
    void hookCommits(YDRegistry& registry);
    void inspect(YDZipExtractor& archive, const QString& packagePath, QString* name, QString* version);
    void finish(const YDRegistry::JournalEntry& entry);
    static QString productBaseUrl(const QString& productId);
    YDApplication requireApplication(const QString& productId);
    void checkBaseUrlIsFree(const QString& baseUrl);
    void checkPackage(YDPackageHandler& package, const QString& packagePath, QString* name,
                      QString* version);
    // Makes target the active version and the active one so far inactive, points the
    // current link at it and commits the transaction that the caller's own changes are in.
    void switchTo(const YDApplication& application, YDApplicationVersion& target,
                  YDRegistry::Transaction& transaction, Clock::time_point deadline);
    // Inside the change of the application: removes the versions that are not kept, their
    // files by journal entries that the caller finishes after the commit.
    QList<YDRegistry::JournalEntry> retire(const QString& baseUrl);
    // Puts the staged files in place under a journal entry that takes them back out, and
    // runs the stage script in them; answers the entry, which the caller's commit removes.
    // A failure takes the files back out before it throws.
    YDRegistry::JournalEntry tryStageScript(const YDRegistry::JournalEntry& install, const YDPackageScripts::Files& scripts,
                                            const YDPackageScripts::Version& version, Clock::time_point deadline);
    // Before target becomes the active version: its run-once script when runOnce asks
    // for it and it has not succeeded yet, then its activate script when switching.
    void runActivationScripts(const YDApplication& application, const YDApplicationVersion& target, bool runOnce,
                              bool switching, Clock::time_point deadline);
    YDPackageScripts::Version scriptVersion(const YDApplication& application, const QString& version,
                                            const YDPackageParameters& userParams) const;
    // The error of a failed extraction of the package's data/.
    [[noreturn]] void refuseExtraction(const YDZipExtractor& archive, const QString& packagePath);

    YDRegistry& _registry;
    const std::thread::id _mainThread;
    std::mutex _registriesMutex;
    std::map<std::thread::id, std::unique_ptr<YDRegistry>> _threadRegistries;
    YDInstallTree& _tree;
    YDStageQuota _stageQuota;
    int _keepVersions = 0;
    YDBaseUrlLocks _locks;
    YDProductsCache _productsCache;
    YDPackageScripts _scripts;
};

#endif
