#ifndef YDZIPDECOMPRESSOR_H
#define YDZIPDECOMPRESSOR_H

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>

// Turns the compressed data of one zip member back into its bytes, piece by piece, with
// fixed buffers: the caller hands in input as it reads it and takes output as it comes.
// Every method that unzip reads or that current zip writers use is here except Deflate64,
// for which no maintained decoder library exists (YDZipArchive has the unzip program read
// those); the decoders' memory is bounded, so a
// member cannot make one allocate more than a few hundred megabytes whatever it claims.
class YDZipDecompressor
{
public:
    enum Status { PROGRESS, STREAM_END, DAMAGED };

    static const quint16 STORED = 0;
    static const quint16 DEFLATED = 8;
    static const quint16 DEFLATE64 = 9;
    static const quint16 BZIP2 = 12;
    static const quint16 LZMA = 14;
    static const quint16 ZSTD = 93;
    static const quint16 XZ = 95;

    virtual ~YDZipDecompressor();

    // The decoder for a compressed (not stored) member, or nullptr when the method is not
    // supported. size is the recorded uncompressed size; flags are the member's flags.
    static std::unique_ptr<YDZipDecompressor> create(quint16 method, quint64 size, quint16 flags);
    // "method 12 (bzip2)", for messages.
    static QString describe(quint16 method);

    // Consumes input from (*input, *inputSize) and writes at most outputSize bytes to
    // output; both pointers and sizes are advanced past what was used. PROGRESS means more
    // input or output room is wanted.
    virtual Status decompress(const char** input, size_t* inputSize, char* output, size_t* outputSize) = 0;
    // False when the decoder could not be set up.
    virtual bool isReady() const = 0;
};

#endif
