#ifndef YDRECORDCONVERTERS_H
#define YDRECORDCONVERTERS_H

#include <QString>
#include <vector>

extern "C" {
#include "php.h"
}

// The values of the script objects made from the daemon's decoded version and product
// objects. Texts stay PHP strings, shared with the decoded answer where they can be, since
// they go straight into script objects: no round trip through QString.

// The values of a YarlDeploymentApplication: empty texts and zeros until read.
struct YDVersionValues
{
    YDVersionValues();
    ~YDVersionValues();
    YDVersionValues(YDVersionValues&& other) noexcept;
    YDVersionValues(const YDVersionValues&) = delete;
    YDVersionValues& operator=(const YDVersionValues&) = delete;

    zend_string* name;
    zend_string* version;
    zend_string* baseUrl;
    zend_long status = 0;
    zend_long lastUpdated = 0;
};

// The values of a YarlDeploymentProduct: empty texts and no versions until read.
struct YDProductValues
{
    YDProductValues();
    ~YDProductValues();
    YDProductValues(YDProductValues&& other) noexcept;
    YDProductValues(const YDProductValues&) = delete;
    YDProductValues& operator=(const YDProductValues&) = delete;

    zend_string* baseUrl;
    zend_string* name;
    std::vector<YDVersionValues> versions;
};

// Read a decoded version or product object. The first missing member is logged and leaves
// the values as they were; nothing is raised. A version's parameter sets are required but
// not read: no script object shows them. A product keeps the versions that could be read
// and have a base URL.
bool applicationFromZval(zval* version, YDVersionValues& values);
bool productFromZval(zval* product, YDProductValues& values);

// The text read from a JSON string member whose decoded bytes these are, as the readers
// above read the string json_decode makes of it.
zend_string* stringMemberText(const char* bytes, size_t length);

// A PHP text as a QString, for log lines and messages.
QString qtext(const zend_string* text);

#endif
