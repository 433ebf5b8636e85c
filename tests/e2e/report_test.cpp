// The run report in a real browser: a normal run's report.html, opened by
// headless Chromium from the file alone, shows every picture and is not a
// blank page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "test_tools.h"

namespace fs = std::filesystem;

namespace
{
// QM_CHROMIUM, or the first browser of these names on PATH.
std::string chromium()
{
    if (const char* c = std::getenv("QM_CHROMIUM"); c && *c)
        return access(c, X_OK) == 0 ? c : "";
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (qmtest::onPath(name))
            return name;
    return {};
}

// Runs a command line, returning its exit status and standard output.
int run(const std::string& command, std::string* out)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// The distinct colours of a PNG's pels (up to a few).
size_t coloursOf(const std::string& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return 0;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr))
        return 0;
    std::vector<uint32_t> seen;
    for (size_t i = 0; i + 2 < px.size() && seen.size() < 8; i += 3)
    {
        uint32_t c = (uint32_t)px[i] << 16 | (uint32_t)px[i + 1] << 8 | px[i + 2];
        if (std::find(seen.begin(), seen.end(), c) == seen.end())
            seen.push_back(c);
    }
    return seen.size();
}
} // namespace

TEST(Report, RendersInABrowserWithEveryPicture)
{
    std::string browser = chromium();
    QM_NEEDS(browser.empty() ? "Chromium is not installed (Debian package chromium; or QM_CHROMIUM names a browser)"
                             : "");
    char t[] = "/tmp/reporttest-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    fs::path root = t;
    fs::create_directories(root / "c" / "TEMP");
    std::ofstream(root / "m.ini") << "[drives]\nC = c\n";
    std::ofstream(root / "input.txt") << "dialog 1: check 2002; text 3001 \"C:\\TARIX\"; press 1\n";
    std::string out;
    int code = run("TEMP='C:\\TEMP' OS2HOST_CLOCK_SCALE=10 OS2HOST_DISPLAY=headless " + shellQuoted(RUN_COMMAND) +
                       " --out " + shellQuoted((root / "out").string()) + " --machine " + shellQuoted((root / "m.ini").string()) +
                       " --input " + shellQuoted((root / "input.txt").string()) + " 2>&1",
                   &out);
    ASSERT_EQ(code, 0) << out;
    fs::path report = root / "out" / "report.html";
    ASSERT_TRUE(fs::exists(report));

    // The page needs nothing but itself: it names no other file or host.
    std::ifstream in(report);
    std::ostringstream html;
    html << in.rdbuf();
    EXPECT_EQ(html.str().find("http:"), std::string::npos);
    EXPECT_EQ(html.str().find("https:"), std::string::npos);
    EXPECT_EQ(html.str().find("src=\"/"), std::string::npos);

    // Root needs --no-sandbox; nobody else gets it.
    std::string flags = std::string(geteuid() == 0 ? "--no-sandbox " : "") +
                        "--headless --disable-gpu --disable-background-networking --disable-component-update "
                        "--disable-sync --no-first-run --user-data-dir=" +
                        shellQuoted((root / "profile").string()) + " ";
    std::string url = "file://" + report.string();
    std::string dom;
    ASSERT_EQ(run(shellQuoted(browser) + " " + flags + "--virtual-time-budget=5000 --dump-dom " + shellQuoted(url) +
                      " 2>/dev/null",
                  &dom),
              0);
    // The page's own script records each picture's width once it has loaded.
    size_t at = dom.find("data-image-widths=\"");
    ASSERT_NE(at, std::string::npos) << dom.substr(0, 2000);
    std::string widths = dom.substr(at + 19, dom.find('"', at + 19) - at - 19);
    std::vector<int> w;
    std::stringstream ws(widths);
    for (std::string item; std::getline(ws, item, ',');)
        w.push_back(std::atoi(item.c_str()));
    // The logo, the options dialog: at least those two.
    EXPECT_GE(w.size(), 2u) << widths;
    for (int x : w)
        EXPECT_GT(x, 0) << "a picture did not load: " << widths;
    EXPECT_NE(dom.find("data-images-loaded=\"yes\""), std::string::npos);
    EXPECT_NE(dom.find("The installation completed."), std::string::npos);

    fs::path shot = root / "shot.png";
    std::string ignored;
    ASSERT_EQ(run(shellQuoted(browser) + " " + flags + "--virtual-time-budget=5000 --window-size=1100,1600 --screenshot=" +
                      shellQuoted(shot.string()) + " " + shellQuoted(url) + " 2>/dev/null",
                  &ignored),
              0);
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(coloursOf(shot.string()), 2u) << "the screenshot is one plain colour";

    std::error_code ec;
    fs::remove_all(root, ec);
}
