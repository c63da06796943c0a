# Locates the PHP engine's headers, the command-line interpreter and PHP's own test runner.
find_program(PHP_CONFIG NAMES php-config8.2 php-config REQUIRED)
find_program(PHP_EXECUTABLE NAMES php8.2 php REQUIRED)
execute_process(COMMAND ${PHP_CONFIG} --include-dir OUTPUT_VARIABLE PHP_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PHP_CONFIG} --extension-dir OUTPUT_VARIABLE PHP_EXTENSION_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(PHP_API_DIR ${PHP_EXTENSION_DIR} NAME)
set(PHP_INCLUDE_DIRS
  ${PHP_INCLUDE_DIR} ${PHP_INCLUDE_DIR}/main ${PHP_INCLUDE_DIR}/TSRM
  ${PHP_INCLUDE_DIR}/Zend ${PHP_INCLUDE_DIR}/ext ${PHP_INCLUDE_DIR}/ext/date/lib)
find_file(PHP_RUN_TESTS run-tests.php PATHS /usr/lib/php/${PHP_API_DIR}/build NO_DEFAULT_PATH REQUIRED)

# Engine headers for code that talks to the engine (the module, the environment functions).
add_library(php_headers INTERFACE)
target_include_directories(php_headers SYSTEM INTERFACE ${PHP_INCLUDE_DIRS})
