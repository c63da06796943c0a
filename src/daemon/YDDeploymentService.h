#ifndef YDDEPLOYMENTSERVICE_H
#define YDDEPLOYMENTSERVICE_H

#include "YDApplication.h"
#include "YDPackageParameters.h"
#include "YDRegistry.h"
#include "YDStageQuota.h"

#include <QString>

class YDInstallTree;
class YDPackageHandler;

// What the daemon does for each command, on the registry and the install tree together.
// A product id is a base URL (/shop); an application id names one version (/shop@1.2).
// Every failure throws YDDaemonError; a failed command leaves registry and files as they
// were. Not thread-safe: the caller runs one command at a time.
class YDDeploymentService
{
public:
    // The status numbers of a version, as scripts know them.
    enum VersionStatus { STATUS_STAGED = 0, STATUS_ACTIVE = 1, STATUS_INACTIVE = 2 };

    // packageWorkDir is where package inspection leaves its temporary directories (the
    // process's TMPDIR); it is emptied after each stage.
    YDDeploymentService(YDRegistry& registry, YDInstallTree& tree, const QString& packageWorkDir);

    // The most a stage may unpack; the defaults until set.
    void setStageQuota(const YDStageQuota& quota) { _stageQuota = quota; }

    // {"<base URL>":<product>,...}
    QString productsJson();
    QString productJson(const QString& productId);

    // Extracts the package's data/ as a new staged version of the application at the base
    // URL that yarlParams names under "baseUrl"; answers the version's JSON form.
    QString stage(const QString& packagePath, YDPackageParameters yarlParams,
                  const YDPackageParameters& userParams);
    // An application id activates that version, a product id its newest staged version;
    // the active one so far becomes inactive.
    void activate(const QString& id);
    // Re-activates the version that was active before the current one. Repeated rollbacks
    // walk further back through the activations.
    void rollback(const QString& productId);
    void remove(const QString& productId);

private:
    YDApplication requireApplication(const QString& productId);
    void checkBaseUrlIsFree(const QString& baseUrl);
    void checkPackage(YDPackageHandler& package, const QString& packagePath, QString* name,
                      QString* version);
    // Makes target the active version and the active one so far inactive, points the
    // current link at it and commits the transaction that the caller's own changes are in.
    void switchTo(const YDApplication& application, YDApplicationVersion& target,
                  YDRegistry::Transaction& transaction);

    YDRegistry& _registry;
    YDInstallTree& _tree;
    QString _packageWorkDir;
    YDStageQuota _stageQuota;
};

#endif
