#ifndef YDPERSISTENTOBJECT_H
#define YDPERSISTENTOBJECT_H

class YDDatabase;

// Base of every record the application store keeps. Each operation returns true on
// success.
class YDPersistentObject
{
public:
    YDPersistentObject() = default;
    YDPersistentObject(const YDPersistentObject&) = default;
    YDPersistentObject& operator=(const YDPersistentObject&) = default;
    virtual ~YDPersistentObject() = default;

    virtual bool store(YDDatabase& db) = 0;
    virtual bool update(YDDatabase& db) = 0;
    virtual bool erase(YDDatabase& db) = 0;
};

#endif
