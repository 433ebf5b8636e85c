// Helpers of the graphics tests: surfaces with sentinel pels, resource blobs
// built in memory, files and child processes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "const_api.h"
#include "gpi_host.h"
#include "resources.h"
#include "shell_command.h"

namespace gpitest
{

// A pel value no drawing call produces by chance: shows what was not touched.
constexpr uint32_t kSentinel = 0x123456;

inline os2host::Surface makeSurface(LONG cx, LONG cy, uint32_t fill = kSentinel)
{
    os2host::Surface s;
    s.cx = cx;
    s.cy = cy;
    s.pels.assign((size_t)cx * cy, fill);
    return s;
}

inline uint32_t pel(const os2host::Surface& s, LONG x, LONG y)
{
    return s.pels[(size_t)y * s.cx + x];
}

// A PS over a surface with the window at the surface origin, no clipping
// beyond the surface.
struct SurfacePS
{
    os2host::Surface surface;
    HPS hps = 0;
    SurfacePS(LONG cx, LONG cy, uint32_t fill = kSentinel) : surface(makeSurface(cx, cy, fill))
    {
        hps = os2host::createSurfacePS(0, &surface, 0, POINTL{0, 0}, RECTL{0, 0, cx, cy});
    }
    ~SurfacePS() { os2host::destroySurfacePS(hps); }
    SurfacePS(const SurfacePS&) = delete;
    SurfacePS& operator=(const SurfacePS&) = delete;
};

// The bounding box of pels that differ from `background`; empty when none.
inline RECTL inkBox(const os2host::Surface& s, uint32_t background)
{
    RECTL r{s.cx, s.cy, 0, 0};
    for (LONG y = 0; y < s.cy; ++y)
        for (LONG x = 0; x < s.cx; ++x)
            if (pel(s, x, y) != background)
            {
                r.xLeft = std::min(r.xLeft, x);
                r.yBottom = std::min(r.yBottom, y);
                r.xRight = std::max(r.xRight, x + 1);
                r.yTop = std::max(r.yTop, y + 1);
            }
    if (r.xRight == 0)
        r = RECTL{0, 0, 0, 0};
    return r;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// A resource blob in the layout the resource compiler writes.
struct BlobEntry
{
    ULONG type, id;
    std::string bytes;
};
inline std::string makeBlob(std::vector<BlobEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const BlobEntry& a, const BlobEntry& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
    auto u32 = [](std::string& s, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back((char)(v >> (8 * i)));
    };
    std::string head = "QMRS";
    u32(head, 1);
    u32(head, (uint32_t)entries.size());
    u32(head, 0);
    size_t offset = 16 + 16 * entries.size();
    std::string data;
    for (const BlobEntry& e : entries)
    {
        while ((offset + data.size()) % 8)
            data.push_back('\0');
        u32(head, e.type);
        u32(head, e.id);
        u32(head, (uint32_t)(offset + data.size()));
        u32(head, (uint32_t)e.bytes.size());
        data += e.bytes;
        data.push_back('\0');
    }
    return head + data;
}

// Registers resources for module 0 (the blob lives as long as the process).
inline void registerBlob(std::vector<BlobEntry> entries)
{
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>(makeBlob(std::move(entries))));
    ASSERT_TRUE(os2host::registerResources(0, kept.back()->data(), kept.back()->size()));
}

// Output of a shell command.
inline std::string run(const std::string& command, int* status = nullptr)
{
    return qmtest::runCommand(command, status);
}

inline std::string md5Of(const std::string& bytes, const std::string& tmpDir)
{
    std::string f = tmpDir + "/md5-input";
    writeFile(f, bytes);
    std::string out = run("md5sum '" + f + "'");
    return out.substr(0, 32);
}

// A fresh folder for one test.
inline std::string tempDir()
{
    std::string base = ::testing::TempDir();
    std::string tmpl = base + "gpitest-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* d = mkdtemp(buf.data());
    return d ? std::string(d) : base;
}

} // namespace gpitest
