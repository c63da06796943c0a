/*
 * Owns one connection to the daemon; on destruction it disconnects and deletes it, and a null
 * connection is left alone.
 */
#include "YDManagerObjectData.h"

#include "YDRequestConnection.h"

YDManagerObjectData::YDManagerObjectData(YDRequestConnection* requestConnection)
    : _requestConnection(requestConnection)
{
}

YDManagerObjectData::~YDManagerObjectData()
{
    if (_requestConnection) {
        _requestConnection->disconnect();
        delete _requestConnection;
        _requestConnection = nullptr;
    }
}
