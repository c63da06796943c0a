#ifndef YDSHA256_H
#define YDSHA256_H

#include <QByteArray>
#include <memory>

struct evp_md_ctx_st;

// SHA-256 through OpenSSL's libcrypto, which uses the processor's SHA instructions: the
// fleet hashes every package once where it is stored and once on every node that fetches
// it, and Qt's own implementation takes several times as long.
class YDSha256
{
public:
    YDSha256();
    ~YDSha256();
    YDSha256(const YDSha256&) = delete;
    YDSha256& operator=(const YDSha256&) = delete;

    void addData(const QByteArray& data);
    // The digest as lower-case hex; the object is done with.
    QByteArray hexResult();

private:
    evp_md_ctx_st* _context;
};

#endif
