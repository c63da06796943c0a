#include "YDDeploymentService.h"

#include "JsonString.h"
#include "YDApplicationId.h"
#include "YDDaemonError.h"
#include "YDInstallTree.h"
#include "YDLog.h"
#include "YDPackageHandler.h"
#include "YDRegistry.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

[[noreturn]] void refuse(const QString& text)
{
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, text);
}

[[noreturn]] void badPackage(const QString& packagePath, const QString& reason)
{
    throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Bad package %1: %2").arg(packagePath, reason));
}

template <typename Predicate>
std::optional<YDApplicationVersion> findVersion(const YDApplication& application, Predicate matches)
{
    for (const YDApplicationVersion& version : application.getApplicationVersions()) {
        if (matches(version))
            return version;
    }
    return std::nullopt;
}

std::optional<YDApplicationVersion> versionNamed(const YDApplication& application, const QString& name)
{
    return findVersion(application, [&](const YDApplicationVersion& v) { return v.getVersion() == name; });
}

std::optional<YDApplicationVersion> activeVersion(const YDApplication& application)
{
    return findVersion(application, [](const YDApplicationVersion& v) {
        return v.getStatus() == YDDeploymentService::STATUS_ACTIVE;
    });
}

std::optional<YDApplicationVersion> versionWithId(const YDApplication& application, int id)
{
    return findVersion(application, [=](const YDApplicationVersion& v) { return v.getId() == id; });
}

// The most recently staged version; of two staged within the same second, the one stored
// last.
YDApplicationVersion newestStaged(const YDApplication& application)
{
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

// Package inspection leaves its temporary directories behind in the directory that the
// process's TMPDIR names; this empties that directory when a stage ends, however it ends.
class PackageWorkDirCleanup
{
public:
    explicit PackageWorkDirCleanup(const QString& dir) : _dir(dir) {}
    ~PackageWorkDirCleanup()
    {
        if (_dir.isEmpty())
            return; // never the current directory
        const QDir dir(_dir);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            YDInstallTree::discard(dir.filePath(name));
    }

private:
    QString _dir;
};

} // namespace

YDDeploymentService::YDDeploymentService(YDRegistry& registry, YDInstallTree& tree, const QString& packageWorkDir)
    : _registry(registry), _tree(tree), _packageWorkDir(packageWorkDir)
{
}

QString YDDeploymentService::productsJson()
{
    QStringList members;
    for (const YDApplication& application : _registry.applications())
        members.append(jsonString(application.getBaseUrl()) + ":" + application.toJson());
    return "{" + members.join(',') + "}";
}

QString YDDeploymentService::productJson(const QString& productId)
{
    return requireApplication(productId).toJson();
}

YDApplication YDDeploymentService::requireApplication(const QString& productId)
{
    if (productId.contains('@'))
        refuse(QString("%1 names a version; this command takes a product id such as /shop").arg(productId));
    const QString baseUrl = YDApplicationId::normalizeBaseUrl(productId);
    YDApplication application = _registry.application(baseUrl);
    if (application.getPersistencyId() == -1)
        refuse(QString("Unknown application %1").arg(baseUrl));
    return application;
}

void YDDeploymentService::checkBaseUrlIsFree(const QString& baseUrl)
{
    for (const QString& taken : _registry.baseUrls()) {
        if (YDApplicationId::overlap(baseUrl, taken))
            refuse(QString("Base URL %1 overlaps the application at %2: their directories would nest")
                       .arg(baseUrl, taken));
    }
}

void YDDeploymentService::checkPackage(YDPackageHandler& package, const QString& packagePath, QString* name,
                                       QString* version)
{
    if (!package.isOk()) {
        const QString reason = package.errorString();
        badPackage(packagePath, reason.isEmpty() ? "it holds no readable package_descriptor.xml" : reason);
    }
    // Descriptors are often indented: the blanks around a name are not part of it.
    *name = package.getApplicationName().trimmed();
    if (name->isEmpty())
        badPackage(packagePath, "its descriptor names no application");
    try {
        *version = YDApplicationId::checkVersion(package.getApplicationVersion().trimmed());
    } catch (const YDDaemonError& e) {
        badPackage(packagePath, e.text());
    }
}

QString YDDeploymentService::stage(const QString& packagePath, YDPackageParameters yarlParams,
                                   const YDPackageParameters& userParams)
{
    if (!QDir::isAbsolutePath(packagePath))
        refuse(QString("Package path %1 is refused: it must be absolute").arg(packagePath));
    if (yarlParams.getValue("baseUrl").isEmpty())
        refuse("Missing base URL: yarlParams must name it as \"baseUrl\"");
    const QString baseUrl = YDApplicationId::normalizeBaseUrl(yarlParams.getValue("baseUrl"));
    yarlParams.addParam("baseUrl", baseUrl);

    const PackageWorkDirCleanup cleanup(_packageWorkDir);
    YDPackageHandler package(packagePath, QString());
    QString name;
    QString version;
    checkPackage(package, packagePath, &name, &version);

    YDApplication application = _registry.application(baseUrl);
    const bool isNew = application.getPersistencyId() == -1;
    if (isNew) {
        checkBaseUrlIsFree(baseUrl);
        _tree.checkUnused(baseUrl);
    } else if (application.getName() != name) {
        refuse(QString("Base URL %1 belongs to the application %2, not to %3").arg(baseUrl, application.getName(), name));
    }
    const std::optional<YDApplicationVersion> earlier = versionNamed(application, version);
    if (earlier && earlier->getStatus() == STATUS_ACTIVE)
        refuse(QString("Version %1 of %2 is active; activate another version before staging it again")
                   .arg(version, baseUrl));

    _stageQuota.check(package, packagePath, _tree.root());
    QString staging;
    try {
        staging = _tree.extract(package, baseUrl, version);
    } catch (const YDDaemonError&) {
        if (isNew)
            _tree.removeEmptyDirectories(baseUrl);
        throw;
    }
    try {
        YDRegistry::Transaction transaction(_registry);
        if (isNew) {
            application = YDApplication(name, baseUrl);
            _registry.addApplication(application);
        }
        YDApplicationVersion record;
        record.setVersion(version);
        record.setApplicationId(application.getPersistencyId());
        record.setStatus(STATUS_STAGED);
        record.setName(name);
        record.setBaseUrl(baseUrl);
        record.setInstalledPath(_tree.versionDir(baseUrl, version));
        record.setUserParams(userParams);
        record.setYdParams(yarlParams);
        _registry.storeVersion(record);
        _tree.install(staging, baseUrl, version);
        transaction.commit();
    } catch (const YDDaemonError&) {
        YDInstallTree::discard(staging);
        if (isNew)
            _tree.removeEmptyDirectories(baseUrl);
        throw;
    }
    yDebugNotice(YD_LOG) << "Staged" << YDApplicationId::format(baseUrl, version) << "from" << packagePath << endl;
    return versionNamed(_registry.application(baseUrl), version)->toJson();
}

void YDDeploymentService::activate(const QString& id)
{
    const YDApplicationId applicationId = YDApplicationId::parse(id);
    YDApplication application = requireApplication(applicationId.baseUrl());
    std::optional<YDApplicationVersion> target = applicationId.hasVersion()
        ? versionNamed(application, applicationId.version())
        : newestStaged(application);
    if (!target)
        refuse(QString("Unknown application %1").arg(id));
    if (target->getStatus() == STATUS_ACTIVE) {
        // Nothing changes; the link is set again in case someone removed it.
        _tree.pointCurrentAt(target->getBaseUrl(), target->getVersion());
    } else {
        YDRegistry::Transaction transaction(_registry);
        _registry.recordActivation(*target);
        switchTo(application, *target, transaction);
    }
    yDebugNotice(YD_LOG) << "Activated" << YDApplicationId::format(target->getBaseUrl(), target->getVersion()) << endl;
}

void YDDeploymentService::rollback(const QString& productId)
{
    YDApplication application = requireApplication(productId);
    const std::optional<YDApplicationVersion> active = activeVersion(application);
    if (!active)
        refuse(QString("No version of %1 is active, so there is nothing to roll back").arg(application.getBaseUrl()));
    // The newest activations are those of the active version; the one before them wins.
    for (const YDRegistry::Activation& activation : _registry.activations(application.getPersistencyId())) {
        std::optional<YDApplicationVersion> target = versionWithId(application, activation.versionId);
        if (!target || target->getId() == active->getId())
            continue;
        YDRegistry::Transaction transaction(_registry);
        _registry.forgetActivationsAfter(application.getPersistencyId(), activation.id);
        switchTo(application, *target, transaction);
        yDebugNotice(YD_LOG) << "Rolled" << application.getBaseUrl() << "back to" << target->getVersion() << endl;
        return;
    }
    refuse(QString("No earlier active version of %1 to roll back to").arg(application.getBaseUrl()));
}

void YDDeploymentService::switchTo(const YDApplication& application, YDApplicationVersion& target,
                                   YDRegistry::Transaction& transaction)
{
    const std::optional<YDApplicationVersion> previous = activeVersion(application);
    if (previous) {
        YDApplicationVersion deactivated = *previous;
        deactivated.setStatus(STATUS_INACTIVE);
        _registry.updateVersion(deactivated);
    }
    target.setStatus(STATUS_ACTIVE);
    _registry.updateVersion(target);
    _tree.pointCurrentAt(application.getBaseUrl(), target.getVersion());
    try {
        transaction.commit();
    } catch (const YDDaemonError&) {
        if (previous)
            _tree.pointCurrentAt(application.getBaseUrl(), previous->getVersion());
        throw;
    }
}

void YDDeploymentService::remove(const QString& productId)
{
    const YDApplication application = requireApplication(productId);
    const QString baseUrl = application.getBaseUrl();
    YDRegistry::Transaction transaction(_registry);
    _registry.removeApplication(application);
    const QString movedAside = _tree.moveAside(baseUrl);
    try {
        transaction.commit();
    } catch (const YDDaemonError&) {
        _tree.restore(movedAside, baseUrl);
        throw;
    }
    _tree.removeMovedAside(movedAside, baseUrl);
    yDebugNotice(YD_LOG) << "Removed" << baseUrl << endl;
}
