/*
 * Wraps one recursive pthread mutex. lock and unlock turn a nonzero pthread result into a
 * YException whose text names the error. The destructor never throws: it prints a failed destroy
 * to standard error unless a process-wide flag, shared by every instance, silences it.
 */
#include "YMutex.h"

#include "YException.h"

#include <cerrno>
#include <cstdio>

// Static, so one setIgnoreErrorsInDtor call affects the destructor of every YMutex in the process.
bool YMutex::_ignoreErrorsInDtor = false;

YMutex::YMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // A thread that already holds a recursive mutex may lock it again, but it must unlock it the
    // same number of times.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int err = pthread_mutex_init(&_mutex, &attr);
    // The attribute is destroyed before the result is checked, so it is released on the throwing
    // path too.
    pthread_mutexattr_destroy(&attr);
    if (err != 0)
        throw YException(QString("pthread_mutex_init() failed: %1").arg(getErrorStr(err)));
}

YMutex::~YMutex()
{
    int err = pthread_mutex_destroy(&_mutex);
    if (err != 0 && !_ignoreErrorsInDtor) {
        QByteArray text = QString("pthread_mutex_destroy() failed: %1").arg(getErrorStr(err)).toLatin1();
        fprintf(stderr, "%s\n", text.constData());
    }
}

void YMutex::lock()
{
    int err = pthread_mutex_lock(&_mutex);
    if (err != 0)
        throw YException(QString("failed to lock() YMutex: %1").arg(getErrorStr(err)));
}

void YMutex::unlock()
{
    int err = pthread_mutex_unlock(&_mutex);
    if (err != 0)
        throw YException(QString("failed to unlock() YMutex: %1").arg(getErrorStr(err)));
}

void YMutex::setIgnoreErrorsInDtor(bool ignore)
{
    _ignoreErrorsInDtor = ignore;
}

QString YMutex::toString() const
{
    return QStringLiteral("instance of YMutex");
}

QString YMutex::getErrorStr(int err)
{
    switch (err) {
    case EPERM: return QStringLiteral("EPERM");
    case EAGAIN: return QStringLiteral("EAGAIN");
    case ENOMEM: return QStringLiteral("ENOMEM");
    case EBUSY: return QStringLiteral("EBUSY");
    case EINVAL: return QStringLiteral("EINVAL");
    case EDEADLK: return QStringLiteral("EDEADLK");
    // Any code not listed here appears as its decimal number.
    default: return QString::number(err);
    }
}
