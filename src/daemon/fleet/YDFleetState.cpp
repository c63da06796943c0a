/*
 * Answers lookups over the fleet's desired state (a version by name, the active one, the newest
 * staged one, an application by base URL) and turns that state into other forms: the products JSON
 * that reads answer with, a YDApplication record with its versions, and a compact JSON document
 * that fromJson reads back. Every lookup returns a pointer into the state's own lists or null, so
 * a result stays valid only while those lists are not changed.
 */
#include "YDFleetState.h"

#include "YDDeploymentService.h"
#include "YDProductsJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

// Compares the version name, not the id, and returns the first match when names repeat.
const YDFleetState::Version* YDFleetState::Application::version(const QString& name) const
{
    for (const Version& candidate : versions) {
        if (candidate.version == name)
            return &candidate;
    }
    return nullptr;
}

// Takes the first version whose status is active in list order; a later active version, if any, is
// never returned.
const YDFleetState::Version* YDFleetState::Application::active() const
{
    for (const Version& candidate : versions) {
        if (candidate.status == YDDeploymentService::STATUS_ACTIVE)
            return &candidate;
    }
    return nullptr;
}

// Orders by lastUpdated and breaks ties by id. For example, versions with lastUpdated 100 and ids
// 7 and 9 give id 9. Active and other non-staged versions are skipped, so the result is null when
// no version is staged.
const YDFleetState::Version* YDFleetState::Application::newestStaged() const
{
    const Version* newest = nullptr;
    for (const Version& candidate : versions) {
        if (candidate.status != YDDeploymentService::STATUS_STAGED)
            continue;
        if (!newest || std::make_pair(candidate.lastUpdated, candidate.id) > std::make_pair(newest->lastUpdated, newest->id))
            newest = &candidate;
    }
    return newest;
}

// Exact string comparison on the base URL; the first application that matches wins.
const YDFleetState::Application* YDFleetState::application(const QString& baseUrl) const
{
    for (const Application& candidate : applications) {
        if (candidate.baseUrl == baseUrl)
            return &candidate;
    }
    return nullptr;
}

// Applications are written in the byte order of their Latin-1 base URLs. The stable sort keeps the
// state's order for equal base URLs. Versions are then written in the state's order, application
// by application, not in the sorted order.
QByteArray YDFleetState::productsJson() const
{
    YDProductsJson products;
    QList<const Application*> byBaseUrl;
    for (const Application& application : applications)
        byBaseUrl.append(&application);
    std::stable_sort(byBaseUrl.begin(), byBaseUrl.end(),
                     [](const Application* a, const Application* b) { return a->baseUrl.toLatin1() < b->baseUrl.toLatin1(); });
    for (const Application* application : byBaseUrl)
        products.addApplication(application->id, QLatin1StringView(application->name.toLatin1()),
                                QLatin1StringView(application->baseUrl.toLatin1()));
    for (const Application& application : applications) {
        for (const Version& version : application.versions) {
            products.addVersion(application.id, QLatin1StringView(version.version.toLatin1()), version.status,
                                version.lastUpdated, QLatin1StringView(version.userParams.toLatin1()),
                                QLatin1StringView(version.ydParams.toLatin1()));
        }
    }
    return products.finish();
}

// The state's application id becomes the record's persistency id, and each version also carries
// the application's name and base URL.
YDApplication YDFleetState::record(const Application& application)
{
    YDApplication record(application.name, application.baseUrl);
    record.setPersistencyId(application.id);
    QList<YDApplicationVersion> versions;
    for (const Version& version : application.versions) {
        YDApplicationVersion entry;
        entry.setId(version.id);
        entry.setApplicationId(application.id);
        entry.setVersion(version.version);
        entry.setStatus(version.status);
        entry.setLastUpdated(time_t(version.lastUpdated));
        entry.setName(application.name);
        entry.setBaseUrl(application.baseUrl);
        entry.setUserParams(YDPackageParameters::fromSerialized(version.userParams));
        entry.setYdParams(YDPackageParameters::fromSerialized(version.ydParams));
        versions.append(entry);
    }
    // Newest lastUpdated first; entries with equal times keep the state's order.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const auto& a, const auto& b) { return a.getLastUpdated() > b.getLastUpdated(); });
    record.setApplicationVersions(versions);
    return record;
}

QByteArray YDFleetState::toJson() const
{
    QJsonArray list;
    for (const Application& application : applications) {
        QJsonArray versions;
        for (const Version& version : application.versions) {
            // Numbers are stored as doubles because JSON has no separate integer type; timestamps
            // and generations stay exact up to 2^53.
            versions.append(QJsonObject{{"id", version.id},
                                        {"version", version.version},
                                        {"status", version.status},
                                        {"lastUpdated", double(version.lastUpdated)},
                                        {"userParams", version.userParams},
                                        {"ydParams", version.ydParams},
                                        {"sha256", QString::fromLatin1(version.sha256)},
                                        {"runOnceDone", version.runOnceDone}});
        }
        list.append(QJsonObject{{"id", application.id},
                                {"name", application.name},
                                {"baseUrl", application.baseUrl},
                                {"versions", versions}});
    }
    // The generation goes in beside the applications, so a state read back knows which generation
    // it was.
    return QJsonDocument(QJsonObject{{"generation", double(generation)}, {"applications", list}})
        .toJson(QJsonDocument::Compact);
}

// Fails only when the document is not an object or has no "applications" array. Any other missing
// or mistyped field falls back to zero, empty or false. For example, a version without "status"
// reads back with status 0.
std::optional<YDFleetState> YDFleetState::fromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject() || !document.object()["applications"].isArray())
        return std::nullopt;
    YDFleetState state;
    state.generation = qint64(document.object()["generation"].toDouble());
    for (const QJsonValue& item : document.object()["applications"].toArray()) {
        const QJsonObject object = item.toObject();
        Application application;
        application.id = object["id"].toInt();
        application.name = object["name"].toString();
        application.baseUrl = object["baseUrl"].toString();
        for (const QJsonValue& versionItem : object["versions"].toArray()) {
            const QJsonObject entry = versionItem.toObject();
            Version version;
            version.id = entry["id"].toInt();
            version.version = entry["version"].toString();
            version.status = entry["status"].toInt();
            version.lastUpdated = qint64(entry["lastUpdated"].toDouble());
            version.userParams = entry["userParams"].toString();
            version.ydParams = entry["ydParams"].toString();
            version.sha256 = entry["sha256"].toString().toLatin1();
            version.runOnceDone = entry["runOnceDone"].toBool();
            application.versions.append(version);
        }
        state.applications.append(application);
    }
    return state;
}
