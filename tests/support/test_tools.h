// Tests that need a tool of the test packages (an oracle, an X server, a
// browser). Without the tool such a test is skipped, naming the package
// that brings it, so that a plain build's ctest says what it did not test;
// QM_REQUIRE_ALL_ORACLES=1 (the test command and CI set it) makes a missing
// tool a failure instead. ctest reports a test that gtest skipped as
// SKIPPED (the GoogleTest module's SKIP_REGULAR_EXPRESSION).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qmtest
{

// True when `name` is an executable file along PATH.
bool onPath(const std::string& name);

// Why the test cannot run: the first of these programs (name, package) that
// is not on PATH, as "NAME is not installed (PACKAGE)"; empty when all are.
std::string missingPrograms(const std::vector<std::pair<std::string, std::string>>& programs);

// QM_REQUIRE_ALL_ORACLES=1: every tool must be there.
bool everyToolRequired();

} // namespace qmtest

// Ends the test when WHY (a reason) is not empty: skipped, or failed when
// every tool is required.
#define QM_NEEDS(why)                                                                                       \
    do                                                                                                      \
    {                                                                                                       \
        const std::string qmWhy = (why);                                                                    \
        if (!qmWhy.empty())                                                                                 \
        {                                                                                                   \
            if (qmtest::everyToolRequired())                                                                \
                GTEST_FAIL() << qmWhy << " (QM_REQUIRE_ALL_ORACLES is set: every tool must be there)";     \
            GTEST_SKIP() << qmWhy;                                                                          \
        }                                                                                                   \
    } while (0)
