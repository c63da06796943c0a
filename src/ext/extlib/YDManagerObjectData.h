#ifndef YDMANAGEROBJECTDATA_H
#define YDMANAGEROBJECTDATA_H

class YDRequestConnection;

// The native state of one manager object: its connection to the daemon, owned.
class YDManagerObjectData
{
public:
    explicit YDManagerObjectData(YDRequestConnection* requestConnection);
    virtual ~YDManagerObjectData();

    YDManagerObjectData(const YDManagerObjectData&) = delete;
    YDManagerObjectData& operator=(const YDManagerObjectData&) = delete;

    YDRequestConnection* getRequestConnection() const { return _requestConnection; }

private:
    YDRequestConnection* _requestConnection;
};

#endif
