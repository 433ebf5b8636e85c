// A private X server for a test: Xvfb on a display number of its own, a
// connection to look at the screen, and the X tools that play the user
// (xdotool) and take screenshots (xwd, converted to PNG).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qmtest
{

// The screen's pixels, 0xRRGGBB, rows from the top.
struct Shot
{
    int cx = 0, cy = 0;
    std::vector<uint32_t> pels;
    uint32_t at(int x, int y) const { return pels[(size_t)y * (size_t)cx + (size_t)x]; }
};

// A rectangle in X coordinates (origin top left).
struct XRect
{
    int x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const XRect&) const = default;
};

// A top-level X window as the server sees it.
struct XTopWindow
{
    unsigned long id = 0;
    std::string resClass; // WM_CLASS class
    XRect rect;
    bool viewable = false;
    bool overrideRedirect = false;
};

// Runs a command (searched along PATH) with `extraEnv` ("NAME=value")
// added; returns its exit status, or -1 when it could not be run or did
// not end within `timeout` (it is then killed).
int runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
class XServer
{
  public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb (1024 x 768, 24 bits) and connects; false with `error` set
    // when that fails. The root window is painted `rootColour`, which no
    // window of the layer uses, so that whatever is not it is a window.
    bool start(std::string* error, uint32_t rootColour = 0xFF00FF, const std::string& screen = "1024x768");
    void stop();

    const std::string& display() const { return display_; } // ":N"
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t rootColour() const { return rootColour_; }

    Shot shot() const;
    // Saves a screenshot taken by the server's own tool as a PNG.
    bool savePng(const std::string& path) const;
    // The bounding box of the pixels that are not the root's colour.
    static XRect paintedBox(const Shot& s, uint32_t rootColour);
    std::vector<XTopWindow> topWindows() const;

    // A window of the test's own, in `colour`, over `r` (another program
    // covering the layer's windows); uncover() takes it away again.
    unsigned long cover(const XRect& r, uint32_t colour);
    void uncover(unsigned long window);

    // xdotool with these arguments on this display; its exit status.
    int xdotool(const std::vector<std::string>& args) const;

    // A key code that means nothing, given `keysym` as xdotool lends one
    // for a character no key has (0: none free, or no XTest); a key of it
    // pressed or let go through XTest; the code made to mean nothing again.
    // Each waits until the server has done it.
    unsigned lendKeyCode(unsigned long keysym) const;
    void fakeKey(unsigned code, bool down) const;
    void returnKeyCode(unsigned code) const;

    // The text on the CLIPBOARD selection (UTF-8) as another client asks
    // for it; empty when nobody holds it or the owner does not answer.
    std::string clipboardText() const;

    // The pointer's image now (the cursor of the window under it), and
    // that of an X font cursor (XC_left_ptr, XC_watch ...) shown over a
    // window of the test's own at `where`; empty without XFixes.
    std::vector<uint32_t> pointerImage() const;
    std::vector<uint32_t> fontCursorImage(unsigned shape, const XRect& where) const;

  private:
    int pid_ = -1;
    void* dpy_ = nullptr; // Display*
    std::string display_;
    int width_ = 0, height_ = 0;
    uint32_t rootColour_ = 0;
};

// Another program holding the CLIPBOARD selection with a text, answering
// requests for it on a connection of its own until it is destroyed.
class ClipboardOwner
{
  public:
    ClipboardOwner(const std::string& display, const std::string& utf8);
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;
    bool owning() const { return owning_; }

  private:
    std::atomic<bool> stop_{false}, owning_{false};
    std::thread thread_;
};

} // namespace qmtest
