/*
 * Checks the names clients give for applications and versions before they become directories.
 * normalizeBaseUrl and checkVersion either return the accepted text or throw through refuse. parse
 * splits an id at its first "@" and runs both. Each segment goes through segmentProblem with its
 * own punctuation set, and overlap tells whether two base URLs would give nested directories.
 */
#include "YDApplicationId.h"

#include "YDDaemonError.h"

#include <QStringList>

namespace {

// Directory names stay short enough for every file system, whatever the encoding.
const int MAX_SEGMENT_LENGTH = 100;
// Counts the segments of a base URL after empty ones are dropped.
const int MAX_SEGMENTS = 8;

[[noreturn]] void refuse(const QString& text)
{
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, text);
}

bool isNameCharacter(QChar c, const char* punctuation)
{
    if (c.unicode() > 0xFF)
        return false; // the registry would store it as "?"
    return c.isLetterOrNumber() || QLatin1String(punctuation).contains(c);
}

// One directory name: not hidden, not "." or "..", no separators or odd characters.
QString segmentProblem(const QString& segment, const char* punctuation)
{
    if (segment.startsWith('.'))
        return "a name may not start with a dot";
    if (segment.size() > MAX_SEGMENT_LENGTH)
        return QString("a name may have at most %1 characters").arg(MAX_SEGMENT_LENGTH);
    for (QChar c : segment) {
        if (!isNameCharacter(c, punctuation))
            return QString("the character \"%1\" is not allowed; use letters, digits and \"%2\"")
                .arg(c, QLatin1String(punctuation));
    }
    return QString();
}

} // namespace

QString YDApplicationId::normalizeBaseUrl(const QString& baseUrl)
{
    if (baseUrl.isEmpty())
        refuse("Missing base URL");
    if (!baseUrl.startsWith('/'))
        refuse(QString("Base URL %1 is refused: it must start with \"/\"").arg(baseUrl));
    // Skipping empty parts drops repeated and trailing slashes: "//shop/" splits into just "shop"
    // and comes back as "/shop". A "." segment is left to segmentProblem, which refuses any
    // leading dot.
    const QStringList segments = baseUrl.split('/', Qt::SkipEmptyParts);
    if (segments.contains(".."))
        refuse(QString("Base URL %1 is refused: it would lie outside the install directory").arg(baseUrl));
    // Reached for "/" alone or for a string made only of slashes.
    if (segments.isEmpty())
        refuse(QString("Base URL %1 is refused: an application needs a path below \"/\"").arg(baseUrl));
    if (segments.size() > MAX_SEGMENTS)
        refuse(QString("Base URL %1 is refused: it may have at most %2 segments").arg(baseUrl).arg(MAX_SEGMENTS));
    for (const QString& segment : segments) {
        const QString problem = segmentProblem(segment, "-._~");
        if (!problem.isEmpty())
            refuse(QString("Base URL %1 is refused: %2").arg(baseUrl, problem));
    }
    return "/" + segments.join('/');
}

QString YDApplicationId::checkVersion(const QString& version)
{
    if (version.isEmpty())
        refuse("Missing version");
    if (version == "current")
        refuse("Version \"current\" is refused: the name is taken by the link to the active version");
    const QString problem = segmentProblem(version, "-._~+");
    if (!problem.isEmpty())
        refuse(QString("Version %1 is refused: %2").arg(version, problem));
    return version;
}

bool YDApplicationId::overlap(const QString& baseUrl, const QString& otherBaseUrl)
{
    // Only the strings are compared, so both sides should be normalised first. The appended "/"
    // keeps "/app" and "/apps" apart, while "/apps" and "/apps/blog" overlap.
    return baseUrl == otherBaseUrl || baseUrl.startsWith(otherBaseUrl + "/")
           || otherBaseUrl.startsWith(baseUrl + "/");
}

YDApplicationId YDApplicationId::parse(const QString& id)
{
    YDApplicationId result;
    // Base URLs cannot hold "@", so the first one separates the version.
    const qsizetype at = id.indexOf('@');
    result._baseUrl = normalizeBaseUrl(at < 0 ? id : id.left(at));
    if (at >= 0)
        result._version = checkVersion(id.mid(at + 1));
    return result;
}

QString YDApplicationId::format(const QString& baseUrl, const QString& version)
{
    return baseUrl + "@" + version;
}
