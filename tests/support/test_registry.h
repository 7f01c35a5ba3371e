#pragma once

// The list of tests in a test program that holds the tests of one folder
// (see test_group.h and test_group_main.cpp).

namespace tovra_test {

using Entry = int (*)(int argc, char **argv);

// Records the test of `file` (its __FILE__); returns true.
bool registerTest(const char *file, Entry entry);

} // namespace tovra_test
