/*
 * Builds the getNodes JSON text by hand: an array of node objects whose versions member maps each
 * application id to its state and reason, with keys from YDWireContract and strings quoted by
 * jsonString.
 */
#include "YDNodesJson.h"

#include "JsonString.h"
#include "YDDeploymentService.h"
#include "YDWireContract.h"

QString YDNodesJson::stateOfStatus(int status)
{
    switch (status) {
    case YDDeploymentService::STATUS_ACTIVE:
        return "active";
    case YDDeploymentService::STATUS_INACTIVE:
        return "inactive";
    default:
        // Any status other than active or inactive reads as staged.
        return "staged";
    }
}

QByteArray YDNodesJson::write(const QList<Node>& nodes)
{
    using W = YDWireContract;
    QString json = "[";
    for (const Node& node : nodes) {
        // A string longer than the opening bracket means an object was already written, so a comma
        // goes before the next one.
        if (json.size() > 1)
            json += ',';
        json += '{' + W::key(W::NODE_NAME) + jsonString(node.name) + ','
                + W::key(W::NODE_SECONDS_SINCE_HEARTBEAT) + QString::number(node.secondsSinceHeartbeat)
                + ',' + W::key(W::NODE_LIVE) + (node.live ? "true" : "false") + ','
                + W::key(W::NODE_VERSIONS) + '{';
        for (qsizetype i = 0; i < node.versions.size(); ++i) {
            const Version& version = node.versions[i];
            json += (i ? "," : "") + jsonString(version.applicationId) + ":{"
                    + W::key(W::NODE_VERSION_STATE) + jsonString(version.state) + ','
                    + W::key(W::NODE_VERSION_REASON) + jsonString(version.reason) + '}';
        }
        json += "}}";
    }
    return (json + ']').toUtf8();
}
