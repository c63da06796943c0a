#ifndef SAMPLEJSON_H
#define SAMPLEJSON_H

#include <QByteArray>

// JSON documents shaped like the records the deployment tools exchange: objects of
// short strings and small integers, no escapes. The same seed gives the same bytes.
class SampleJson
{
public:
    // An array of records, at least minBytes long.
    static QByteArray recordArray(int minBytes);
    // One request of about 200 bytes.
    static QByteArray request();
    // The daemon's answer to a stage, built by the daemon's own records (about 200 bytes):
    // the status and the staged version.
    static QByteArray stageAnswer();
};

#endif
