#include "YDebug.h"

YDebug::YDebugSink::YDebugSink(FILE* fstream, debug_level_t level, const QByteArray& streamName, bool ownsStream)
    : _globalDebugLevel(level), _fstream(fstream), _ownsStream(ownsStream), _streamName(streamName),
      _rotatable(false), _maxSize(0), _rotationSem(nullptr), _isDummy(false)
{
}

YDebug::YDebugSink::~YDebugSink()
{
    closeSink();
}

YDebug::YDebugSink* YDebug::YDebugSink::createDummy()
{
    YDebugSink* sink = new YDebugSink(nullptr, YERROR, QByteArray(), false);
    sink->_isDummy = true;
    return sink;
}

void YDebug::YDebugSink::closeSink()
{
    if (_fstream && _ownsStream)
        fclose(_fstream);
    _fstream = nullptr;
    _handleToCheckSize.close();
    // The rotation semaphore arrives with log rotation.
}

void YDebug::YDebugSink::reportFlushed()
{
}

bool YDebug::YDebugSink::rotateLogFile()
{
    return false;
}

qint32 YDebug::YDebugSink::getLogSize()
{
    return qint32(_handleToCheckSize.size());
}

void YDebug::YDebugSink::setRotationSize(int)
{
}
