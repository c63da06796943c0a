#ifndef YARL_EXPORT_H
#define YARL_EXPORT_H

// The server-environment functions are looked up by name (dlsym) by the product's other
// modules, so they keep C names and stay visible although everything else is hidden.
#define YARL_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define YARL_BEGIN_C_DECLS extern "C" {
#define YARL_END_C_DECLS }
#else
#define YARL_BEGIN_C_DECLS
#define YARL_END_C_DECLS
#endif

#endif
