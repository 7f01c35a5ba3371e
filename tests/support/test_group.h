#pragma once

// The tests of one folder are linked into one program (see
// tests/CMakeLists.txt). Each test file still ends with QTEST_MAIN or
// QTEST_GUILESS_MAIN; with this header included first (it is in every test
// program's precompiled header), those macros register the test under its
// file's name instead of defining main(), and the program's main() runs the
// test named on its command line: `core_storage store_customers -v2`.

#include "support/test_registry.h"

#include <QtTest/qtest.h>

// Every QTEST_*_MAIN macro expands to this one; its body is QtTest's own.
// The names carry the test class's name, so that several test files can be
// compiled as one unit (a unity build).
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    static int tovraTestEntry_##TestObject(int argc, char *argv[])                                 \
    {                                                                                              \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                    \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    [[maybe_unused]] static const bool tovraTestRegistered_##TestObject =                          \
        ::tovra_test::registerTest(__FILE__, &tovraTestEntry_##TestObject);
