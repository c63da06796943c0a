#ifndef YDDAEMONCOMMANDS_H
#define YDDAEMONCOMMANDS_H

#include "YDClientIdentity.h"
#include "YDErrorCode.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

class YDDaemonRequest;
class YDDeployment;

// Turns one request payload into its answer payload (UTF-8 JSON). Every command but
// getProducts answers with the envelope {"status":1,"data":...} or
// {"status":0,"errorCode":N,"errorString":"..."}; getProducts answers with the bare object
// of products when it succeeds, and with the same error envelope when it fails. Safe to
// call from many threads: reads never wait for changes, changes of one application wait
// for each other (YDDeploymentService), getStatus waits for nothing. Every command has a
// deadline, counted from when its request arrived: a command that cannot start in time,
// waits for another beyond it, or cannot finish its change (a stage's extraction
// included) before it, answers YD_ERROR_TIMEOUT and changes nothing. A sender whose
// identity is unknown (a TCP peer) may only read, unless changes from such senders are
// allowed: anyone who reaches a TCP port could otherwise deploy.
class YDDaemonCommands
{
public:
    typedef std::chrono::steady_clock Clock;

    explicit YDDaemonCommands(YDDeployment& service,
                              std::chrono::milliseconds timeLimit = std::chrono::milliseconds(30000));

    // arrived is when the request was complete; a stage opens its package with the
    // sender's rights.
    QByteArray answer(const QByteArray& payload, Clock::time_point arrived = Clock::now(),
                      const YDClientIdentity& sender = YDClientIdentity::ofThisProcess());
    void allowChangesFromUnknownSenders(bool allowed) { _unknownSendersMayChange = allowed; }
    // Whether the request only reads, so that it may run beside changes that take long.
    static bool isRead(const QByteArray& payload);
    // The answer when it needs no registry, so that it never waits (getStatus, and
    // requests that are no command); nothing for a command that answer() has to run.
    std::optional<QByteArray> quickAnswer(const QByteArray& payload);
    static QByteArray errorAnswer(YD_ERROR_CODE code, const QString& text);

private:
    std::optional<QByteArray> respond(const QByteArray& payload, bool mayWait, Clock::time_point deadline,
                                      const YDClientIdentity& sender);
    static bool isChange(const QByteArray& command);
    // The answer's data, or an empty text for none.
    QString run(const YDDaemonRequest& request, const QByteArray& command, Clock::time_point deadline,
                const YDClientIdentity& sender);

    YDDeployment& _service;
    std::chrono::milliseconds _timeLimit;
    bool _unknownSendersMayChange = false;
};

#endif
