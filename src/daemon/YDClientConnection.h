#ifndef YDCLIENTCONNECTION_H
#define YDCLIENTCONNECTION_H

#include "YDObject.h"

#include <QByteArray>
#include <QString>

// One accepted client: it sends one framed request (its decimal byte length, ":" and the
// payload) and gets one framed answer, then the connection is closed. The descriptor is
// non-blocking: every call does what the socket allows at once and says whether it has to
// be called again once the socket is ready, so that one thread can serve many clients.
// The client is not trusted: the request size is capped; time limits are the caller's. A
// frame that is refused leaves its reason in errorString() and errorCode().
class YDClientConnection : public YDObject
{
public:
    enum { MAX_REQUEST_SIZE = 1024 * 1024 };
    enum Outcome {
        INCOMPLETE, // call again when the socket is readable
        REQUEST,    // a complete request; see payload()
        BAD_FRAME,  // not a frame this daemon accepts; errorString() says why
        CLOSED      // the client closed before the request was complete
    };
    enum Progress {
        DONE,
        BLOCKED, // call again when the socket is ready
        FAILED   // the client is gone
    };

    // Takes ownership of the non-blocking descriptor.
    explicit YDClientConnection(int fd);
    ~YDClientConnection() override;
    YDClientConnection(const YDClientConnection&) = delete;
    YDClientConnection& operator=(const YDClientConnection&) = delete;

    int descriptor() const { return _fd; }

    // Reads what has arrived.
    Outcome readRequest();
    QByteArray payload() const { return _payload; }

    // Sends what the socket takes of the framed answer; continueSending() sends the rest.
    Progress sendAnswer(const QByteArray& payload);
    Progress continueSending();

    // Closing a socket that holds unread bytes resets the connection, and the client may
    // then lose the answer. That can only happen when the client sent more than its
    // request, or the request was refused before all of it was read.
    bool mayHoldUnreadBytes() const { return _mayHoldUnreadBytes; }
    // Ends sending and reads and drops what the client still sends; DONE once the client
    // has closed its end.
    Progress drain();
    Progress continueDraining();

private:
    // Reads at most `most` bytes, appending them; 0 when the client closed, -1 on error
    // (errno says which; EAGAIN when nothing has arrived).
    long receive(long most);
    // The declared length once the prefix is complete, 0 while it is not, -1 for a bad one.
    qint64 declaredLength();
    qint64 refuseFrame(const QString& reason);

    int _fd;
    QByteArray _received;
    qsizetype _prefixSize = 0;
    qint64 _length = 0;
    QByteArray _payload;
    QByteArray _answer;
    qsizetype _sent = 0;
    bool _mayHoldUnreadBytes = true;
};

#endif
