# Locates the PHP engine's headers, the command-line interpreter and PHP's own test runner.
# YARL_PHP_VERSION (for example 8.4) picks one of several installed engines; empty means the
# system's default php-config.
set(YARL_PHP_VERSION "$ENV{YARL_PHP_VERSION}" CACHE STRING "PHP engine to build against (8.2, 8.4); empty: the default")
find_program(PHP_CONFIG NAMES php-config${YARL_PHP_VERSION} REQUIRED)
execute_process(COMMAND ${PHP_CONFIG} --include-dir OUTPUT_VARIABLE PHP_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PHP_CONFIG} --extension-dir OUTPUT_VARIABLE PHP_EXTENSION_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PHP_CONFIG} --php-binary OUTPUT_VARIABLE PHP_BINARY OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PHP_CONFIG} --version OUTPUT_VARIABLE PHP_FULL_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PHP_CONFIG} --phpapi OUTPUT_VARIABLE PHP_API_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PHP_CONFIG} --prefix OUTPUT_VARIABLE PHP_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PHP_CONFIG} --ini-dir OUTPUT_VARIABLE PHP_INI_SCAN_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+\\.[0-9]+" PHP_VERSION "${PHP_FULL_VERSION}")
# The interpreter the tests run; YARL_PHP_EXECUTABLE replaces it (the sanitizer builds of
# scripts/sanitize.sh give a wrapper that preloads the sanitizer runtime).
set(YARL_PHP_EXECUTABLE "" CACHE FILEPATH "PHP interpreter command for the tests; empty: php-config's")
if(YARL_PHP_EXECUTABLE)
  set(PHP_EXECUTABLE ${YARL_PHP_EXECUTABLE})
else()
  set(PHP_EXECUTABLE ${PHP_BINARY})
endif()
get_filename_component(PHP_API_DIR ${PHP_EXTENSION_DIR} NAME)
# Debian keeps one ini file per module in mods-available beside the SAPIs' folders
# (/etc/php/8.4/cli/conf.d -> /etc/php/8.4/mods-available); phpenmod links it into each SAPI.
get_filename_component(PHP_SAPI_CONFIG_DIR ${PHP_INI_SCAN_DIR} DIRECTORY)
get_filename_component(PHP_CONFIG_DIR ${PHP_SAPI_CONFIG_DIR} DIRECTORY)
set(PHP_MODS_AVAILABLE_DIR ${PHP_CONFIG_DIR}/mods-available CACHE PATH "Where the module's ini file is installed")
message(STATUS "PHP ${PHP_FULL_VERSION} (API ${PHP_API_VERSION}): ${PHP_EXECUTABLE}")
set(PHP_INCLUDE_DIRS
  ${PHP_INCLUDE_DIR} ${PHP_INCLUDE_DIR}/main ${PHP_INCLUDE_DIR}/TSRM
  ${PHP_INCLUDE_DIR}/Zend ${PHP_INCLUDE_DIR}/ext ${PHP_INCLUDE_DIR}/ext/date/lib)
find_file(PHP_RUN_TESTS run-tests.php PATHS /usr/lib/php/${PHP_API_DIR}/build NO_DEFAULT_PATH REQUIRED)

# Engine headers for code that talks to the engine (the module, the environment functions).
add_library(php_headers INTERFACE)
target_include_directories(php_headers SYSTEM INTERFACE ${PHP_INCLUDE_DIRS})
