#ifndef YDAPPLICATIONID_H
#define YDAPPLICATIONID_H

#include <QString>

// What a client names an application or one of its versions with: a base URL such as
// /shop, or an application id such as /shop@1.2 (base URL, "@", version).
//
// Base URLs and versions become directory names below the install directory, so only
// names that stay there are accepted: path segments of letters, digits and "-._~" that
// do not start with a dot (so neither "." nor ".." nor hidden files), and only characters
// the registry stores as they are (Latin-1). Every check throws YDDaemonError with
// YD_ERROR_INVALID_PARAMETER and a text that says what is wrong.
class YDApplicationId
{
public:
    // "/shop" or "/shop@1.2"; the base URL is normalised, the version checked.
    static YDApplicationId parse(const QString& id);

    // Repeated and trailing slashes are dropped: "//shop/" becomes "/shop".
    static QString normalizeBaseUrl(const QString& baseUrl);
    // A version must also be usable as one directory name; "current" is taken by the link
    // to the active version.
    static QString checkVersion(const QString& version);
    // True when one base URL is the other or lies below it: their directories would nest.
    static bool overlap(const QString& baseUrl, const QString& otherBaseUrl);

    QString baseUrl() const { return _baseUrl; }
    QString version() const { return _version; }
    bool hasVersion() const { return !_version.isEmpty(); }
    // "/shop@1.2"
    static QString format(const QString& baseUrl, const QString& version);

private:
    QString _baseUrl;
    QString _version;
};

#endif
