/*
 * Wraps zlib, libbzip2, liblzma and libzstd behind the one YDZipDecompressor interface so a zip
 * reader can decode a member's data in pieces. create picks a decoder by zip method number and
 * returns nullptr for any other method, including stored and Deflate64. The caller then calls
 * decompress again and again, each time handing in the input it has left and an output buffer,
 * until STREAM_END or DAMAGED. Each decoder keeps its library stream between calls, so a member
 * must go through a single decoder from its first byte. describe only names methods for messages.
 */
#include "YDZipDecompressor.h"

#include <algorithm>
#include <bzlib.h>
#include <cstring>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

namespace {

// Large enough for what zip writers use at their strongest settings (xz -9 and 7-Zip's
// ultra LZMA take 64 MB dictionaries), small enough that a lying header cannot make the
// process allocate gigabytes.
const uint64_t LZMA_MEMORY_LIMIT = 256 * 1024 * 1024;
// zstd frames that ask for a window larger than 2^27 bytes (128 MiB) are refused, which decompress
// reports as DAMAGED.
const int ZSTD_WINDOW_LOG_MAX = 27;
// Bit 1 of an LZMA member's flags: its data ends with an end-of-stream marker.
const quint16 FLAG_LZMA_END_MARKER = 0x0002;
// Version (2 bytes) and properties size (2 bytes) before the properties.
const size_t LZMA_ZIP_HEADER_SIZE = 4;
// One byte of lc/lp/pb settings and a four-byte dictionary size, as a .lzma header also begins.
const size_t LZMA_PROPERTIES_SIZE = 5;

class Inflater : public YDZipDecompressor
{
public:
    // A negative window size makes zlib read raw deflate data with no zlib header or checksum,
    // which is the form zip stores.
    Inflater() { _ready = inflateInit2(&_stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() override
    {
        if (_ready)
            inflateEnd(&_stream);
    }
    bool isReady() const override { return _ready; }
    Status decompress(const char** input, size_t* inputSize, char* output, size_t* outputSize) override
    {
        _stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(*input));
        _stream.avail_in = uInt(*inputSize);
        _stream.next_out = reinterpret_cast<Bytef*>(output);
        _stream.avail_out = uInt(*outputSize);
        const int status = inflate(&_stream, Z_NO_FLUSH);
        *input = reinterpret_cast<const char*>(_stream.next_in);
        *inputSize = _stream.avail_in;
        *outputSize -= _stream.avail_out;
        if (status == Z_STREAM_END)
            return STREAM_END;
        // Z_BUF_ERROR only means no progress was possible with these buffers, so the caller is
        // asked for more input or output room instead of giving up.
        return status == Z_OK || status == Z_BUF_ERROR ? PROGRESS : DAMAGED;
    }

private:
    z_stream _stream = {};
    bool _ready;
};

class Bzip2Decoder : public YDZipDecompressor
{
public:
    // small = 0 picks libbzip2's faster decoding, which uses more memory.
    Bzip2Decoder() { _ready = BZ2_bzDecompressInit(&_stream, 0, 0) == BZ_OK; }
    ~Bzip2Decoder() override
    {
        if (_ready)
            BZ2_bzDecompressEnd(&_stream);
    }
    bool isReady() const override { return _ready; }
    Status decompress(const char** input, size_t* inputSize, char* output, size_t* outputSize) override
    {
        _stream.next_in = const_cast<char*>(*input);
        _stream.avail_in = unsigned(*inputSize);
        _stream.next_out = output;
        _stream.avail_out = unsigned(*outputSize);
        const int status = BZ2_bzDecompress(&_stream);
        *input = _stream.next_in;
        *inputSize = _stream.avail_in;
        *outputSize -= _stream.avail_out;
        if (status == BZ_STREAM_END)
            return STREAM_END;
        return status == BZ_OK ? PROGRESS : DAMAGED;
    }

private:
    bz_stream _stream = {};
    bool _ready;
};

// Both LZMA flavours go through liblzma: XZ members hold a whole .xz stream; LZMA members
// hold a small zip header, the coder's properties and raw LZMA data, which is fed to the
// .lzma decoder behind a header rebuilt from those properties and the recorded size.
class LzmaDecoder : public YDZipDecompressor
{
public:
    static std::unique_ptr<LzmaDecoder> xz()
    {
        auto decoder = std::unique_ptr<LzmaDecoder>(new LzmaDecoder());
        // Flags 0 make the decoder stop after the first .xz stream. A stream that needs more than
        // the memory limit fails in lzma_code and comes out as DAMAGED.
        decoder->_ready = lzma_stream_decoder(&decoder->_stream, LZMA_MEMORY_LIMIT, 0) == LZMA_OK;
        return decoder;
    }
    static std::unique_ptr<LzmaDecoder> zipLzma(quint64 size, bool endMarker)
    {
        auto decoder = std::unique_ptr<LzmaDecoder>(new LzmaDecoder());
        decoder->_ready = lzma_alone_decoder(&decoder->_stream, LZMA_MEMORY_LIMIT) == LZMA_OK;
        decoder->_zipHeaderLeft = LZMA_ZIP_HEADER_SIZE + LZMA_PROPERTIES_SIZE;
        // The .lzma header uses an all-ones size to mean the size is unknown, so the decoder then
        // stops at the end marker rather than after a byte count.
        decoder->_knownSize = endMarker ? UINT64_MAX : size;
        return decoder;
    }
    ~LzmaDecoder() override { lzma_end(&_stream); }
    bool isReady() const override { return _ready; }
    Status decompress(const char** input, size_t* inputSize, char* output, size_t* outputSize) override
    {
        if (_zipHeaderLeft > 0 && !takeZipHeader(input, inputSize, output, *outputSize))
            return DAMAGED;
        // The zip header is still incomplete and all the input went into it, so nothing was
        // written and more input is asked for.
        if (_zipHeaderLeft > 0) {
            *outputSize = 0;
            return PROGRESS;
        }
        _stream.next_in = reinterpret_cast<const uint8_t*>(*input);
        _stream.avail_in = *inputSize;
        _stream.next_out = reinterpret_cast<uint8_t*>(output);
        _stream.avail_out = *outputSize;
        const lzma_ret status = lzma_code(&_stream, LZMA_RUN);
        *input = reinterpret_cast<const char*>(_stream.next_in);
        *inputSize = _stream.avail_in;
        *outputSize -= _stream.avail_out;
        if (status == LZMA_STREAM_END)
            return STREAM_END;
        return status == LZMA_OK || status == LZMA_BUF_ERROR ? PROGRESS : DAMAGED;
    }

private:
    LzmaDecoder() = default;

    // Collects the zip header, checks it, and hands the .lzma decoder its own header: the
    // five property bytes and the uncompressed size (all ones when an end marker says
    // where the data ends). Reading a header writes no output, but the decoder only reads
    // when it has room for some.
    bool takeZipHeader(const char** input, size_t* inputSize, char* output, size_t outputSize)
    {
        const size_t wanted = LZMA_ZIP_HEADER_SIZE + LZMA_PROPERTIES_SIZE;
        const size_t count = std::min(_zipHeaderLeft, *inputSize);
        std::memcpy(_zipHeader + (wanted - _zipHeaderLeft), *input, count);
        *input += count;
        *inputSize -= count;
        _zipHeaderLeft -= count;
        if (_zipHeaderLeft > 0)
            return true;
        // Bytes 2 and 3 hold the properties size little-endian and must read 5, 0. The version in
        // bytes 0 and 1 is not checked.
        if (_zipHeader[2] != LZMA_PROPERTIES_SIZE || _zipHeader[3] != 0)
            return false;
        uint8_t header[LZMA_PROPERTIES_SIZE + 8];
        std::memcpy(header, _zipHeader + LZMA_ZIP_HEADER_SIZE, LZMA_PROPERTIES_SIZE);
        for (int i = 0; i < 8; ++i)
            header[LZMA_PROPERTIES_SIZE + size_t(i)] = uint8_t(_knownSize >> (8 * i));
        _stream.next_in = header;
        _stream.avail_in = sizeof header;
        _stream.next_out = reinterpret_cast<uint8_t*>(output);
        _stream.avail_out = outputSize;
        const lzma_ret status = lzma_code(&_stream, LZMA_RUN);
        // The rebuilt header counts as accepted only when liblzma took all 13 bytes and wrote no
        // output.
        return status == LZMA_OK && _stream.avail_in == 0 && _stream.avail_out == outputSize;
    }

    lzma_stream _stream = LZMA_STREAM_INIT;
    bool _ready = false;
    size_t _zipHeaderLeft = 0;
    uint64_t _knownSize = UINT64_MAX;
    uint8_t _zipHeader[LZMA_ZIP_HEADER_SIZE + LZMA_PROPERTIES_SIZE] = {};
};

class ZstdDecoder : public YDZipDecompressor
{
public:
    ZstdDecoder() : _stream(ZSTD_createDStream())
    {
        // If the stream cannot be created or the window limit cannot be set, isReady is false.
        _ready = _stream && !ZSTD_isError(ZSTD_DCtx_setParameter(_stream, ZSTD_d_windowLogMax, ZSTD_WINDOW_LOG_MAX));
    }
    ~ZstdDecoder() override { ZSTD_freeDStream(_stream); }
    bool isReady() const override { return _ready; }
    Status decompress(const char** input, size_t* inputSize, char* output, size_t* outputSize) override
    {
        ZSTD_inBuffer in = {*input, *inputSize, 0};
        ZSTD_outBuffer out = {output, *outputSize, 0};
        const size_t status = ZSTD_decompressStream(_stream, &out, &in);
        *input += in.pos;
        *inputSize -= in.pos;
        *outputSize = out.pos;
        if (ZSTD_isError(status))
            return DAMAGED;
        // A return of 0 means a frame was decoded and fully flushed. Any other value is only a
        // hint at how much more input is wanted.
        return status == 0 ? STREAM_END : PROGRESS;
    }

private:
    ZSTD_DStream* _stream;
    bool _ready;
};

} // namespace

YDZipDecompressor::~YDZipDecompressor() = default;

std::unique_ptr<YDZipDecompressor> YDZipDecompressor::create(quint16 method, quint64 size, quint16 flags)
{
    switch (method) {
    case DEFLATED:
        return std::make_unique<Inflater>();
    case BZIP2:
        return std::make_unique<Bzip2Decoder>();
    case LZMA:
        // The flag test is turned into a bool, so only whether the end-marker bit is set reaches
        // zipLzma.
        return LzmaDecoder::zipLzma(size, flags & FLAG_LZMA_END_MARKER);
    case XZ:
        return LzmaDecoder::xz();
    case ZSTD:
        return std::make_unique<ZstdDecoder>();
    default:
        return nullptr;
    }
}

QString YDZipDecompressor::describe(quint16 method)
{
    const char* name = nullptr;
    switch (method) {
    case STORED: name = "stored"; break;
    case DEFLATED: name = "deflate"; break;
    case DEFLATE64: name = "Deflate64"; break;
    case BZIP2: name = "bzip2"; break;
    case LZMA: name = "LZMA"; break;
    case ZSTD: name = "zstd"; break;
    case XZ: name = "XZ"; break;
    // Methods 1, 6 and 98 get names here for clearer messages, but create has no decoder for them.
    // For example, describe(12) gives "12 (bzip2)" and describe(7) gives just "7".
    case 1: name = "shrink"; break;
    case 6: name = "implode"; break;
    case 98: name = "PPMd"; break;
    default: break;
    }
    return name ? QString("%1 (%2)").arg(method).arg(name) : QString::number(method);
}
