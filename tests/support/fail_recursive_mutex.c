/* Preloaded into a PHP process by a test: every attempt to create a recursive pthread
 * mutex fails with EAGAIN, as it would when the system runs out of resources. The
 * module's log set-up is the first to need one, so its start-up takes the disabled path.
 * PHP loads modules with RTLD_DEEPBIND, which would bind the module to the system's
 * function before this one: dlopen here drops that flag. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

/* The build hides symbols by default: these two must be seen to interpose. */
#define INTERPOSED __attribute__((visibility("default")))

INTERPOSED int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attr)
{
    static int (*real_init)(pthread_mutex_t*, const pthread_mutexattr_t*);
    int type;
    if (attr && pthread_mutexattr_gettype(attr, &type) == 0 && type == PTHREAD_MUTEX_RECURSIVE)
        return EAGAIN;
    if (!real_init)
        real_init = (int (*)(pthread_mutex_t*, const pthread_mutexattr_t*))dlsym(RTLD_NEXT, "pthread_mutex_init");
    return real_init(mutex, attr);
}

INTERPOSED void* dlopen(const char* file, int mode)
{
    static void* (*real_dlopen)(const char*, int);
    if (!real_dlopen)
        real_dlopen = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    return real_dlopen(file, mode & ~RTLD_DEEPBIND);
}
