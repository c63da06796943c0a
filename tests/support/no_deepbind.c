/* Preloaded into PHP by the sanitizer runs (scripts/sanitize.sh), before the sanitizer
 * runtime: PHP loads modules with RTLD_DEEPBIND, which the sanitizer runtimes refuse
 * ("incompatible with sanitizer runtime"), so dlopen here drops that flag and hands on to
 * the runtime's dlopen. Built without sanitizers. */
#define _GNU_SOURCE
#include <dlfcn.h>

/* The build hides symbols by default: this one must be seen to interpose. */
__attribute__((visibility("default"))) void* dlopen(const char* file, int mode)
{
    static void* (*next_dlopen)(const char*, int);
    if (!next_dlopen)
        next_dlopen = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    return next_dlopen(file, mode & ~RTLD_DEEPBIND);
}
