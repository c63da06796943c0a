/* Preloaded into a PHP process by a test: every attempt to create a recursive pthread
 * mutex fails with EAGAIN, as it would when the system runs out of resources. The
 * module's log set-up is the first to need one, so its start-up takes the disabled path. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attr)
{
    static int (*real_init)(pthread_mutex_t*, const pthread_mutexattr_t*);
    int type;
    if (attr && pthread_mutexattr_gettype(attr, &type) == 0 && type == PTHREAD_MUTEX_RECURSIVE)
        return EAGAIN;
    if (!real_init)
        real_init = (int (*)(pthread_mutex_t*, const pthread_mutexattr_t*))dlsym(RTLD_NEXT, "pthread_mutex_init");
    return real_init(mutex, attr);
}
