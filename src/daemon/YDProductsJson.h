#ifndef YDPRODUCTSJSON_H
#define YDPRODUCTSJSON_H

#include <QByteArray>
#include <QString>
#include <unordered_map>
#include <vector>

// The getProducts answer written as UTF-8 straight from the registry's columns (Latin-1
// texts, as the store reads them), without records or QStrings on the way: an object that
// maps each base URL to its application's JSON form, byte for byte what
// YDApplication::toJson gives for the application with its versions newest change first.
class YDProductsJson
{
public:
    // Applications come in ascending order of base URL, two with the same base URL in the
    // order stored: the later one counts.
    void addApplication(int id, QLatin1StringView name, QLatin1StringView baseUrl);
    // Then the versions, in the order stored; those of no application added are left out.
    void addVersion(int applicationId, QLatin1StringView version, int status, qint64 lastUpdated,
                    QLatin1StringView userParams, QLatin1StringView ydParams);
    // Versions changed at the same time keep the order they were added in.
    QByteArray finish();

private:
    // Its base URL's and name's literals, one after the other in _literals.
    struct Application
    {
        int id;
        qsizetype offset;
        qsizetype baseUrlSize;
        qsizetype nameSize;
    };
    // One version's member of its application's "versions" object, in _versionMembers.
    struct Version
    {
        size_t application;
        qint64 lastUpdated;
        qsizetype offset;
        qsizetype size;
    };

    QByteArrayView baseUrlLiteral(const Application& application) const;
    QByteArrayView nameLiteral(const Application& application) const;

    QByteArray _literals;
    std::vector<Application> _applications;
    std::unordered_map<int, size_t> _applicationIndex;
    std::vector<Version> _versions;
    QByteArray _versionMembers;
};

#endif
