#ifndef YDDAEMONCOMMANDS_H
#define YDDAEMONCOMMANDS_H

#include "YDErrorCode.h"

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

class YDDaemonRequest;
class YDDeploymentService;

// Turns one request payload into its answer payload (UTF-8 JSON). Every command but
// getProducts answers with the envelope {"status":1,"data":...} or
// {"status":0,"errorCode":N,"errorString":"..."}; getProducts answers with the bare object
// of products. Safe to call from many threads: commands that read or change the registry
// run one at a time, getStatus never waits for them.
class YDDaemonCommands
{
public:
    explicit YDDaemonCommands(YDDeploymentService& service);

    // A null byte array means the request gets no answer: getProducts has no way to
    // report a failure, so the connection is closed instead.
    QByteArray answer(const QByteArray& payload);
    // The answer when it needs no registry, so that it never waits (getStatus, and
    // requests that are no command); nothing for a command that answer() has to run.
    std::optional<QByteArray> quickAnswer(const QByteArray& payload);
    static QByteArray errorAnswer(YD_ERROR_CODE code, const QString& text);

private:
    std::optional<QByteArray> respond(const QByteArray& payload, bool mayWait);
    // The answer's data, or an empty text for none.
    QString run(const YDDaemonRequest& request, const QByteArray& command);
    QByteArray productsAnswer();

    YDDeploymentService& _service;
    std::mutex _mutex;
};

#endif
