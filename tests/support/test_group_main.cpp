// main() of a test program that holds the tests of one folder: runs the one
// test named by the first argument and passes the other arguments to QtTest.

#include "support/test_registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, tovra_test::Entry> &registry()
{
    static std::map<std::string, tovra_test::Entry> tests;
    return tests;
}

// "/…/tests/core/storage/tst_store_customers.cpp" -> "store_customers"
std::string testName(const char *file)
{
    std::string name = file;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    if (name.rfind("tst_", 0) == 0)
        name.erase(0, 4);
    return name;
}

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s <test> [QtTest options]\ntests:\n", program);
    for (const auto &[name, entry] : registry())
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}

} // namespace

bool tovra_test::registerTest(const char *file, Entry entry)
{
    registry()[testName(file)] = entry;
    return true;
}

int main(int argc, char *argv[])
{
    if (argc < 2 || argv[1][0] == '-')
        return usage(argv[0]);
    const auto found = registry().find(testName(argv[1]));
    if (found == registry().end()) {
        std::fprintf(stderr, "%s: no test named %s\n", argv[0], argv[1]);
        return usage(argv[0]);
    }
    // QtTest sees the program name followed by the options after the test name.
    std::vector<char *> args;
    args.push_back(argv[0]);
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return found->second(argc - 1, args.data());
}
