#ifndef DEPLOYMENTTEST_H
#define DEPLOYMENTTEST_H

#include "YDDaemonCommands.h"
#include "YDDeploymentService.h"
#include "YDInstallTree.h"
#include "YDRegistry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A daemon without its sockets: registry, install tree and commands on a temporary
// directory, fed request payloads directly.
class DeploymentTest : public ::testing::Test
{
protected:
    static constexpr int STAGED = YDDeploymentService::STATUS_STAGED;
    static constexpr int ACTIVE = YDDeploymentService::STATUS_ACTIVE;
    static constexpr int INACTIVE = YDDeploymentService::STATUS_INACTIVE;
    // Whom package scripts run as when the tests run as root.
    static constexpr const char* SCRIPT_USER = "nobody";

    void SetUp() override;

    // As a daemon starting on the same directory again, recovery included.
    void start();
    // Closes the registry, as a daemon that stopped.
    void stop();

    QString path(const QString& relative) const { return _dir.filePath(relative); }

    QByteArray answer(const QByteArray& payload);
    QJsonObject call(const QByteArray& payload);

    static QByteArray stageRequest(const QString& packagePath, const QByteArray& yarlParams,
                                   const QByteArray& userParams = "{}");
    static QByteArray idRequest(const char* command, const QString& id);

    // Stages a package of that name and version at the base URL; expects success.
    QJsonObject stage(const QString& name, const QString& version, const QString& baseUrl = "/shop");
    void expectSuccess(const QByteArray& payload);

    // The status of every version of the product, by version text.
    QMap<QString, int> statuses(const QString& baseUrl);
    QString currentTarget(const QString& baseUrl) const;

    QTemporaryDir _dir;
    std::unique_ptr<YDRegistry> _registry;
    std::unique_ptr<YDInstallTree> _tree;
    std::unique_ptr<YDDeploymentService> _service;
    std::unique_ptr<YDDaemonCommands> _commands;
};

#endif
