#ifndef YARL_PHP_INI_H
#define YARL_PHP_INI_H

namespace yarlenv {

// The text of a directive in the engine's own configuration (php.ini, -d), or null when it
// is not set or is not a plain value (an "x[] = ..." entry is an array).
const char* phpIniText(const char* name);

} // namespace yarlenv

#endif
