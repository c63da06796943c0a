#include "YDNodesJson.h"

#include "JsonString.h"
#include "YDDeploymentService.h"
#include "YDWireContract.h"

namespace {

QString member(const char* name)
{
    return jsonString(QLatin1String(name)) + ':';
}

} // namespace

QString YDNodesJson::stateOfStatus(int status)
{
    switch (status) {
    case YDDeploymentService::STATUS_ACTIVE:
        return "active";
    case YDDeploymentService::STATUS_INACTIVE:
        return "inactive";
    default:
        return "staged";
    }
}

QByteArray YDNodesJson::write(const QList<Node>& nodes)
{
    QString json = "[";
    for (const Node& node : nodes) {
        if (json.size() > 1)
            json += ',';
        json += '{' + member(YDWireContract::NODE_NAME) + jsonString(node.name) + ','
                + member(YDWireContract::NODE_SECONDS_SINCE_HEARTBEAT) + QString::number(node.secondsSinceHeartbeat)
                + ',' + member(YDWireContract::NODE_LIVE) + (node.live ? "true" : "false") + ','
                + member(YDWireContract::NODE_VERSIONS) + '{';
        for (qsizetype i = 0; i < node.versions.size(); ++i) {
            const Version& version = node.versions[i];
            json += (i ? "," : "") + jsonString(version.applicationId) + ":{"
                    + member(YDWireContract::NODE_VERSION_STATE) + jsonString(version.state) + ','
                    + member(YDWireContract::NODE_VERSION_REASON) + jsonString(version.reason) + '}';
        }
        json += "}}";
    }
    return (json + ']').toUtf8();
}
