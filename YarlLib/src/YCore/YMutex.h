#ifndef YMUTEX_H
#define YMUTEX_H

#include "YPrintable.h"

#include <pthread.h>

// A recursive pthread mutex that reports failures as YException.
class YMutex : public YPrintable
{
public:
    YMutex();
    // Never throws: a failure to destroy the mutex is reported on standard error
    // (unless ignored), since an exception leaving a destructor ends the process.
    ~YMutex() override;

    YMutex(const YMutex&) = delete;
    YMutex& operator=(const YMutex&) = delete;

    void lock();
    void unlock();

    static void setIgnoreErrorsInDtor(bool ignore);
    QString toString() const override;

private:
    // The name of a pthread error number ("EPERM", ...), or the number itself.
    static QString getErrorStr(int err);

    pthread_mutex_t _mutex;
    static bool _ignoreErrorsInDtor;
};

#endif
