/*
 * Tests YMutex: it is recursive, unlocking from a thread that does not own it throws a YException
 * naming EPERM, and destroying it while locked reports EBUSY on standard error instead of
 * throwing. Also tests YLocker, which holds the mutex for its scope.
 */
#include "YException.h"
#include "YLocker.h"
#include "YMutex.h"

#include <gtest/gtest.h>
#include <thread>

TEST(YMutex, IsRecursive)
{
    YMutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    mutex.unlock();
    EXPECT_EQ(QString("instance of YMutex"), mutex.toString());
}

TEST(YMutex, UnlockByAnotherThreadThrowsEperm)
{
    YMutex mutex;
    mutex.lock();
    std::string message;
    std::thread other([&] {
        try {
            mutex.unlock();
        } catch (const YException& e) {
            message = e.what();
        }
    });
    other.join();
    EXPECT_EQ("failed to unlock() YMutex: EPERM", message);
    // The owner releases it, so the mutex is not destroyed while locked.
    mutex.unlock();
}

TEST(YMutex, DestroyingALockedMutexDoesNotThrow)
{
    auto* mutex = new YMutex;
    mutex->lock();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(delete mutex); // EBUSY is reported on standard error instead
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("pthread_mutex_destroy() failed: EBUSY\n", err);
}

TEST(YLocker, LocksForItsScopeAndCanUnlockEarly)
{
    YMutex mutex;
    {
        YLocker<YMutex> locker(&mutex);
        EXPECT_EQ(&mutex, locker.lock());
        // Throws because the locker's thread owns the mutex.
        std::thread other([&] { EXPECT_THROW(mutex.unlock(), YException); });
        other.join();
        locker.unlock();
        // relock takes the mutex again, so scope exit has a lock to release.
        locker.relock();
    }
    // Released on scope exit: another thread can take and give back the mutex.
    std::thread other([&] {
        mutex.lock();
        mutex.unlock();
    });
    other.join();
}
