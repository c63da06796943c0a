#ifndef YDDAEMONCOMMANDS_H
#define YDDAEMONCOMMANDS_H

#include "YDClientIdentity.h"
#include "YDDaemonError.h"
#include "YDDaemonRequest.h"
#include "YDErrorCode.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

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
//
// A payload is read once into a Request; the server decides from it where the command
// runs, and the command runs from it.
class YDDaemonCommands
{
public:
    typedef std::chrono::steady_clock Clock;
    // QUICK: answered at once, without the registry; READ: runs beside changes.
    enum Kind { QUICK, READ, CHANGE };
    struct Command;

    // A payload read once: its members and its command's entry in the table, or, when it
    // is no request of a known command, the error it is answered with.
    struct Request
    {
        YDDaemonRequest members;
        QByteArray command; // empty when the payload names none
        const Command* entry = nullptr;
        std::optional<YDDaemonError> failure;

        // A request that fails is answered at once with its error.
        Kind kind() const;
    };

    explicit YDDaemonCommands(YDDeployment& service,
                              std::chrono::milliseconds timeLimit = std::chrono::milliseconds(30000));

    static Request read(const QByteArray& payload);
    // arrived is when the request was complete; a stage opens its package with the
    // sender's rights.
    QByteArray answer(const Request& request, Clock::time_point arrived = Clock::now(),
                      const YDClientIdentity& sender = YDClientIdentity::ofThisProcess());
    QByteArray answer(const QByteArray& payload, Clock::time_point arrived = Clock::now(),
                      const YDClientIdentity& sender = YDClientIdentity::ofThisProcess());
    void allowChangesFromUnknownSenders(bool allowed) { _unknownSendersMayChange = allowed; }
    static QByteArray errorAnswer(YD_ERROR_CODE code, const QString& text);

private:
    QByteArray run(const Request& request, Clock::time_point deadline, const YDClientIdentity& sender);
    QByteArray getStatus(const Request&, Clock::time_point, const YDClientIdentity&);
    QByteArray getProducts(const Request&, Clock::time_point, const YDClientIdentity&);
    QByteArray getProductById(const Request& request, Clock::time_point, const YDClientIdentity&);
    QByteArray getNodes(const Request&, Clock::time_point, const YDClientIdentity&);
    QByteArray stage(const Request& request, Clock::time_point deadline, const YDClientIdentity& sender);
    QByteArray activate(const Request& request, Clock::time_point deadline, const YDClientIdentity&);
    QByteArray rollback(const Request& request, Clock::time_point deadline, const YDClientIdentity&);
    QByteArray remove(const Request& request, Clock::time_point deadline, const YDClientIdentity&);

    // The one table of commands, by name.
    static const Command COMMANDS[];

    YDDeployment& _service;
    std::chrono::milliseconds _timeLimit;
    bool _unknownSendersMayChange = false;
};

// One row of the command table: a command's name, where it runs and what runs it.
struct YDDaemonCommands::Command
{
    const char* name;
    Kind kind;
    QByteArray (YDDaemonCommands::*run)(const Request&, Clock::time_point, const YDClientIdentity&);
};

#endif
