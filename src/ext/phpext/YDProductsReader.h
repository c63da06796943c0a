#ifndef YDPRODUCTSREADER_H
#define YDPRODUCTSREADER_H

#include "JsonParser.h"
#include "YDRecordConverters.h"

#include <QByteArray>
#include <string_view>
#include <unordered_set>
#include <vector>

// Reads the daemon's answer to getProducts with the module's own JSON parser into the
// values the product objects are made of: the values json_decode to arrays followed by
// productFromZval would give, product for product in the same order, without PHP arrays
// in between.
//
// It takes answers of the daemon's shape: an object of product objects, each with the
// string members baseUrl and name and the member versions, a list or an object of version
// objects, each with the string members baseUrl, name and version, the integer members
// status and lastUpdated and the members userParams and ydParams of any value; other
// members are skipped. Anything else is not taken: another shape, a missing or repeated
// member, a repeated key, and every text that json_decode and this parser read apart
// (invalid UTF-8, an unpaired \u surrogate, a form feed, a '-' without digits, integers
// beyond 32 bits, nesting deeper than the parser's limit). Then read() returns false
// having made nothing, and the caller decodes the answer with json_decode.
class YDProductsReader : private JsonParser
{
public:
    static bool read(const QByteArray& answer, std::vector<YDProductValues>& products);

private:
    explicit YDProductsReader(std::vector<YDProductValues>& products);

    // Where the parser stands: which object's members or which list's items come next.
    enum Level { OUTSIDE, IN_ANSWER, IN_PRODUCT, IN_VERSIONS, IN_VERSION };

    void onKey(char* key, int length) override;
    void onString(char* text, int length) override;
    void onObjectStart() override;
    void onObjectEnd() override;
    void onArrayStart() override;
    void onArrayEnd() override;
    void onNull() override { unusual(); }
    void onFalse() override { unusual(); }
    void onTrue() override { unusual(); }
    void onLong(long) override { unusual(); }
    void onDouble(double) override { unusual(); }

    // Notes a member of a product or version object; a repeated one is unusual.
    void noteMember(unsigned member, unsigned& seen);
    void readProductMember(char* text, int length);
    void readVersionMember(char* text, int length);
    void finishVersion();
    void finishProduct();
    [[noreturn]] static void unusual();

    std::vector<YDProductValues>& _products;
    Level _level = OUTSIDE;
    unsigned _member = 0;
    unsigned _productMembers = 0;
    unsigned _versionMembers = 0;
    YDProductValues _product;
    YDVersionValues _version;
    // Keys seen in the answer's object and in the current versions object: json_decode
    // keeps the last value of a repeated key, where the first one stood.
    std::unordered_set<std::string_view> _productKeys;
    std::unordered_set<std::string_view> _versionKeys;
};

#endif
