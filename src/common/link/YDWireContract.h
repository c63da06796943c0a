#ifndef YDWIRECONTRACT_H
#define YDWIRECONTRACT_H

#include <QByteArray>

// What travels between the module and the daemon, written once for both sides. Each
// direction carries one frame: the payload's length in decimal bytes, ":" and the payload.
// A request payload is a JSON object whose member "cmd" names the command; the answer is
// the envelope of YDRequestResponse.
class YDWireContract
{
public:
    // Command names.
    static constexpr const char* GET_STATUS = "getStatus";
    static constexpr const char* GET_PRODUCTS = "getProducts";
    static constexpr const char* GET_PRODUCT_BY_ID = "getProductById";
    static constexpr const char* STAGE = "stage";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* ROLLBACK = "rollback";
    static constexpr const char* REMOVE = "remove";
    static constexpr const char* GET_NODES = "getNodes";

    // Member names of a request.
    static constexpr const char* COMMAND = "cmd";
    static constexpr const char* PRODUCT_ID = "productId";
    static constexpr const char* PACKAGE_PATH = "packagePath";
    static constexpr const char* YARL_PARAMS = "yarlParams";
    static constexpr const char* USER_PARAMS = "userParams";
    static constexpr const char* EXEC_RUN_ONCE_SCRIPTS = "execRunOnceScripts";

    // Member names of one node in the answer to getNodes: a list of nodes, each with its
    // versions keyed by application id (/shop@1.2), each with its state there
    // (fetching, staged, active, inactive or failed) and the reason of a failure.
    static constexpr const char* NODE_NAME = "name";
    static constexpr const char* NODE_SECONDS_SINCE_HEARTBEAT = "secondsSinceHeartbeat";
    static constexpr const char* NODE_LIVE = "live";
    static constexpr const char* NODE_VERSIONS = "versions";
    static constexpr const char* NODE_VERSION_STATE = "state";
    static constexpr const char* NODE_VERSION_REASON = "reason";

    // The frame of a payload: its length without sign or leading zeros, ":" and the payload.
    static QByteArray frame(const QByteArray& payload);
};

#endif
