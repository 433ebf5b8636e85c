// Where the checks of the OS/2 build find what they check: build-os2 and
// its programs, the sample disk, the ordinal table. Without an OS/2 build
// a check is skipped and says why, unless QM_OS2_REQUIRED is set (CI),
// when it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lx_reader.h"

namespace os2check
{

inline std::filesystem::path buildDir()
{
    return QM_OS2_BUILD_DIR;
}

inline std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool required()
{
    const char* r = std::getenv("QM_OS2_REQUIRED");
    return r && *r && std::string(r) != "0";
}

// Skips (or, when required, fails) the test when build-os2 lacks `file`.
#define QM_NEED_OS2_FILE(path)                                                                      \
    do                                                                                              \
    {                                                                                               \
        if (!std::filesystem::exists(path))                                                         \
        {                                                                                           \
            if (os2check::required())                                                               \
                FAIL() << (path) << " is missing (scripts/build-os2.sh makes it)";                  \
            GTEST_SKIP() << "no OS/2 build: " << (path) << " is missing (scripts/build-os2.sh makes it)"; \
        }                                                                                           \
    } while (0)

// Reads an LX program of build-os2 into `m`, skipping the test without it.
#define QM_READ_LX(name, m)                                                                         \
    do                                                                                              \
    {                                                                                               \
        std::filesystem::path qmLxPath_ = os2check::buildDir() / (name);                            \
        QM_NEED_OS2_FILE(qmLxPath_);                                                                \
        std::string qmLxWhy_;                                                                       \
        ASSERT_TRUE(lx::read(os2check::readBytes(qmLxPath_), &(m), &qmLxWhy_)) << qmLxPath_ << ": " << qmLxWhy_; \
    } while (0)

} // namespace os2check
