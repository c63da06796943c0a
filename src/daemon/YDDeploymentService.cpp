/*
 * Carries out the daemon's commands on one machine, against a registry and an install tree:
 * staging a package, activating a version, rolling back, removing a product or a version, and
 * answering reads. Each change takes the lock of its base URL and writes its registry rows
 * together with a journal entry naming what the files still owe. It commits only before its
 * deadline, and then finish() applies that entry to the tree and deletes it. recover() runs again
 * the entries that a crash left behind and sets each current link from the registry. The
 * constructing thread uses the registry it was given; every other thread opens its own registry on
 * the same path, hooked so that each commit voids the kept products answer.
 */
#include "YDDeploymentService.h"

#include "YDCrashPoint.h"
#include "YDApplicationId.h"
#include "YDBaseUrlLocks.h"
#include "YDDaemonError.h"
#include "YDInstallTree.h"
#include "YDLog.h"
#include "YDLogText.h"
#include "YDPackageHandler.h"
#include "YDNodesJson.h"
#include "YDPackageOpener.h"
#include "YDRegistry.h"
#include "YDVersionRetention.h"
#include "YDWireContract.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

// Journal action that moves an extracted staging directory into place as the files of a version
// (see finish()).
const char* const INSTALL = "install";
// Journal action that erases every file of an application's base URL.
const char* const ERASE = "erase";
// Journal action that erases the files of one version; both remove() of a single version and
// retirement write it.
const char* const ERASE_VERSION = "erase-version";
// Takes the files of a version whose stage script ran back out (tryStageScript).
const char* const UNDO_INSTALL = "undo-install";

// Turns a bad request into an invalid-parameter error; being noreturn, callers need no value after
// the call.
[[noreturn]] void refuse(const QString& text)
{
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, text);
}

// A package that cannot be read or named is a file error, and the message carries the path so the
// client sees which one.
[[noreturn]] void badPackage(const QString& packagePath, const QString& reason)
{
    throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Bad package %1: %2").arg(packagePath, reason));
}

// Thrown only from commitInTime before commit() is reached, which is what lets its text promise
// that nothing changed.
[[noreturn]] void timedOut()
{
    throw YDDaemonError(YD_ERROR_TIMEOUT, "The command did not finish in time and changed nothing; try again");
}

// A change is committed before its deadline or not at all, so that a client that is told
// of a time-out can rely on nothing having changed. What a committed change still owes
// to the files is done after the commit, whatever the time.
void commitInTime(YDRegistry::Transaction& transaction, YDDeploymentService::Clock::time_point deadline)
{
    // A deadline passed by even one clock tick refuses the commit, and the exception leaves the
    // transaction uncommitted.
    if (YDDeploymentService::Clock::now() > deadline)
        timedOut();
    transaction.commit();
}

// Answers a copy of the first version, in the order getApplicationVersions() lists them, that the
// predicate accepts; nullopt when none does.
template <typename Predicate>
std::optional<YDApplicationVersion> findVersion(const YDApplication& application, Predicate matches)
{
    for (const YDApplicationVersion& version : application.getApplicationVersions()) {
        if (matches(version))
            return version;
    }
    return std::nullopt;
}

// Exact string comparison, so "1.0" and "1.0.0" are two different versions.
std::optional<YDApplicationVersion> versionNamed(const YDApplication& application, const QString& name)
{
    return findVersion(application, [&](const YDApplicationVersion& v) { return v.getVersion() == name; });
}

// If more than one version were marked active, the first listed would be answered.
std::optional<YDApplicationVersion> activeVersion(const YDApplication& application)
{
    return findVersion(application, [](const YDApplicationVersion& v) {
        return v.getStatus() == YDDeploymentService::STATUS_ACTIVE;
    });
}

// Matches on the registry id, which is what activations and retention refer to.
std::optional<YDApplicationVersion> versionWithId(const YDApplication& application, int id)
{
    return findVersion(application, [=](const YDApplicationVersion& v) { return v.getId() == id; });
}

// The most recently staged version; of two staged within the same second, the one stored
// last.
YDApplicationVersion newestStaged(const YDApplication& application)
{
    // Collects the staged versions and refuses when there are none. Ordering by the pair
    // (lastUpdated, id) breaks ties by id: two versions staged at time 100 with ids 7 and 9
    // compare as (100,7) < (100,9), so id 9 wins. Ids differ, so the pairs never tie.
    QList<YDApplicationVersion> staged;
    for (const YDApplicationVersion& version : application.getApplicationVersions()) {
        if (version.getStatus() == YDDeploymentService::STATUS_STAGED)
            staged.append(version);
    }
    if (staged.isEmpty())
        refuse(QString("No staged version of %1 to activate").arg(application.getBaseUrl()));
    return *std::max_element(staged.begin(), staged.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.getLastUpdated(), a.getId()) < std::make_pair(b.getLastUpdated(), b.getId());
    });
}

} // namespace

// The thread that builds the service is taken as the one allowed to use the given registry
// directly; the scripts runner gets the tree root and the directory that holds the registry file.
YDDeploymentService::YDDeploymentService(YDRegistry& registry, YDInstallTree& tree)
    : _registry(registry), _mainThread(std::this_thread::get_id()), _tree(tree),
      _scripts(tree.root(), QFileInfo(registry.path()).path())
{
    hookCommits(_registry);
}

YDDeploymentService::~YDDeploymentService()
{
    // The hook captures this, so it is taken off the registry that was passed in, before the cache
    // it calls into is destroyed.
    _registry.setCommitHook(nullptr);
}

// Every commit voids the kept getProducts answer in the same critical section.
void YDDeploymentService::hookCommits(YDRegistry& registry)
{
    // The registry hands its commit step to the cache, which runs it and voids the kept answer
    // under one lock, so no reader can store an answer across the change.
    registry.setCommitHook([this](const std::function<void()>& commit) { _productsCache.commitChange(commit); });
}

YDRegistry& YDDeploymentService::registry()
{
    // Registries are kept per thread: the constructing thread uses the shared one, and any other
    // thread opens its own on the same path the first time it asks, under the mutex. Each entry
    // lives as long as the service. The reference stays valid after the lock is released because
    // the registry itself is held by a unique_ptr, which a rehash of the map does not move.
    const std::thread::id thread = std::this_thread::get_id();
    if (thread == _mainThread)
        return _registry;
    const std::lock_guard<std::mutex> lock(_registriesMutex);
    std::unique_ptr<YDRegistry>& own = _threadRegistries[thread];
    if (!own) {
        auto opened = std::make_unique<YDRegistry>();
        opened->open(_registry.path());
        hookCommits(*opened);
        own = std::move(opened);
    }
    return *own;
}

// Reads the package's descriptor from the open file; inspections run in parallel.
void YDDeploymentService::inspect(YDZipExtractor& archive, const QString& packagePath, QString* name, QString* version)
{
    // The second argument is empty because the descriptor is read through checkFrom from the
    // archive that is already open, not from a path.
    YDPackageHandler package(packagePath, QString());
    package.checkFrom(archive);
    checkPackage(package, packagePath, name, version);
}

// The ticket is taken before the registry is read, so that a change committed meanwhile
// keeps the answer from being kept.
QByteArray YDDeploymentService::productsJson()
{
    // A ticket that carries an answer is a hit; otherwise it records the state of the cache, and
    // store() keeps the answer only if no commit voided it since the lookup.
    const YDProductsCache::Ticket ticket = _productsCache.lookup();
    if (!ticket.answer.isNull())
        return ticket.answer;
    const QByteArray answer = registry().productsJson();
    _productsCache.store(ticket, answer);
    return answer;
}

QString YDDeploymentService::productJson(const QString& productId)
{
    // A product id naming a version, or a base URL with no application, is refused through
    // requireApplication.
    return requireApplication(productId).toJson();
}

QByteArray YDDeploymentService::nodesJson()
{
    // A one-node answer for this host, always live, with one entry per stored version. Sorting by
    // application id makes the order independent of registry order.
    YDNodesJson::Node node;
    node.name = QSysInfo::machineHostName();
    node.live = true;
    for (const YDApplication& application : registry().applications()) {
        for (const YDApplicationVersion& version : application.getApplicationVersions()) {
            node.versions.append({YDApplicationId::format(application.getBaseUrl(), version.getVersion()), QByteArray(),
                                  YDNodesJson::stateOfStatus(version.getStatus()), QString()});
        }
    }
    std::sort(node.versions.begin(), node.versions.end(),
              [](const auto& a, const auto& b) { return a.applicationId < b.applicationId; });
    return YDNodesJson::write({node});
}

QString YDDeploymentService::productBaseUrl(const QString& productId)
{
    // An id with '@' is refused, since this command takes a product id rather than a version id.
    if (productId.contains('@'))
        refuse(QString("%1 names a version; this command takes a product id such as /shop").arg(productId));
    return YDApplicationId::normalizeBaseUrl(productId);
}

YDApplication YDDeploymentService::requireApplication(const QString& productId)
{
    const QString baseUrl = productBaseUrl(productId);
    YDApplication application = registry().application(baseUrl);
    // A persistency id of -1 is how the registry answers for a base URL with no stored
    // application.
    if (application.getPersistencyId() == -1)
        refuse(QString("Unknown application %1").arg(baseUrl));
    return application;
}

void YDDeploymentService::checkBaseUrlIsFree(const QString& baseUrl)
{
    // Compared against every registered base URL, not only equal ones, since one URL nested in
    // another would put one application's directory inside the other's.
    for (const QString& taken : registry().baseUrls()) {
        if (YDApplicationId::overlap(baseUrl, taken))
            refuse(QString("Base URL %1 overlaps the application at %2: their directories would nest")
                       .arg(baseUrl, taken));
    }
}

void YDDeploymentService::checkPackage(YDPackageHandler& package, const QString& packagePath, QString* name,
                                       QString* version)
{
    // An empty error string is given a readable reason, so the client never gets "Bad package
    // <path>: " with nothing after it.
    if (!package.isOk()) {
        const QString reason = package.errorString();
        badPackage(packagePath, reason.isEmpty() ? "it holds no readable package_descriptor.xml" : reason);
    }
    // Descriptors are often indented: the blanks around a name are not part of it.
    *name = package.getApplicationName().trimmed();
    if (name->isEmpty())
        badPackage(packagePath, "its descriptor names no application");
    // A version the id rules reject is reported as a bad package, with the path, rather than as a
    // bad parameter.
    try {
        *version = YDApplicationId::checkVersion(package.getApplicationVersion().trimmed());
    } catch (const YDDaemonError& e) {
        badPackage(packagePath, e.errorString());
    }
}

QString YDDeploymentService::checkStageRequest(const QString& packagePath, YDPackageParameters& yarlParams)
{
    // Only absolute paths are taken, since the daemon's working directory is not the client's.
    if (!QDir::isAbsolutePath(packagePath))
        refuse(QString("Package path %1 is refused: it must be absolute").arg(packagePath));
    const QString name = QLatin1String(YDWireContract::YARL_PARAM_BASE_URL);
    // The base URL is required. Its normalized form is written back into yarlParams, so the
    // version that is stored carries the same URL that the locks and the registry use.
    if (yarlParams.getValue(name).isEmpty())
        refuse(QString("Missing base URL: %1 must name it as \"%2\"")
                   .arg(QLatin1String(YDWireContract::YARL_PARAMS), name));
    const QString baseUrl = YDApplicationId::normalizeBaseUrl(yarlParams.getValue(name));
    yarlParams.addParam(name, baseUrl);
    return baseUrl;
}

QString YDDeploymentService::stage(const QString& packagePath, YDPackageParameters yarlParams,
                                   const YDPackageParameters& userParams, Clock::time_point deadline,
                                   const YDClientIdentity& sender)
{
    // Checks the request, opens the package with the sender's rights before the deadline, and
    // reads it through one archive.
    const QString baseUrl = checkStageRequest(packagePath, yarlParams);
    const YDFileDescriptor package = YDPackageOpener::open(packagePath, sender, deadline);
    // One open archive for all that is read of the package, so that the package inspected
    // is the one whose scripts are kept and whose data is measured and extracted. The
    // extraction stops at the deadline and at the quota's bounds.
    YDZipExtractor archive(packagePath, package.get());
    archive.keepArchiveOpen();
    archive.setDeadline(deadline);
    QString name;
    QString version;
    inspect(archive, packagePath, &name, &version);

    // The lock is taken only after the package has been read, so a slow package does not keep
    // other commands on the same base URL waiting.
    const YDBaseUrlLocks::Guard guard = _locks.lock(baseUrl, deadline);
    YDApplication application = registry().application(baseUrl);
    const bool isNew = application.getPersistencyId() == -1;
    if (isNew) {
        checkBaseUrlIsFree(baseUrl);
        // A new application must also find no files of its own left in the tree from earlier.
        _tree.checkUnused(baseUrl);
    } else if (application.getName() != name) {
        refuse(QString("Base URL %1 belongs to the application %2, not to %3").arg(baseUrl, application.getName(), name));
    }
    // Staging a version again under the name of a version that is not active is allowed; the
    // record stored below takes its place.
    const std::optional<YDApplicationVersion> earlier = versionNamed(application, version);
    if (earlier && earlier->getStatus() == STATUS_ACTIVE)
        refuse(QString("Version %1 of %2 is active; activate another version before staging it again")
                   .arg(version, baseUrl));

    // The scripts are read and checked, and the quota measured, before anything is extracted, so a
    // refusal here leaves nothing behind in the tree.
    const YDPackageScripts::Files scripts = YDPackageScripts::read(archive, packagePath);
    _scripts.checkRunnable(scripts);
    _stageQuota.check(archive, packagePath, _tree.root());
    YDCrashPoint::reached();
    YDRegistry::JournalEntry install;
    install.action = INSTALL;
    install.baseUrl = baseUrl;
    install.version = version;
    // An empty staging path means the extraction failed; refuseExtraction always throws,
    // explaining why.
    install.staging = _tree.extract(archive, version);
    if (install.staging.isEmpty())
        refuseExtraction(archive, packagePath);
    YDCrashPoint::reached();
    QList<YDRegistry::JournalEntry> retired;
    std::optional<YDRegistry::JournalEntry> trial;
    YDApplicationVersion record; // as committed: the answer is made from it
    // From here on the staging directory exists. On failure a committed trial entry is finished,
    // which undoes the trial install; without one, the staging directory is simply discarded.
    try {
        // Packages with hooks hand their staged files over to the scripts runner before any script
        // runs.
        if (YDPackageScripts::hasHooks(scripts))
            _scripts.handOver(_tree.stagedFiles(install.staging, version));
        // A new application has no stored record yet, so the script sees a fresh YDApplication,
        // which has no active version.
        if (!YDPackageScripts::hookFile(scripts, YDPackageScripts::STAGE).isEmpty())
            trial = tryStageScript(install, scripts,
                                   scriptVersion(isNew ? YDApplication(name, baseUrl) : application, version, userParams),
                                   deadline);
        YDRegistry::Transaction transaction(registry(), deadline);
        if (isNew) {
            // Again inside the change: another base URL may have been staged meanwhile.
            checkBaseUrlIsFree(baseUrl);
            application = YDApplication(name, baseUrl);
            registry().addApplication(application);
        }
        record.setVersion(version);
        record.setApplicationId(application.getPersistencyId());
        record.setStatus(STATUS_STAGED);
        record.setName(name);
        record.setBaseUrl(baseUrl);
        record.setInstalledPath(_tree.versionDir(baseUrl, version));
        record.setUserParams(userParams);
        record.setYdParams(yarlParams);
        registry().storeVersion(record);
        registry().storeScripts(record.getId(), scripts);
        // A version staged again loses its run-once mark, so its run-once script runs again on the
        // next activation that asks for it.
        registry().forgetRunOnce(record.getId());
        // The trial entry is swapped for the install entry in the same commit, so the journal owes
        // either the undo or the install, never both.
        if (trial)
            registry().removeJournalEntry(trial->id);
        registry().addJournalEntry(install);
        // Retirement is written into the same transaction, so the new version and the removal of
        // old ones are committed together.
        retired = retire(baseUrl);
        YDCrashPoint::reached();
        commitInTime(transaction, deadline);
    } catch (const YDDaemonError&) {
        if (trial)
            finish(*trial);
        else
            _tree.discardStaging(install.staging);
        throw;
    }
    // After the commit nothing is refused any more: the install and each retired version's erasure
    // are carried out whatever the time.
    finish(install);
    for (const YDRegistry::JournalEntry& entry : retired)
        finish(entry);
    yDebugNotice(YD_LOG) << "Staged" << YDApplicationId::format(baseUrl, version) << "from" << YDLogText::escaped(packagePath) << endl;
    return record.toJson();
}

YDRegistry::JournalEntry YDDeploymentService::tryStageScript(const YDRegistry::JournalEntry& install,
                                                             const YDPackageScripts::Files& scripts,
                                                             const YDPackageScripts::Version& version,
                                                             Clock::time_point deadline)
{
    // The undo entry is committed before the trial install and the stage script run, so a crash in
    // between leaves an entry that recover() uses to take the files back out. On failure the undo
    // is finished here and the error passes on; on success the caller replaces the entry in its
    // own commit.
    YDRegistry::JournalEntry trial = install;
    trial.action = UNDO_INSTALL;
    {
        YDRegistry::Transaction transaction(registry(), deadline);
        registry().addJournalEntry(trial);
        commitInTime(transaction, deadline);
    }
    try {
        _tree.tryInstall(install.staging, install.baseUrl, install.version);
        _scripts.run(YDPackageScripts::STAGE, scripts, version, deadline);
    } catch (const YDDaemonError&) {
        finish(trial);
        throw;
    }
    return trial;
}

YDPackageScripts::Version YDDeploymentService::scriptVersion(const YDApplication& application, const QString& version,
                                                             const YDPackageParameters& userParams) const
{
    // The script is told the version that is active now, or an empty name when there is none.
    const std::optional<YDApplicationVersion> active = activeVersion(application);
    return {application.getBaseUrl(), version, _tree.versionDir(application.getBaseUrl(), version),
            active ? active->getVersion() : QString(), userParams};
}

void YDDeploymentService::runActivationScripts(const YDApplication& application, const YDApplicationVersion& target,
                                               bool runOnce, bool switching, Clock::time_point deadline)
{
    // A version without scripts needs no version files checked and nothing run. The run-once
    // script runs only when asked for and not yet done, and it is marked done only when the run
    // reports success. The activate script runs only when the active version changes.
    const YDPackageScripts::Files scripts = registry().scripts(target.getId());
    if (scripts.isEmpty())
        return;
    _tree.checkVersionFiles(application.getBaseUrl(), target.getVersion());
    const YDPackageScripts::Version version = scriptVersion(application, target.getVersion(), target.getUserParams());
    if (runOnce && !registry().runOnceDone(target.getId())
        && _scripts.run(YDPackageScripts::RUN_ONCE, scripts, version, deadline)) {
        // Done once it succeeded, whatever happens to the activation.
        registry().markRunOnceDone(target.getId());
        YDCrashPoint::reached();
    }
    if (switching)
        _scripts.run(YDPackageScripts::ACTIVATE, scripts, version, deadline);
}

void YDDeploymentService::activate(const QString& id, Clock::time_point deadline, bool runOnce)
{
    // An id with a version names that version; a bare product id takes the newest staged one.
    const YDApplicationId applicationId = YDApplicationId::parse(id);
    const YDBaseUrlLocks::Guard guard = _locks.lock(applicationId.baseUrl(), deadline);
    YDApplication application = requireApplication(applicationId.baseUrl());
    std::optional<YDApplicationVersion> target = applicationId.hasVersion()
        ? versionNamed(application, applicationId.version())
        : newestStaged(application);
    if (!target)
        refuse(QString("Unknown application %1").arg(id));
    // Scripts run before the transaction. When the target is already active, switching is false,
    // so at most the run-once script runs and the registry is left unchanged.
    runActivationScripts(application, *target, runOnce, target->getStatus() != STATUS_ACTIVE, deadline);
    // The activation is recorded in the same transaction as the switch, so rollback() sees it only
    // if the switch was committed.
    if (target->getStatus() != STATUS_ACTIVE) {
        YDRegistry::Transaction transaction(registry(), deadline);
        registry().recordActivation(*target);
        switchTo(application, *target, transaction, deadline);
    }
    // Also when nothing changed: the link is set again in case someone removed it.
    _tree.pointCurrentAt(target->getBaseUrl(), target->getVersion());
    yDebugNotice(YD_LOG) << "Activated" << YDApplicationId::format(target->getBaseUrl(), target->getVersion()) << endl;
}

void YDDeploymentService::rollback(const QString& productId, Clock::time_point deadline)
{
    // Walks the activations, newest first, skipping those of the active version and of versions
    // that are gone. If they are active 3 (id 5), active 3 (id 4) and active 2 (id 3), version 2
    // is chosen, and activations after id 3, that is 5 and 4, are forgotten. Refuses when no such
    // activation exists.
    const YDBaseUrlLocks::Guard guard = _locks.lock(productBaseUrl(productId), deadline);
    YDApplication application = requireApplication(productId);
    const std::optional<YDApplicationVersion> active = activeVersion(application);
    if (!active)
        refuse(QString("No version of %1 is active, so there is nothing to roll back").arg(application.getBaseUrl()));
    // The newest activations are those of the active version; the one before them wins.
    for (const YDRegistry::Activation& activation : registry().activations(application.getPersistencyId())) {
        std::optional<YDApplicationVersion> target = versionWithId(application, activation.versionId);
        if (!target || target->getId() == active->getId())
            continue;
        runActivationScripts(application, *target, false, true, deadline);
        YDRegistry::Transaction transaction(registry(), deadline);
        registry().forgetActivationsAfter(application.getPersistencyId(), activation.id);
        switchTo(application, *target, transaction, deadline);
        _tree.pointCurrentAt(application.getBaseUrl(), target->getVersion());
        yDebugNotice(YD_LOG) << "Rolled" << application.getBaseUrl() << "back to" << target->getVersion() << endl;
        return;
    }
    refuse(QString("No earlier active version of %1 to roll back to").arg(application.getBaseUrl()));
}

// The registry decides; the link follows after the commit, and a restart sets it again
// from the registry when a crash came in between.
void YDDeploymentService::switchTo(const YDApplication& application, YDApplicationVersion& target,
                                   YDRegistry::Transaction& transaction, Clock::time_point deadline)
{
    // The target is changed in place to active, so the caller's copy matches what was committed.
    // The versions retired with the switch are erased only after the commit.
    _tree.checkVersionFiles(application.getBaseUrl(), target.getVersion());
    const std::optional<YDApplicationVersion> previous = activeVersion(application);
    if (previous) {
        YDApplicationVersion deactivated = *previous;
        deactivated.setStatus(STATUS_INACTIVE);
        registry().updateVersion(deactivated);
    }
    target.setStatus(STATUS_ACTIVE);
    registry().updateVersion(target);
    const QList<YDRegistry::JournalEntry> retired = retire(application.getBaseUrl());
    YDCrashPoint::reached();
    commitInTime(transaction, deadline);
    YDCrashPoint::reached();
    for (const YDRegistry::JournalEntry& entry : retired)
        finish(entry);
}

QList<YDRegistry::JournalEntry> YDDeploymentService::retire(const QString& baseUrl)
{
    // Runs inside the caller's transaction. The rollback target is the version of the first
    // activation that does not belong to the active version, or -1 when there is none, and
    // retention is told to keep it so rollback() still finds it. The entries returned are carried
    // out by the caller after the commit.
    QList<YDRegistry::JournalEntry> entries;
    const YDApplication application = registry().application(baseUrl);
    const std::optional<YDApplicationVersion> active = activeVersion(application);
    int rollbackTarget = -1;
    for (const YDRegistry::Activation& activation : registry().activations(application.getPersistencyId())) {
        if (!active || activation.versionId != active->getId()) {
            rollbackTarget = activation.versionId;
            break;
        }
    }
    QList<YDVersionRetention::Version> versions;
    for (const YDApplicationVersion& version : application.getApplicationVersions())
        versions.append({version.getId(), version.getStatus(), qint64(version.getLastUpdated())});
    for (const int id : YDVersionRetention::toRemove(versions, rollbackTarget, _keepVersions)) {
        // Retention answers ids from the list built just above, so each one names a version of
        // this application.
        const YDApplicationVersion version = *versionWithId(application, id);
        registry().removeVersion(version);
        YDRegistry::JournalEntry entry;
        entry.action = ERASE_VERSION;
        entry.baseUrl = baseUrl;
        entry.version = version.getVersion();
        registry().addJournalEntry(entry);
        entries.append(entry);
        yDebugNotice(YD_LOG) << "Retiring" << YDApplicationId::format(baseUrl, version.getVersion()) << endl;
    }
    return entries;
}

void YDDeploymentService::remove(const QString& productId, Clock::time_point deadline)
{
    const YDBaseUrlLocks::Guard guard = _locks.lock(productBaseUrl(productId), deadline);
    const YDApplication application = requireApplication(productId);
    YDRegistry::JournalEntry erase;
    erase.action = ERASE;
    erase.baseUrl = application.getBaseUrl();
    {
        YDRegistry::Transaction transaction(registry(), deadline);
        registry().removeApplication(application);
        registry().addJournalEntry(erase);
        YDCrashPoint::reached();
        commitInTime(transaction, deadline);
    }
    finish(erase);
    yDebugNotice(YD_LOG) << "Removed" << erase.baseUrl << endl;
}

// Runs only the run-once script of the named version, without switching to it, under the lock of
// its base URL.
void YDDeploymentService::runOnce(const QString& applicationId, Clock::time_point deadline)
{
    const YDApplicationId id = YDApplicationId::parse(applicationId);
    const YDBaseUrlLocks::Guard guard = _locks.lock(id.baseUrl(), deadline);
    const YDApplication application = requireApplication(id.baseUrl());
    const std::optional<YDApplicationVersion> target = versionNamed(application, id.version());
    if (!target)
        refuse(QString("Unknown application %1").arg(applicationId));
    runActivationScripts(application, *target, true, false, deadline);
}

void YDDeploymentService::removeVersion(const QString& baseUrl, const QString& version, Clock::time_point deadline)
{
    const YDBaseUrlLocks::Guard guard = _locks.lock(baseUrl, deadline);
    const YDApplication application = requireApplication(baseUrl);
    const std::optional<YDApplicationVersion> target = versionNamed(application, version);
    if (!target)
        refuse(QString("Unknown application %1").arg(YDApplicationId::format(baseUrl, version)));
    // An active version is refused, so removal never leaves a base URL whose current link points
    // at erased files.
    if (target->getStatus() == STATUS_ACTIVE)
        refuse(QString("Version %1 of %2 is active; activate another version before removing it").arg(version, baseUrl));
    YDRegistry::JournalEntry erase;
    erase.action = ERASE_VERSION;
    erase.baseUrl = baseUrl;
    erase.version = version;
    {
        YDRegistry::Transaction transaction(registry(), deadline);
        registry().removeVersion(*target);
        registry().addJournalEntry(erase);
        YDCrashPoint::reached();
        commitInTime(transaction, deadline);
    }
    finish(erase);
    yDebugNotice(YD_LOG) << "Removed" << YDApplicationId::format(baseUrl, version) << endl;
}

// Maps the extraction's failure to an answer: a passed deadline is a time-out, and the quota's
// bounds are explained by the quota's own refusal.
void YDDeploymentService::refuseExtraction(const YDZipExtractor& archive, const QString& packagePath)
{
    switch (archive.failure()) {
    case YDZipExtractor::DEADLINE_PASSED:
        throw YDDaemonError(YD_ERROR_TIMEOUT, "The package could not be extracted in time; nothing was staged, try again");
    case YDZipExtractor::TOO_MANY_MEMBERS:
    case YDZipExtractor::TOO_MANY_BYTES:
        _stageQuota.refuseExtraction(archive, packagePath, _tree.root());
    case YDZipExtractor::MEMBER_MISSING:
        throw YDDaemonError(YD_ERROR_FILE_ERROR, "Bad package: its data/ directory cannot be extracted");
    default:
        throw YDDaemonError(YD_ERROR_FILE_ERROR,
                            "Bad package: its data/ directory cannot be extracted. " + archive.errorString());
    }
}

// The journal entry is removed only after its step on the tree, so after a crash in between
// recover() runs the same step again. An entry with an action not listed here is only removed.
void YDDeploymentService::finish(const YDRegistry::JournalEntry& entry)
{
    YDCrashPoint::reached();
    if (entry.action == INSTALL)
        _tree.install(entry.staging, entry.baseUrl, entry.version);
    else if (entry.action == ERASE)
        _tree.erase(entry.baseUrl);
    else if (entry.action == ERASE_VERSION)
        _tree.eraseVersion(entry.baseUrl, entry.version);
    else if (entry.action == UNDO_INSTALL)
        _tree.undoInstall(entry.staging, entry.baseUrl, entry.version);
    YDCrashPoint::reached();
    registry().removeJournalEntry(entry.id);
}

// Brings the files back into line with the registry after a restart, before any command is served.
void YDDeploymentService::recover()
{
    // A registry changed while no daemon ran is read afresh.
    _productsCache.invalidate();
    // Before the journal: an orphaned stage script may still write into the files.
    _scripts.recover();
    // Each entry left in the journal is finished in the order the journal lists them.
    for (const YDRegistry::JournalEntry& entry : registry().journal()) {
        yDebugWarning(YD_LOG) << "Finishing" << entry.action << "of" << YDLogText::escaped(entry.baseUrl)
                              << YDLogText::escaped(entry.version)
                              << "left by an interrupted run" << endl;
        finish(entry);
    }
    const QList<YDApplication> applications = registry().applications();
    QStringList baseUrls;
    for (const YDApplication& application : applications)
        baseUrls.append(application.getBaseUrl());
    // Files under base URLs that are no longer registered are removed.
    _tree.removeLeftovers(baseUrls);
    // The link of each application follows the registry, whatever step a crash
    // interrupted.
    for (const YDApplication& application : applications) {
        const std::optional<YDApplicationVersion> active = activeVersion(application);
        try {
            if (active)
                _tree.pointCurrentAt(application.getBaseUrl(), active->getVersion());
            else
                _tree.removeCurrentLink(application.getBaseUrl());
        } catch (const YDDaemonError& e) {
            // Files removed by hand: the other applications are still served.
            yDebugError(YD_LOG) << YDLogText::escaped(e.errorString()) << endl;
        }
    }
}
