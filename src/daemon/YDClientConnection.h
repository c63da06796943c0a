#ifndef YDCLIENTCONNECTION_H
#define YDCLIENTCONNECTION_H

#include <QByteArray>
#include <QString>
#include <chrono>

// One accepted client: it sends one framed request (its decimal byte length, ":" and the
// payload) and gets one framed answer, then the connection is closed. The client is not
// trusted: the request size is capped, every wait has a time limit, and every wait also
// ends when the daemon is told to stop (the stop descriptor becomes readable).
class YDClientConnection
{
public:
    enum { MAX_REQUEST_SIZE = 1024 * 1024 };
    enum Outcome {
        REQUEST,   // a complete request
        BAD_FRAME, // not a frame this daemon accepts; problem() says why
        CLOSED,    // the client closed before the request was complete
        TIMED_OUT, // the request did not arrive within the time limit
        STOPPED    // the daemon is stopping
    };

    // Takes ownership of the descriptor. timeLimit bounds the whole request and the whole
    // answer, each.
    YDClientConnection(int fd, int stopFd, std::chrono::milliseconds timeLimit);
    ~YDClientConnection();
    YDClientConnection(const YDClientConnection&) = delete;
    YDClientConnection& operator=(const YDClientConnection&) = delete;

    Outcome readRequest(QByteArray* payload);
    QString problem() const { return _problem; }
    bool sendAnswer(const QByteArray& payload);
    // The payload's decimal byte length, ":" and the payload.
    static QByteArray frame(const QByteArray& payload);
    // Ends the connection: what the client still sends is read and dropped for a moment,
    // so that closing does not reset the connection before the client has read the answer.
    void finish();

private:
    typedef std::chrono::steady_clock Clock;
    enum Wait { READY, TIME_UP, STOP };

    // A stoppable wait also ends when the daemon is told to stop; sending an answer is
    // not stoppable, so that a command that ran to its end is still answered.
    Wait waitFor(short events, Clock::time_point deadline, bool stoppable = true) const;
    // Reads what has arrived, appending to the buffer; 0 when the client closed, -1 on error.
    long receive(QByteArray* buffer, long most);
    // The declared length once the prefix is complete, 0 while it is not, -1 for a bad one.
    qint64 declaredLength(const QByteArray& received);

    int _fd;
    int _stopFd;
    std::chrono::milliseconds _timeLimit;
    QString _problem;
};

#endif
