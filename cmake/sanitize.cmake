# A build that runs under AddressSanitizer (with its leak check) and
# UndefinedBehaviorSanitizer, for scripts/test-sanitize. Off by default: an
# ordinary build is the same with or without this file.
#
# Undefined behaviour stops the program (-fno-sanitize-recover), so a fault
# fails its test rather than printing a line nobody reads. The tests get the
# sanitizers' options through CTest (TOVRA_SANITIZE_TEST_ENV), so a plain
# `ctest` in the build folder runs them the same way as the script.
option(TOVRA_SANITIZE "Build with -fsanitize=address,undefined" OFF)

set(TOVRA_SANITIZE_TEST_ENV "")
if(TOVRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(_supp "${PROJECT_SOURCE_DIR}/tests/sanitize")
  set(TOVRA_SANITIZE_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0:strict_init_order=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${_supp}/lsan.supp:print_suppressions=0")
  message(STATUS "Sanitizers: address, undefined")
endif()
