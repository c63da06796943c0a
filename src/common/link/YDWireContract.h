#ifndef YDWIRECONTRACT_H
#define YDWIRECONTRACT_H

#include <QByteArray>
#include <QByteArrayView>

// What travels between the module and the daemon, written once for both sides: every
// member name of a request and of an answer is spelled here and nowhere else. Each
// direction carries one frame: the payload's length in decimal bytes, ":" and the payload.
// A request payload is a JSON object whose member COMMAND names the command; the answer is
// the envelope of YDRequestResponse, or for a successful getProducts the bare object of
// products.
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

    // The member of yarlParams that names the application's base URL.
    static constexpr const char* YARL_PARAM_BASE_URL = "baseUrl";

    // Member names of the answer envelope, in the order YDRequestResponse writes them:
    // its status (1 or 0) always first, then its data, error code and error text.
    static constexpr const char* STATUS = "status";
    static constexpr const char* DATA = "data";
    static constexpr const char* ERROR_CODE = "errorCode";
    static constexpr const char* ERROR_STRING = "errorString";

    // Member names of a product (an application with its versions: the answer to
    // getProducts maps base URLs to products, getProductById's data is one) and of each of
    // its versions (stage's data is one). Products and versions alike name the
    // application's base URL and name.
    static constexpr const char* BASE_URL = "baseUrl";
    static constexpr const char* NAME = "name";
    static constexpr const char* PRODUCT_VERSIONS = "versions";
    static constexpr const char* VERSION = "version";
    static constexpr const char* VERSION_STATUS = "status";
    static constexpr const char* VERSION_LAST_UPDATED = "lastUpdated";
    static constexpr const char* VERSION_USER_PARAMS = "userParams";
    static constexpr const char* VERSION_YD_PARAMS = "ydParams";

    // Member names of one node in the answer to getNodes: a list of nodes, each with its
    // versions keyed by application id (/shop@1.2), each with its state there
    // (fetching, staged, active, inactive or failed) and the reason of a failure.
    static constexpr const char* NODE_NAME = "name";
    static constexpr const char* NODE_SECONDS_SINCE_HEARTBEAT = "secondsSinceHeartbeat";
    static constexpr const char* NODE_LIVE = "live";
    static constexpr const char* NODE_VERSIONS = "versions";
    static constexpr const char* NODE_VERSION_STATE = "state";
    static constexpr const char* NODE_VERSION_REASON = "reason";

    // A member's name as JSON writes it before the value: the name in quotes and ":".
    static QByteArray key(const char* name);

    // Whether an answer is an envelope by its first member, the status (blanks allowed):
    // a check that reads a few bytes, so that an envelope is told from the bare object of
    // products, whose keys are base URLs, before anything decodes it.
    static bool startsAsEnvelope(QByteArrayView answer);

    // The frame of a payload: its length without sign or leading zeros, ":" and the payload.
    static QByteArray frame(const QByteArray& payload);
};

#endif
