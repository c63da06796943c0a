#ifndef YDDEPLOYMENT_H
#define YDDEPLOYMENT_H

#include "YDClientIdentity.h"
#include "YDPackageParameters.h"

#include <QByteArray>
#include <QString>
#include <chrono>

// What the daemon's commands do, whoever does it: the daemon on its own
// (YDDeploymentService) or as a node of a fleet (YDFleetNode). Every failure throws
// YDDaemonError; a failed change changes nothing. Safe to call from many threads.
class YDDeployment
{
public:
    typedef std::chrono::steady_clock Clock;

    virtual ~YDDeployment() = default;

    // {"<base URL>":<product>,...} as UTF-8.
    virtual QByteArray productsJson() = 0;
    virtual QString productJson(const QString& productId) = 0;
    // Stages the package as a new version of the application at the base URL that
    // yarlParams names under "baseUrl"; answers the version's JSON form. The package file
    // is opened with the sender's rights.
    virtual QString stage(const QString& packagePath, YDPackageParameters yarlParams,
                          const YDPackageParameters& userParams, Clock::time_point deadline,
                          const YDClientIdentity& sender) = 0;
    // An application id activates that version, a product id its newest staged version;
    // runOnce runs the version's run-once script first unless it has succeeded before.
    virtual void activate(const QString& id, Clock::time_point deadline, bool runOnce) = 0;
    virtual void rollback(const QString& productId, Clock::time_point deadline) = 0;
    virtual void remove(const QString& productId, Clock::time_point deadline) = 0;
    // The data of the getNodes answer (YDNodesJson).
    virtual QByteArray nodesJson() = 0;
};

#endif
