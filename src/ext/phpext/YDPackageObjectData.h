#ifndef YDPACKAGEOBJECTDATA_H
#define YDPACKAGEOBJECTDATA_H

class YDPackageHandler;

// The native state of one package object: its package handler, owned.
class YDPackageObjectData
{
public:
    explicit YDPackageObjectData(YDPackageHandler* packageHandler);
    virtual ~YDPackageObjectData();

    YDPackageObjectData(const YDPackageObjectData&) = delete;
    YDPackageObjectData& operator=(const YDPackageObjectData&) = delete;

    YDPackageHandler* getPackageHandler() const { return _packageHandler; }

private:
    YDPackageHandler* _packageHandler;
};

#endif
