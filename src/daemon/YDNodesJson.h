#ifndef YDNODESJSON_H
#define YDNODESJSON_H

#include <QByteArray>
#include <QList>
#include <QString>

// The data of the answer to getNodes: a JSON list with every node of the fleet (a single
// daemon is a fleet of one), each with the state of every application version on it.
class YDNodesJson
{
public:
    struct Version
    {
        QString applicationId; // /shop@1.2
        QByteArray sha256;     // of the package the node staged it from; the fleet's own
        QString state;         // fetching, staged, active, inactive or failed
        QString reason;        // why it failed
    };

    struct Node
    {
        QString name;
        qint64 secondsSinceHeartbeat = 0;
        bool live = false;
        QList<Version> versions;
    };

    // The state texts of a version's status number.
    static QString stateOfStatus(int status);
    static QByteArray write(const QList<Node>& nodes);
};

#endif
