/*
 * Feeds data in any number of pieces into one OpenSSL SHA-256 context made at construction, and
 * hexResult finalises that context once.
 */
#include "YDSha256.h"

#include <openssl/evp.h>
#include <stdexcept>

YDSha256::YDSha256() : _context(EVP_MD_CTX_new())
{
    if (!_context || EVP_DigestInit_ex(_context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

YDSha256::~YDSha256()
{
    EVP_MD_CTX_free(_context);
}

void YDSha256::addData(const QByteArray& data)
{
    EVP_DigestUpdate(_context, data.constData(), size_t(data.size()));
}

QByteArray YDSha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(_context, digest, &size);
    // For SHA-256 size is 32, so toHex yields 64 lower-case characters.
    return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
}
