/*
 * Builds one HTML page in memory from the run's log and the facts passed in, then puts it in place
 * by renaming a temporary file. Style, script and window pictures are embedded, so the page shows
 * them without other files. Text from the run passes through html() at the point where it enters
 * the page; the helpers that make names or sentences return it unescaped, while picture() returns
 * finished markup. Sections follow the order in which writeReport appends them.
 */
#include "report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace setuprun
{
namespace
{
// Quotes are escaped too, because results are also placed inside double-quoted attributes. It must
// be applied once to a text: a second pass would turn "&lt;" into "&amp;lt;".
std::string html(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Three bytes become four digits of six bits each, and a shorter rest is padded with '=': "Man"
// gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==". Empty input gives an empty string.
std::string base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        // The casts to uint8_t matter: where char is signed, a byte above 127 would otherwise be
        // negative and spill ones into the neighbouring bits.
        uint32_t v = (uint8_t)bytes[i] << 16 | (uint8_t)bytes[i + 1] << 8 | (uint8_t)bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += digits[(v >> k) & 63];
    }
    if (i < bytes.size())
    {
        uint32_t v = (uint8_t)bytes[i] << 16 | (i + 1 < bytes.size() ? (uint8_t)bytes[i + 1] << 8 : 0);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Returns false, with `out` untouched, when the file cannot be opened.
bool readFile(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// Cuts to tenths without rounding: 1250 ms gives "1.2 s". A negative time means that none is known
// and gives an empty text.
std::string seconds(int64_t ms) { return ms < 0 ? "" : std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s"; }

std::string picture(const Seen& s)
{
    std::string png;
    // A window without a snapshot, or with one that can no longer be read, still gets its place in
    // the report, with a note instead of a picture.
    if (s.snapshot.empty() || !readFile(s.snapshot, &png))
        return "<p class=\"none\">no picture was taken</p>";
    return "<img alt=\"" + html(s.kind + " of " + s.module) + "\" src=\"data:image/png;base64," + base64(png) + "\">";
}

// The kind is tested before the module and template number, which decide only for windows that are
// neither logo nor message box. The title is returned as it is, so the caller must escape it.
std::string windowName(const Seen& s)
{
    if (s.kind == "logo") return s.templ == 7500 ? "Start-up dialog" : "Logo";
    if (s.kind == "msgbox") return "Message box \u201c" + s.title + "\u201d";
    if (s.module == "TXOS2INS" && s.templ == 1) return "Options dialog";
    return "Dialog " + std::to_string(s.templ);
}

// The classes installed, cancelled, failed and bad are the words that writeReport picks for the
// outcome; a change on one side needs the other.
const char kStyle[] = R"(
body { font: 15px/1.45 sans-serif; margin: 2em auto; max-width: 60em; color: #222; background: #fafafa; }
h1 { font-size: 1.6em; margin-bottom: .2em; }
h2 { font-size: 1.2em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
.outcome { font-size: 1.15em; padding: .6em .9em; border-radius: 4px; }
.installed { background: #dff3df; } .cancelled { background: #f3efd8; } .failed, .bad { background: #f6dddd; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: .25em .6em; border-bottom: 1px solid #e2e2e2; vertical-align: top; }
th { background: #eee; }
.window { display: inline-block; vertical-align: top; margin: 0 1.5em 1.5em 0; }
.window img { border: 1px solid #999; image-rendering: pixelated; }
.window pre { white-space: pre-wrap; max-width: 32em; }
.none { color: #888; }
code { font-size: .95em; }
)";

// Records whether every picture loaded, for anyone (or any test) who looks.
const char kCheckScript[] = R"(
window.addEventListener('load', function () {
  var widths = [];
  document.querySelectorAll('img').forEach(function (img) { widths.push(img.naturalWidth); });
  document.body.setAttribute('data-image-widths', widths.join(','));
  document.body.setAttribute('data-images-loaded', widths.every(function (w) { return w > 0; }) ? 'yes' : 'no');
});
)";
} // namespace

bool writeReport(const RunLog& log, const ReportFacts& facts, const std::string& path)
{
    std::ostringstream o;
    Outcome outcome = log.outcome();
    const char* cls = outcome == Outcome::Installed   ? "installed"
                      : outcome == Outcome::Cancelled ? "cancelled"
                      : outcome == Outcome::BadInput  ? "bad"
                                                      : "failed";
    o << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" << html(facts.title)
      << "</title>\n<style>" << kStyle << "</style>\n<script>" << kCheckScript << "</script>\n</head><body>\n";
    o << "<h1>" << html(facts.title) << "</h1>\n<p class=\"outcome " << cls << "\">" << html(facts.outcome)
      << "</p>\n";

    // The section is left out when the log has no options dialog, as in a run that stopped before
    // it.
    if (const Seen* d = log.optionsDialog())
    {
        std::string from = answerSource(*d);
        o << "<h2>Choices</h2>\n<p>" << html(log.choices()) << "</p>\n";
        if (!from.empty()) o << "<p>Answered " << html(from) << ".</p>\n";
    }

    auto boxes = log.messageBoxes();
    if (!boxes.empty() || !log.inputErrors().empty())
    {
        o << "<h2>Errors and messages</h2>\n<ul>\n";
        for (const std::string& e : log.inputErrors()) o << "<li>" << html(e) << "</li>\n";
        for (const Seen* b : boxes)
            o << "<li><b>" << html(b->module) << "</b>: \u201c" << html(b->title) << "\u201d: " << html(b->text)
              << "</li>\n";
        o << "</ul>\n";
    }

    o << "<h2>What the user saw</h2>\n";
    if (log.seen().empty())
        o << "<p class=\"none\">No window was shown: "
          << (outcome == Outcome::BadInput ? "the mistake in the input script stopped the run before any window opened"
              : log.processes().empty()    ? "QM20SET.EXE stopped at its start, before it opened one"
                                           : "no program of the run opened one")
          << ".</p>\n";
    for (const Seen& s : log.seen())
    {
        // The time in the heading is when the window was shown, or when it ended if no showing
        // time is known.
        o << "<div class=\"window\"><h3>" << html(windowName(s)) << " <small>(" << html(s.module) << ", "
          << seconds(s.shown >= 0 ? s.shown : s.ended) << ")</small></h3>\n"
          << picture(s) << "\n";
        if (s.kind == "msgbox") o << "<pre>" << html(s.text) << "</pre>\n";
        // A negative result means that there is no answer to report. Logos are left out even if
        // they have a result.
        if (s.result >= 0 && s.kind != "logo")
        {
            std::string from = answerSource(s);
            o << "<p>Answered " << html(answerName(s)) << (from.empty() ? "" : " " + html(from)) << ".</p>\n";
        }
        o << "</div>\n";
    }

    o << "<h2>Timeline</h2>\n<table><tr><th>program</th><th>pid</th><th>started</th><th>ended</th><th>exit "
         "code</th><th>arguments</th></tr>\n";
    for (const Process& p : log.processes())
    {
        std::string args;
        // Starts at 1 to leave out the program's own name; the blank goes before every argument
        // but the first.
        for (size_t i = 1; i < p.argv.size(); i++) args += (i > 1 ? " " : "") + p.argv[i];
        o << "<tr><td>" << html(p.module) << "</td><td>" << p.pid << "</td><td>" << seconds(p.start)
          << "</td><td>" << (p.ended ? seconds(p.end) : "did not end") << "</td><td>"
          << (p.endedByRun ? "none: ended by the run command" : p.ended ? std::to_string(p.code) : "")
          << "</td><td><code>" << html(args) << "</code></td></tr>\n";
    }
    o << "</table>\n";

    auto installed = log.installedFiles();
    o << "<h2>Files installed</h2>\n";
    if (installed.empty())
        o << "<p class=\"none\">none</p>\n";
    else
    {
        o << "<table><tr><th>file</th><th>host path</th></tr>\n";
        for (const std::string& f : installed)
            o << "<tr><td><code>" << html(f) << "</code></td><td><code>" << html(facts.drives.hostOf(f))
              << "</code></td></tr>\n";
        o << "</table>\n";
    }
    // After a complete installation the files are already listed above as installed.
    if (outcome != Outcome::Installed)
    {
        auto left = log.leftFiles();
        o << "<h2>Left on the drives by this run</h2>\n";
        if (left.empty()) o << "<p class=\"none\">nothing</p>\n";
        for (const std::string& f : left) o << "<code>" << html(f) << "</code><br>\n";
    }

    o << "<h2>Devices registered</h2>\n";
    if (log.devices().empty()) o << "<p class=\"none\">none</p>\n";
    else
    {
        o << "<table><tr><th>install name</th><th>product</th></tr>\n";
        for (const Device& d : log.devices())
            o << "<tr><td>" << html(d.name) << "</td><td>" << html(d.product) << "</td></tr>\n";
        o << "</table>\n";
    }
    o << "<h2>Desktop objects</h2>\n";
    if (log.objects().empty()) o << "<p class=\"none\">none</p>\n";
    for (const DesktopObject& d : log.objects())
        o << "<p>\u201c" << html(d.title) << "\u201d in <code>" << html(d.location) << "</code> (handle " << d.handle
          << ")</p>\n";

    // Links relative to the page, so that they hold when the folder moves.
    std::string base = fs::path(path).parent_path().string();
    auto link = [&](const std::string& file, const char* tail) {
        std::string to = fs::path(file).lexically_relative(base).string();
        return "<a href=\"" + html(to.empty() || to.rfind("..", 0) == 0 ? "file://" + file : to) + tail + "\"><code>" +
               html(file) + "</code></a>";
    };
    o << "<h2>Files of this run</h2>\n<p>journal " << link(facts.journal, "") << "<br>snapshots "
      << link(facts.snapshots, "/") << " (" << log.snapshotCount() << ")</p>\n</body></html>\n";

    // The temporary file lies in the same folder, so the rename replaces an older report in one
    // step and a failed write leaves no half page under the final name.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << o.str();
        // Closing first writes out what is still buffered, so the test below also catches a disk
        // that fills up at the end.
        out.close();
        if (!out) return std::remove(tmp.c_str()), false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace setuprun
