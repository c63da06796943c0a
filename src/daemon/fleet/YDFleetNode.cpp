/*
 * Keeps this node's local deployment in line with the fleet store and carries out fleet commands.
 * A thread started by start runs run, which keeps a listening connection, sends heartbeats and
 * calls converge whenever a notification, a new generation or a failure retry is due. converge
 * stages, switches and removes versions through the local deployment service and reports each
 * wanted version's state back. stage, activate, rollback and remove change the store inside a
 * YDFleetStore::Change under _commandsMutex, commit, and then wait in awaitConvergence until the
 * thread has applied that generation. _localVersions, saved to fleet-node.json, maps each
 * application id to the SHA-256 it was staged from and any failure.
 */
#include "YDFleetNode.h"

#include "YDApplicationId.h"
#include "YDCrashPoint.h"
#include "YDDaemonError.h"
#include "YDSha256.h"
#include "YDDeploymentService.h"
#include "YDInstallTree.h"
#include "YDLog.h"
#include "YDLogText.h"
#include "YDPackageOpener.h"
#include "YDVersionRetention.h"
#include "YDWireContract.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const char* const STATE_FILE = "fleet-state.json";
const char* const LOCAL_FILE = "fleet-node.json";
const char* const PACKAGE_CACHE = "fleet-packages";
// Back-off after a lost store doubles up to LAST_RETRY: 500, 1000, 2000, 4000, 8000, then 10000
// ms.
const std::chrono::milliseconds FIRST_RETRY(500);
const std::chrono::milliseconds LAST_RETRY(10000);
// The pause between reads of the node reports in waitForNodes.
const std::chrono::milliseconds NODE_POLL(20);

[[noreturn]] void refuse(const QString& text)
{
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, text);
}

bool isStagedState(const QString& state)
{
    return state == "staged" || state == "active" || state == "inactive";
}

void writePrivately(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes a temporary file and renames it only at commit, so a reader sees either the
    // old file or the whole new one; only the owner may read or write it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.commit())
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Unable to write %1. %2").arg(path, file.errorString()));
}

QString productBaseUrl(const QString& productId)
{
    if (productId.contains('@'))
        refuse(QString("%1 names a version; this command takes a product id such as /shop").arg(productId));
    return YDApplicationId::normalizeBaseUrl(productId);
}

const YDFleetState::Application& requireApplication(const YDFleetState& state, const QString& baseUrl)
{
    // The reference returned points into state, so it is valid only as long as state is.
    const YDFleetState::Application* application = state.application(baseUrl);
    if (!application)
        refuse(QString("Unknown application %1").arg(baseUrl));
    return *application;
}

const YDFleetState::Version* versionWithId(const YDFleetState::Application& application, int id)
{
    for (const YDFleetState::Version& version : application.versions) {
        if (version.id == id)
            return &version;
    }
    return nullptr;
}

std::optional<YDApplicationVersion> localVersion(const YDApplication& application, const QString& name)
{
    for (const YDApplicationVersion& version : application.getApplicationVersions()) {
        if (version.getVersion() == name)
            return version;
    }
    return std::nullopt;
}

// Returns a copy, so it stays valid after the list is gone; none when no application here has that
// base URL.
std::optional<YDApplication> localApplication(const QList<YDApplication>& applications, const QString& baseUrl)
{
    for (const YDApplication& application : applications) {
        if (application.getBaseUrl() == baseUrl)
            return application;
    }
    return std::nullopt;
}

} // namespace

YDFleetNode::YDFleetNode(YDDeploymentService& local, const Settings& settings)
    : _local(local), _settings(settings), _listener(settings.conninfo), _commands(settings.conninfo),
      _reads(settings.conninfo)
{
    // The package cache directory is created up front; an existing one is left as it is.
    QDir().mkpath(_settings.dataDir + "/" + PACKAGE_CACHE);
}

YDFleetNode::~YDFleetNode()
{
    stop();
}

void YDFleetNode::start()
{
    // The state saved by an earlier run is loaded before the store is reached, so productsJson and
    // productJson can answer while the store is away; a missing or unparsable file is skipped.
    if (const auto kept = [&]() -> std::optional<YDFleetState> {
            QFile file(_settings.dataDir + "/" + STATE_FILE);
            return file.open(QIODevice::ReadOnly) ? YDFleetState::fromJson(file.readAll()) : std::nullopt;
        }())
        keepState(*kept);
    loadLocal();
    try {
        _listener.prepare();
        // Known to the fleet before it serves, so that no switch goes ahead without it.
        _listener.heartbeat(_settings.name);
    } catch (const YDDaemonError& e) {
        // With the connection up, the store answered and refused, which no retry changes; without
        // a connection, the node starts anyway and run keeps trying.
        if (_listener.connection().isConnected())
            throw; // reached, and refused: a newer schema, or no rights
        yDebugWarning(YD_LOG) << "Node" << YDLogText::escaped(_settings.name) << "starts without its fleet store:"
                              << YDLogText::escaped(e.errorString()) << endl;
    }
    // Non-blocking, so waitForWork can drain it until empty.
    if (::pipe2(_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw YDDaemonError(YD_ERROR_SERVER_ERR, "Unable to create the fleet thread's pipe");
    // Started last, because run polls the wake pipe created just above.
    _thread = std::thread([this] { run(); });
}

void YDFleetNode::stop()
{
    // Also called by the destructor; after join the thread is no longer joinable, so a second call
    // returns at once.
    if (!_thread.joinable())
        return;
    _stopping = true;
    // Makes the poll in waitForWork return now rather than after a full beat.
    wake();
    _thread.join();
    ::close(_wakePipe[0]);
    ::close(_wakePipe[1]);
}

// Listens, beats, converges; after a failure of the store, tries again with back-off.
void YDFleetNode::run()
{
    using namespace std::chrono;
    milliseconds retry = FIRST_RETRY;
    bool lost = false;
    // Three beats per node timeout, with a timeout of at least one second: 30 s gives a beat every
    // 10000 ms, and 0 gives 333 ms.
    const milliseconds beat = milliseconds(std::max(1, _settings.nodeTimeoutSeconds) * 1000 / 3);
    // Failures are tried again at every change, and on their own once a minute.
    const seconds failureRetry(60);
    steady_clock::time_point nextFailureRetry = steady_clock::now() + failureRetry;
    bool listening = false;
    while (!_stopping) {
        try {
            // Taken on the first pass and after every lost connection. Listening and a full
            // converge come before any wait, so changes made while the node was away are applied.
            if (!listening || !_listener.connection().isConnected()) {
                _listener.prepare();
                _listener.listen();
                _listener.heartbeat(_settings.name);
                _lastReport.clear(); // a store that came back may have lost the report
                converge(true);
                if (lost)
                    yDebugNotice(YD_LOG) << "Node" << YDLogText::escaped(_settings.name) << "reached its fleet store again" << endl;
                lost = false;
                listening = true;
                retry = FIRST_RETRY;
            }
            waitForWork(beat);
            if (_stopping)
                break;
            // takeNotifications empties the queue, so a burst of notifications leads to one pass.
            const bool notified = !_listener.connection().takeNotifications().isEmpty();
            // The heartbeat returns the store's current generation, which also catches a change
            // whose notification was missed.
            const qint64 generation = _listener.heartbeat(_settings.name);
            const bool retryFailures = hasFailures() && steady_clock::now() >= nextFailureRetry;
            if (retryFailures)
                nextFailureRetry = steady_clock::now() + failureRetry;
            // A new generation also counts as a retry, so failed versions are tried again whenever
            // the fleet state changes.
            if (notified || generation != _appliedGeneration || retryFailures)
                converge(retryFailures || generation != _appliedGeneration);
        } catch (const YDDaemonError& e) {
            // Only the first failure of an outage is logged; later failed reconnects stay quiet
            // until the notice that the store is back.
            if (!lost)
                yDebugWarning(YD_LOG) << "Node" << YDLogText::escaped(_settings.name) << ":" << YDLogText::escaped(e.errorString()) << endl;
            lost = true;
            listening = false;
            // Dropping the connection makes the branch above reconnect and converge fully on the
            // next pass.
            _listener.connection().disconnect();
            waitForWork(retry);
            retry = std::min(retry * 2, LAST_RETRY);
        }
    }
}

bool YDFleetNode::hasFailures() const
{
    for (const Local& local : _localVersions) {
        if (!local.failure.isEmpty())
            return true;
    }
    return false;
}

// With the pipe non-blocking, a full pipe makes the write fail without blocking, and the bytes
// already in it still wake the poll.
void YDFleetNode::wake()
{
    (void)!::write(_wakePipe[1], "x", 1);
}

bool YDFleetNode::awaitConvergence(qint64 generation, Clock::time_point deadline)
{
    wake();
    std::unique_lock<std::mutex> lock(_stateMutex);
    // True once the thread has applied this generation or a later one; false if the deadline
    // passes first. The wake makes the thread start a pass at once.
    return _applied.wait_until(lock, deadline, [&] { return _appliedGeneration >= generation; });
}

// Until a notification arrives, the node is stopped or the time is up.
void YDFleetNode::waitForWork(std::chrono::milliseconds timeout)
{
    // While disconnected, the socket is negative and only the wake pipe is polled.
    pollfd fds[2] = {{_wakePipe[0], POLLIN, 0}, {_listener.connection().socket(), POLLIN, 0}};
    const int count = fds[1].fd >= 0 ? 2 : 1;
    ::poll(fds, count, int(timeout.count()));
    char drained[16];
    // Every wake byte is drained so the next poll waits again; the read fails with EAGAIN once the
    // pipe is empty.
    while (::read(_wakePipe[0], drained, sizeof drained) > 0) {
    }
}

void YDFleetNode::keepState(const YDFleetState& state)
{
    // Serialized before the lock, so the lock covers only the swap and the file write.
    const QByteArray products = state.productsJson();
    const std::lock_guard<std::mutex> lock(_stateMutex);
    // The file is rewritten only for a new generation, or the first time, while _productsJson is
    // still null.
    const bool changed = state.generation != _state.generation || _productsJson.isNull();
    _state = state;
    _productsJson = products;
    if (changed)
        writePrivately(_settings.dataDir + "/" + STATE_FILE, state.toJson());
}

void YDFleetNode::converge(bool retryFailures)
{
    // Held for the whole pass; stage and activate take it too, so they never change this node in
    // the middle of a pass.
    const std::lock_guard<std::mutex> lock(_convergeMutex);
    const YDFleetState state = _listener.state();
    keepState(state);
    // The second report shows the outcome of the steps below.
    reportStates(state); // versions to fetch show as fetching meanwhile
    for (const YDFleetState::Application& application : state.applications)
        convergeLocally([&] { convergeApplication(application, retryFailures); }, application.baseUrl);
    convergeLocally([&] { removeApplicationsNotWanted(state); }, "the applications the fleet removed");
    reportStates(state);
    dropUnneededPackages(state);
    {
        const std::lock_guard<std::mutex> stateLock(_stateMutex);
        // Set after every step, including steps that failed and were logged, so awaitConvergence
        // returns once this node has been through the whole generation.
        _appliedGeneration = state.generation;
    }
    _applied.notify_all();
}

// A failure of this node's own files or registry spoils the step, not the pass: the other
// applications still converge, and the next pass tries again. A lost store ends the pass.
void YDFleetNode::convergeLocally(const std::function<void()>& step, const QString& what)
{
    try {
        step();
    } catch (const YDDaemonError& e) {
        // A lost store ends the pass, so run reconnects and converges again; any other failure is
        // logged and the pass goes on.
        if (!_listener.connection().isConnected())
            throw;
        yDebugError(YD_LOG) << "Node" << YDLogText::escaped(_settings.name) << "could not converge"
                            << YDLogText::escaped(what) << ":" << YDLogText::escaped(e.errorString()) << endl;
    }
}

void YDFleetNode::convergeApplication(const YDFleetState::Application& application, bool retryFailures)
{
    // An application of another name at the base URL was removed while this node was away.
    const std::optional<YDApplication> here = localApplication(_local.applications(), application.baseUrl);
    // Example: the store has /shop as application A, but this node still has /shop as B; B is
    // removed with all its versions and their local records.
    if (here && here->getName() != application.name) {
        _local.remove(application.baseUrl, Clock::now() + _settings.stageTimeLimit);
        for (const YDApplicationVersion& version : here->getApplicationVersions())
            _localVersions.remove(YDApplicationId::format(application.baseUrl, version.getVersion()));
    }
    // A version staged again while it is active here is staged after the switch.
    stageMissing(application, true, retryFailures);
    // Because the first call skipped versions active here, switchActive can move off such a
    // version, and the second call then stages it again.
    switchActive(application);
    stageMissing(application, false, retryFailures);
    removeExtra(application);
}

void YDFleetNode::stageMissing(const YDFleetState::Application& application, bool skipActiveHere, bool retryFailures)
{
    const std::optional<YDApplication> here = localApplication(_local.applications(), application.baseUrl);
    for (const YDFleetState::Version& version : application.versions) {
        const QString id = YDApplicationId::format(application.baseUrl, version.version);
        const std::optional<YDApplicationVersion> staged = here ? localVersion(*here, version.version) : std::nullopt;
        auto known = _localVersions.find(id);
        // Such a version is recorded with the SHA-256 the fleet gives for it and is not staged
        // again.
        if (staged && known == _localVersions.end()) {
            // Staged by a run that ended before it noted the package.
            _localVersions.insert(id, {version.sha256, QString()});
            saveLocal();
            continue;
        }
        // A different SHA-256 means the fleet's package for this version changed, so it is staged
        // again below.
        if (known != _localVersions.end() && known->sha256 == version.sha256) {
            if (known->failure.isEmpty() && staged)
                continue;
            // A failed version is retried only in the second call of a pass that retries failures.
            // A notification alone leaves it failed; a new generation or the minute's retry stages
            // it once more.
            if (!known->failure.isEmpty() && (skipActiveHere || !retryFailures))
                continue; // tried again once per pass that retries
        }
        // Staging an active version again would replace what is running, so the first call leaves
        // it for after the switch.
        if (staged && staged->getStatus() == YDDeploymentService::STATUS_ACTIVE && skipActiveHere)
            continue;
        stageHere(application, version);
    }
}

void YDFleetNode::stageHere(const YDFleetState::Application& application, const YDFleetState::Version& version)
{
    const QString id = YDApplicationId::format(application.baseUrl, version.version);
    // Reset before trying, so a failure below is recorded against the current SHA-256 and an
    // earlier failure is cleared.
    Local& local = _localVersions[id];
    local = {version.sha256, QString()};
    try {
        QString package = cachedPackage(version.sha256);
        if (!QFileInfo::exists(package)) {
            // Fetched under a .part name and renamed only when complete, so a cached name always
            // holds a whole package; a failed fetch removes the .part.
            const QString part = package + ".part";
            try {
                _listener.fetchPackage(version.sha256, part);
            } catch (...) {
                QFile::remove(part);
                throw;
            }
            YDCrashPoint::reached();
            if (!QFile::rename(part, package))
                throw YDDaemonError(YD_ERROR_FILE_ERROR, "Unable to keep the fetched package " + package);
        }
        _local.stage(package, YDPackageParameters::fromSerialized(version.ydParams),
                     YDPackageParameters::fromSerialized(version.userParams), Clock::now() + _settings.stageTimeLimit);
    } catch (const YDDaemonError& e) {
        // A failure while the store is away is not recorded, so the version is not reported as
        // failed for a cause outside it.
        if (!_listener.connection().isConnected())
            throw; // the store is away: the version is fetched again when it returns
        local.failure = e.errorString();
        yDebugError(YD_LOG) << "Node" << YDLogText::escaped(_settings.name) << "failed to stage" << YDLogText::escaped(id)
                            << ":" << YDLogText::escaped(local.failure) << endl;
    }
    // Saved whether or not staging worked. saveLocal leaves failed entries out, so after a restart
    // a failed version counts as unknown and is tried again.
    saveLocal();
}

void YDFleetNode::switchActive(const YDFleetState::Application& application)
{
    const YDFleetState::Version* wanted = application.active();
    if (!wanted)
        return;
    const QString id = YDApplicationId::format(application.baseUrl, wanted->version);
    const auto known = _localVersions.find(id);
    // A version this node has not seen, or whose staging failed, is skipped, so the node keeps its
    // current active version.
    if (known == _localVersions.end() || !known->failure.isEmpty())
        return; // not staged here: nothing to switch to
    // A failed activation is recorded on the wanted version, so reportStates shows it as failed
    // and hasFailures makes run retry it.
    try {
        // Also when it is active already: the link is set again in case someone removed it.
        _local.activate(id, Clock::now() + _settings.stageTimeLimit);
    } catch (const YDDaemonError& e) {
        // Its activate script failed here: this node stays on the version it had.
        known->failure = e.errorString();
        yDebugError(YD_LOG) << "Node" << YDLogText::escaped(_settings.name) << "failed to switch to" << YDLogText::escaped(id)
                            << ":" << YDLogText::escaped(known->failure) << endl;
    }
}

void YDFleetNode::removeExtra(const YDFleetState::Application& application)
{
    const std::optional<YDApplication> here = localApplication(_local.applications(), application.baseUrl);
    if (!here)
        return;
    for (const YDApplicationVersion& version : here->getApplicationVersions()) {
        // A version is kept while the fleet still wants it or while it is active here; an active
        // version the fleet dropped stays until another one is activated.
        if (application.version(version.getVersion()) || version.getStatus() == YDDeploymentService::STATUS_ACTIVE)
            continue;
        _local.removeVersion(application.baseUrl, version.getVersion(), Clock::now() + _settings.stageTimeLimit);
        _localVersions.remove(YDApplicationId::format(application.baseUrl, version.getVersion()));
        // Saved after each removal, so the records match what is left even if the loop stops
        // midway.
        saveLocal();
    }
}

void YDFleetNode::removeApplicationsNotWanted(const YDFleetState& state)
{
    for (const YDApplication& application : _local.applications()) {
        // An application whose base URL the fleet no longer has is removed here with all its
        // versions.
        if (state.application(application.getBaseUrl()))
            continue;
        _local.remove(application.getBaseUrl(), Clock::now() + _settings.stageTimeLimit);
        for (const YDApplicationVersion& version : application.getApplicationVersions())
            _localVersions.remove(YDApplicationId::format(application.getBaseUrl(), version.getVersion()));
        saveLocal();
    }
}

// Tells the fleet the state of each wanted version here, when it changed.
void YDFleetNode::reportStates(const YDFleetState& state)
{
    const QList<YDApplication> applications = _local.applications();
    QList<YDNodesJson::Version> report;
    for (const YDFleetState::Application& application : state.applications) {
        const std::optional<YDApplication> here = localApplication(applications, application.baseUrl);
        for (const YDFleetState::Version& version : application.versions) {
            const QString id = YDApplicationId::format(application.baseUrl, version.version);
            const Local local = _localVersions.value(id);
            const std::optional<YDApplicationVersion> staged = here ? localVersion(*here, version.version) : std::nullopt;
            // Example: a version staged here from the fleet's package reports its local status;
            // with a failure for that SHA-256, it reports failed with the reason. A version not
            // here, or staged from another SHA-256, reports fetching.
            if (local.sha256 == version.sha256 && !local.failure.isEmpty())
                report.append({id, version.sha256, "failed", local.failure});
            else if (staged && local.sha256 == version.sha256)
                report.append({id, version.sha256, YDNodesJson::stateOfStatus(staged->getStatus()), QString()});
            else
                report.append({id, version.sha256, "fetching", QString()});
        }
    }
    const auto same = [](const YDNodesJson::Version& a, const YDNodesJson::Version& b) {
        return a.applicationId == b.applicationId && a.sha256 == b.sha256 && a.state == b.state && a.reason == b.reason;
    };
    // Compared in order with the last report sent, so an unchanged pass sends nothing; run clears
    // _lastReport after reconnecting so the next pass sends again.
    if (report.size() == _lastReport.size() && std::equal(report.begin(), report.end(), _lastReport.begin(), same))
        return;
    _listener.report(_settings.name, report);
    _lastReport = report;
}

QString YDFleetNode::cachedPackage(const QByteArray& sha256) const
{
    // Named by the hex SHA-256, so a package fetched or copied once is found again by its hash.
    return _settings.dataDir + "/" + PACKAGE_CACHE + "/" + QString::fromLatin1(sha256) + ".zip";
}

// Packages are kept only until this node has staged their versions.
void YDFleetNode::dropUnneededPackages(const YDFleetState& state)
{
    QSet<QString> needed;
    for (const YDFleetState::Application& application : state.applications) {
        for (const YDFleetState::Version& version : application.versions) {
            const Local local = _localVersions.value(YDApplicationId::format(application.baseUrl, version.version));
            // A package is needed while this node may still have to stage it: not yet staged with
            // that SHA-256, or staged with a failure. Packages of versions already staged here are
            // dropped.
            if (local.sha256 != version.sha256 || !local.failure.isEmpty())
                needed.insert(QFileInfo(cachedPackage(version.sha256)).fileName());
        }
    }
    const QDir cache(_settings.dataDir + "/" + PACKAGE_CACHE);
    // Hidden files are listed too, so leftover .part files go. This runs under _convergeMutex,
    // which stage holds while its .incoming- copy exists, so that copy is left alone.
    for (const QString& name : cache.entryList(QDir::Files | QDir::Hidden)) {
        if (!needed.contains(name))
            QFile::remove(cache.filePath(name));
    }
}

void YDFleetNode::saveLocal()
{
    QJsonObject versions;
    for (auto it = _localVersions.constBegin(); it != _localVersions.constEnd(); ++it) {
        // Only successful entries are kept, as id to SHA-256; failures live only in memory.
        if (it->failure.isEmpty())
            versions[it.key()] = QString::fromLatin1(it->sha256);
    }
    writePrivately(_settings.dataDir + "/" + LOCAL_FILE, QJsonDocument(versions).toJson(QJsonDocument::Compact));
}

void YDFleetNode::loadLocal()
{
    QFile file(_settings.dataDir + "/" + LOCAL_FILE);
    // Without the file, every version starts unknown, and stageMissing stages it or notes it as
    // staged.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject versions = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = versions.constBegin(); it != versions.constEnd(); ++it)
        _localVersions.insert(it.key(), {it.value().toString().toLatin1(), QString()});
}

QByteArray YDFleetNode::productsJson()
{
    const std::lock_guard<std::mutex> lock(_stateMutex);
    // A copy taken under the lock, since the thread replaces it in keepState.
    return _productsJson;
}

QString YDFleetNode::productJson(const QString& productId)
{
    const QString baseUrl = productBaseUrl(productId);
    const std::lock_guard<std::mutex> lock(_stateMutex);
    // A versioned id is refused before the lock is taken; for an unknown base URL the exception
    // leaves with the lock released.
    return YDFleetState::record(requireApplication(_state, baseUrl)).toJson();
}

QByteArray YDFleetNode::nodesJson()
{
    // _reads is a connection of its own, so these reads touch neither the listener nor _commands;
    // the mutex keeps two callers from using it at once.
    const std::lock_guard<std::mutex> lock(_readsMutex);
    return YDNodesJson::write(_reads.nodes(_settings.nodeTimeoutSeconds));
}

// Copied while its SHA-256 is taken, so that the bytes stored, staged here and fetched by
// the other nodes are the same whatever happens to the file meanwhile. The file is opened
// with the sender's rights, as a single daemon opens it.
QString YDFleetNode::copyIntoCache(const QString& packagePath, const YDClientIdentity& sender, Clock::time_point deadline)
{
    const YDFileDescriptor opened = YDPackageOpener::open(packagePath, sender, deadline);
    QFile source;
    if (!source.open(opened.get(), QIODevice::ReadOnly))
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Bad package %1: Can't read package file %1.").arg(packagePath));
    // The leading dot keeps this name apart from the cached packages, which are named by their
    // hash.
    const QString part = _settings.dataDir + "/" + PACKAGE_CACHE + "/.incoming-" + QString::number(quintptr(&source), 16);
    QFile copy(part);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Unable to write %1. %2").arg(part, copy.errorString()));
    YDSha256 hash;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk before the end means a read failed; the partial copy is removed.
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
            QFile::remove(part);
            throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Unable to copy %1 into %2").arg(packagePath, part));
        }
        hash.addData(chunk);
    }
    copy.close();
    const QString cached = cachedPackage(hash.hexResult());
    // QFile::rename does not replace an existing file, so an earlier copy with the same hash, and
    // thus the same bytes, is removed first.
    QFile::remove(cached);
    if (!QFile::rename(part, cached)) {
        QFile::remove(part);
        throw YDDaemonError(YD_ERROR_FILE_ERROR, "Unable to keep the package " + cached);
    }
    return cached;
}

QString YDFleetNode::stage(const QString& packagePath, YDPackageParameters yarlParams,
                           const YDPackageParameters& userParams, Clock::time_point deadline,
                           const YDClientIdentity& sender)
{
    // Checked before any lock is taken.
    const QString baseUrl = YDDeploymentService::checkStageRequest(packagePath, yarlParams);
    // _commandsMutex always comes before _convergeMutex, as in activate, so the two commands never
    // wait on each other crosswise.
    std::unique_lock<std::mutex> commandsLock(_commandsMutex);
    // The background thread must not take the version staged here for one the fleet
    // does not want before the change that records it has committed.
    std::unique_lock<std::mutex> converging(_convergeMutex);
    const QString cached = copyIntoCache(packagePath, sender, deadline);
    // The cached file is named by its hash, so its name without .zip is the hex SHA-256.
    const QByteArray sha256 = QFileInfo(cached).completeBaseName().toLatin1();
    _commands.storePackage(cached, sha256);
    // Remembered so that a refusal below removes the whole application when this stage brought it
    // here, and otherwise only the version.
    const bool newHere = !localApplication(_local.applications(), baseUrl);
    const QJsonObject staged = QJsonDocument::fromJson(_local.stage(cached, yarlParams, userParams, deadline).toUtf8()).object();
    const QString name = staged[QLatin1String(YDWireContract::NAME)].toString();
    const QString version = staged[QLatin1String(YDWireContract::VERSION)].toString();
    const QString id = YDApplicationId::format(baseUrl, version);
    // Recorded before the change commits, so the next pass knows this version was staged here from
    // this package.
    _localVersions[id] = {sha256, QString()};
    saveLocal();
    QString answer;
    qint64 generation = 0;
    try {
        YDFleetStore::Change change(_commands);
        const YDFleetState::Application* application = change.state().application(baseUrl);
        // Example: if /shop belongs to the application shop in the store, staging an application
        // named store at /shop is refused.
        if (application && application->name != name)
            refuse(QString("Base URL %1 belongs to the application %2, not to %3").arg(baseUrl, application->name, name));
        if (!application) {
            for (const YDFleetState::Application& taken : change.state().applications) {
                // A new base URL may not nest with an existing one, as /shop and /shop/admin
                // would.
                if (YDApplicationId::overlap(baseUrl, taken.baseUrl))
                    refuse(QString("Base URL %1 overlaps the application at %2: their directories would nest")
                               .arg(baseUrl, taken.baseUrl));
            }
        }
        const YDFleetState::Version* earlier = application ? application->version(version) : nullptr;
        if (earlier && earlier->status == YDDeploymentService::STATUS_ACTIVE)
            refuse(QString("Version %1 of %2 is active; activate another version before staging it again").arg(version, baseUrl));
        YDFleetState::Version record;
        record.version = version;
        record.status = YDDeploymentService::STATUS_STAGED;
        record.userParams = userParams.serialize();
        record.ydParams = yarlParams.serialize();
        record.sha256 = sha256;
        // A new application is added in the same change, so its id exists before the version is
        // stored.
        change.storeVersion(application ? application->id : change.addApplication(name, baseUrl), record);
        // The report goes into the same change, so the staged state appears together with the
        // version.
        change.reportVersion(_settings.name, {id, sha256, "staged", QString()});
        retire(change, baseUrl);
        const YDApplication committed = YDFleetState::record(requireApplication(change.state(), baseUrl));
        // Built from the change's state, which retire reloaded, so it shows the version as it will
        // be committed.
        answer = localVersion(committed, version)->toJson();
        // Checked just before commit, so a command past its deadline commits nothing.
        if (Clock::now() > deadline)
            throw YDDaemonError(YD_ERROR_TIMEOUT, "The command did not finish in time and changed nothing; try again");
        generation = change.commit();
    } catch (const YDDaemonError&) {
        // What this node staged for the refused version goes again.
        if (newHere)
            _local.remove(baseUrl, Clock::now() + _settings.stageTimeLimit);
        else
            _local.removeVersion(baseUrl, version, Clock::now() + _settings.stageTimeLimit);
        _localVersions.remove(id);
        saveLocal();
        // Rethrown after the local staging is undone, so the caller still sees the refusal.
        throw;
    }
    yDebugNotice(YD_LOG) << "Fleet staged" << YDLogText::escaped(id) << "from" << YDLogText::escaped(packagePath) << endl;
    // Released before waiting, so the thread can take _convergeMutex and apply the new generation;
    // otherwise awaitConvergence would wait out its deadline.
    converging.unlock();
    commandsLock.unlock();
    awaitConvergence(generation, deadline);
    return answer;
}

void YDFleetNode::waitForNodes(const QString& applicationId, const QByteArray& sha256, Clock::time_point deadline)
{
    wake(); // this node, which switches first, may not have read the version yet
    for (;;) {
        // This node is always waited for. It leaves the list when it appears among the nodes and
        // is then judged by its report like the others. Other nodes whose heartbeat is too old are
        // not waited for.
        QStringList waiting{_settings.name};
        for (const YDFleetStore::Node& node : _commands.nodes(_settings.nodeTimeoutSeconds)) {
            // This node is live whatever its last heartbeat says.
            if (node.name == _settings.name)
                waiting.removeOne(node.name);
            else if (!node.live)
                continue;
            const auto reported = std::find_if(node.versions.begin(), node.versions.end(),
                                               [&](const auto& v) { return v.applicationId == applicationId && v.sha256 == sha256; });
            // One failed report stops the command with that node's reason.
            if (reported != node.versions.end() && reported->state == "failed") {
                throw YDDaemonError(YD_ERROR_SERVER_ERR, QString("Node %1 failed to stage %2: %3; nothing was switched")
                                                             .arg(node.name, applicationId, reported->reason));
            }
            // staged, active and inactive all mean the package is unpacked on that node; fetching,
            // or no report, keeps the node waiting.
            if (reported == node.versions.end() || !isStagedState(reported->state))
                waiting.append(node.name);
        }
        if (waiting.isEmpty())
            return;
        if (Clock::now() > deadline) {
            throw YDDaemonError(YD_ERROR_TIMEOUT, QString("Not every node has staged %1 in time (waiting for %2); nothing was switched")
                                                      .arg(applicationId, waiting.join(", ")));
        }
        std::this_thread::sleep_for(NODE_POLL);
    }
}

int YDFleetNode::rollbackTarget(YDFleetStore::Change& change, const YDFleetState::Application& application)
{
    const YDFleetState::Version* active = application.active();
    for (const auto& activation : change.activations(application.id)) {
        // Returns the first activation, in the order the store lists them, of a version that still
        // exists and is not active; -1 when there is none.
        if (versionWithId(application, activation.second) && (!active || activation.second != active->id))
            return activation.second;
    }
    return -1;
}

// Inactive versions beyond the newest few go everywhere; the state is read again first,
// so that it shows what the change did so far.
void YDFleetNode::retire(YDFleetStore::Change& change, const QString& baseUrl)
{
    change.reload();
    const YDFleetState::Application& application = requireApplication(change.state(), baseUrl);
    QList<YDVersionRetention::Version> versions;
    for (const YDFleetState::Version& version : application.versions)
        versions.append({version.id, version.status, version.lastUpdated});
    // Passing the rollback target keeps the version a rollback would return to from being retired.
    const QList<int> retired = YDVersionRetention::toRemove(versions, rollbackTarget(change, application), _settings.keepVersions);
    for (const int id : retired) {
        yDebugNotice(YD_LOG) << "Retiring" << YDLogText::escaped(YDApplicationId::format(baseUrl, versionWithId(application, id)->version))
                             << "in the fleet" << endl;
        change.removeVersion(id);
    }
    // Read again so callers see the state without the retired versions.
    if (!retired.isEmpty())
        change.reload();
}

void YDFleetNode::activate(const QString& id, Clock::time_point deadline, bool runOnce)
{
    const YDApplicationId applicationId = YDApplicationId::parse(id);
    std::unique_lock<std::mutex> lock(_commandsMutex);
    const YDFleetState state = _commands.state();
    const QString baseUrl = applicationId.baseUrl();
    const YDFleetState::Application& application = requireApplication(state, baseUrl);
    // Without a version in the id, the newest staged version is chosen.
    const YDFleetState::Version* target =
        applicationId.hasVersion() ? application.version(applicationId.version()) : application.newestStaged();
    // Example: /shop with nothing staged gives No staged version; /shop@9 with no version 9 gives
    // Unknown application /shop@9.
    if (!target && !applicationId.hasVersion())
        refuse(QString("No staged version of %1 to activate").arg(application.baseUrl));
    if (!target)
        refuse(QString("Unknown application %1").arg(id));
    const QString targetId = YDApplicationId::format(application.baseUrl, target->version);
    const bool switching = target->status != YDDeploymentService::STATUS_ACTIVE;
    // When nothing is to be done, the current generation is awaited, so the call still returns
    // once this node has applied it.
    qint64 generation = state.generation;
    if (switching || (runOnce && !target->runOnceDone)) {
        // Every live node must have unpacked the target before anything changes, and no change is
        // open during this wait.
        waitForNodes(targetId, target->sha256, deadline);
        YDFleetStore::Change change(_commands);
        const YDFleetState::Application& now = requireApplication(change.state(), application.baseUrl);
        const YDFleetState::Version* still = now.version(target->version);
        // Read again inside the change: a version removed, or staged again from another package,
        // while the nodes were awaited ends the command.
        if (!still || still->sha256 != target->sha256)
            throw YDDaemonError(YD_ERROR_TIMEOUT, QString("%1 changed meanwhile; nothing was switched, try again").arg(targetId));
        // This node goes first, its scripts included; the background thread must not
        // switch it back before the change commits.
        const std::lock_guard<std::mutex> converging(_convergeMutex);
        if (runOnce && !still->runOnceDone) {
            // The run-once script runs here first, and the change marks it done only after it
            // succeeds.
            _local.runOnce(targetId, deadline);
            change.markRunOnceDone(still->id);
        }
        if (still->status != YDDeploymentService::STATUS_ACTIVE) {
            _local.activate(targetId, deadline);
            // The previous active version turns inactive in the same change that activates the
            // target.
            if (const YDFleetState::Version* previous = now.active())
                change.setStatus(previous->id, YDDeploymentService::STATUS_INACTIVE);
            change.setStatus(still->id, YDDeploymentService::STATUS_ACTIVE);
            // The activation is recorded so rollbackTarget can later find the versions that were
            // active before.
            change.recordActivation(now.id, still->id);
            retire(change, application.baseUrl);
        }
        if (Clock::now() > deadline)
            throw YDDaemonError(YD_ERROR_TIMEOUT, "The command did not finish in time and changed nothing; try again");
        generation = change.commit();
    }
    // Released before waiting, so other commands are not held up during awaitConvergence;
    // _convergeMutex was already released at the end of the block above.
    lock.unlock();
    yDebugNotice(YD_LOG) << "Fleet activated" << YDLogText::escaped(targetId) << endl;
    awaitConvergence(generation, deadline);
}

void YDFleetNode::rollback(const QString& productId, Clock::time_point deadline)
{
    const QString baseUrl = productBaseUrl(productId);
    std::unique_lock<std::mutex> lock(_commandsMutex);
    QString targetId;
    QByteArray targetSha;
    {
        // This first change only reads the target and is never committed, so nothing is held open
        // while the nodes are awaited.
        YDFleetStore::Change look(_commands);
        const YDFleetState::Application& application = requireApplication(look.state(), baseUrl);
        if (!application.active())
            refuse(QString("No version of %1 is active, so there is nothing to roll back").arg(baseUrl));
        const YDFleetState::Version* target = versionWithId(application, rollbackTarget(look, application));
        if (!target)
            refuse(QString("No earlier active version of %1 to roll back to").arg(baseUrl));
        targetId = YDApplicationId::format(baseUrl, target->version);
        targetSha = target->sha256;
    } // nothing changed: rolled back
    waitForNodes(targetId, targetSha, deadline);
    YDFleetStore::Change change(_commands);
    const YDFleetState::Application& application = requireApplication(change.state(), baseUrl);
    const YDFleetState::Version* active = application.active();
    // Worked out again in the change that commits; if it now names another version, the command
    // stops without switching.
    const int targetVersion = active ? rollbackTarget(change, application) : -1;
    const YDFleetState::Version* target = versionWithId(application, targetVersion);
    if (!target || YDApplicationId::format(baseUrl, target->version) != targetId)
        throw YDDaemonError(YD_ERROR_TIMEOUT, QString("%1 changed meanwhile; nothing was switched, try again").arg(baseUrl));
    // The newest activations are those of the active version; the one before them wins.
    for (const auto& activation : change.activations(application.id)) {
        if (activation.second == target->id) {
            change.forgetActivationsAfter(application.id, activation.first);
            break;
        }
    }
    // active is not null here: without an active version, targetVersion is -1 and the check above
    // throws.
    change.setStatus(active->id, YDDeploymentService::STATUS_INACTIVE);
    change.setStatus(target->id, YDDeploymentService::STATUS_ACTIVE);
    retire(change, baseUrl);
    if (Clock::now() > deadline)
        throw YDDaemonError(YD_ERROR_TIMEOUT, "The command did not finish in time and changed nothing; try again");
    const qint64 generation = change.commit();
    lock.unlock();
    yDebugNotice(YD_LOG) << "Fleet rolled" << YDLogText::escaped(baseUrl) << "back to" << YDLogText::escaped(targetId) << endl;
    awaitConvergence(generation, deadline);
}

void YDFleetNode::remove(const QString& productId, Clock::time_point deadline)
{
    const QString baseUrl = productBaseUrl(productId);
    qint64 generation = 0;
    {
        const std::lock_guard<std::mutex> lock(_commandsMutex);
        YDFleetStore::Change change(_commands);
        // Throws when the fleet has no application at that base URL; the local removal happens in
        // the next pass, through removeApplicationsNotWanted.
        change.removeApplication(requireApplication(change.state(), baseUrl).id);
        if (Clock::now() > deadline)
            throw YDDaemonError(YD_ERROR_TIMEOUT, "The command did not finish in time and changed nothing; try again");
        generation = change.commit();
    }
    yDebugNotice(YD_LOG) << "Fleet removed" << YDLogText::escaped(baseUrl) << endl;
    // Waits for that pass, so when the call returns in time, the application is gone from this
    // node too.
    awaitConvergence(generation, deadline);
}
