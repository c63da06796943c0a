# add_phpt_tests(<dir> [MODULES <target>...]) registers every .phpt file below <dir> as one
# CTest test, run by PHP's own run-tests.php with a clean ini (-n) and the freshly built
# module loaded through -d extension=. MODULES names further test-only modules to load.
# A test skipped for a reason not listed in tests/phpt/expected-skips.txt fails.
configure_file(${PHP_RUN_TESTS} ${CMAKE_BINARY_DIR}/run-tests.php COPYONLY)

function(add_phpt_tests dir)
  cmake_parse_arguments(PHPT "" "" "MODULES" ${ARGN})
  set(module_args -d extension=$<TARGET_FILE:yarl_deployment>)
  foreach(module ${PHPT_MODULES})
    list(APPEND module_args -d extension=$<TARGET_FILE:${module}>)
  endforeach()
  file(GLOB_RECURSE phpt_files CONFIGURE_DEPENDS ${dir}/*.phpt)
  foreach(file ${phpt_files})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${file})
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env
        YARL_EXPECTED_SKIPS=${CMAKE_SOURCE_DIR}/tests/phpt/expected-skips.txt
        TEST_PHP_EXECUTABLE=${PHP_EXECUTABLE}
        YARL_BUILD_DIR=${CMAKE_BINARY_DIR}
        YARL_SOURCE_DIR=${CMAKE_SOURCE_DIR}
        YARL_MODULE=$<TARGET_FILE:yarl_deployment>
        ${CMAKE_SOURCE_DIR}/cmake/run-phpt.sh ${PHP_EXECUTABLE} -n ${CMAKE_BINARY_DIR}/run-tests.php -q --show-diff -n ${module_args} ${file})
  endforeach()
endfunction()
