/*
 * Turns journal lines of JSON into a record of the run and, as they arrive, into sentences of
 * progress. Each accepted line goes through one chain of event tests, which appends to lists of
 * processes, windows, files, devices and objects or fills in a record made earlier. The queries
 * work out the outcome, the files left and the reason for a failure from those lists when asked.
 * Lines must be added in journal order, because matching takes the newest open or unanswered
 * record. Pointers handed out point into the lists, so adding another line can invalidate them.
 */
#include "run_log.h"

#include <algorithm>
#include <set>

namespace setuprun
{
namespace
{
using nlohmann::json;

// A missing key and a value that is not a string both give the empty string, so callers need no
// check of their own.
std::string str(const json& e, const char* key)
{
    auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The default of -1 doubles as "not given": a missing rc fails the tests for 0, and a missing
// result leaves a window unanswered. A JSON true or false is not a number and gives the fallback
// too.
int64_t num(const json& e, const char* key, int64_t fallback = -1)
{
    auto it = e.find(key);
    return it != e.end() && it->is_number() ? it->get<int64_t>() : fallback;
}

// A control's text as the user reads it: without the mnemonic marks.
std::string plainText(const std::string& t)
{
    std::string out;
    // A single mark is dropped and a doubled one stands for itself: "~Save" gives "Save" and
    // "A~~B" gives "A~B". The ++i inside the condition steps onto the second mark, which is then
    // the character appended.
    for (size_t i = 0; i < t.size(); i++)
        if (t[i] != '~' || (i + 1 < t.size() && t[i + 1] == '~' && (++i, true)))
            out += t[i];
    return out;
}

// Looks at the last path component only, and takes the prefix in all capitals or all small
// letters, not mixed.
bool isPayloadName(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return name.rfind("~INS", 0) == 0 || name.rfind("~ins", 0) == 0;
}

// Keeps the trailing backslash: "C:\TMP\A.EXE" gives "C:\TMP\". A path without one gives the empty
// string.
std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The value of an option (-x...) in an argument string.
std::string optionValue(const std::string& inputs, char letter)
{
    // An option counts only at the start or after a space, so a dash inside a value is not taken
    // for one. The letter must be passed in lower case, since subtracting 0x20 gives its capital.
    // For 'x', "/s -XC:\TMP /q" gives "C:\TMP": the value runs to the next space or the end, and
    // the first match wins.
    for (size_t i = 0; i + 1 < inputs.size(); i++)
        if ((i == 0 || inputs[i - 1] == ' ') && (inputs[i] == '-' || inputs[i] == '/') &&
            (inputs[i + 1] == letter || inputs[i + 1] == letter - 0x20))
        {
            size_t end = inputs.find(' ', i + 2);
            return inputs.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
        }
    return {};
}

const char* buttonName(int64_t result)
{
    switch (result)
    {
    case 1: return "Begin Install";
    case 2: return "Cancel";
    case 1000: return "Exit Install";
    default: return nullptr;
    }
}
} // namespace

// A message box's button by its result.
const char* boxButtonName(int64_t result)
{
    // The result is the index; slot 0 is null because results start at 1. Anything outside 1 to 9
    // gives null, which answerName turns into "result N".
    static const char* const names[] = {nullptr, "OK",  "Cancel", "Abort", "Retry",
                                        "Ignore", "Yes", "No",     "Help",  "Enter"};
    return result > 0 && result < 10 ? names[result] : nullptr;
}

// Any other source, such as the program itself, gives the empty string; callers test for that to
// leave the phrase out.
std::string answerSource(const Seen& s)
{
    if (s.by == "script") return "by input script line " + std::to_string(s.inputLine);
    if (s.by == "default") return "by default (the input script had no line left)";
    if (s.by == "user") return "by the user";
    return {};
}

std::string answerName(const Seen& s)
{
    // The kind decides the table, because the same number means different buttons: 1 is "OK" in a
    // message box but "Begin Install" in the options dialog.
    const char* name = s.kind == "msgbox"                        ? boxButtonName(s.result)
                       : s.module == "TXOS2INS" && s.templ == 1 ? buttonName(s.result)
                                                                  : nullptr;
    return name ? name : "result " + std::to_string(s.result);
}

const char* outcomeName(Outcome o)
{
    switch (o)
    {
    case Outcome::Running: return "running";
    case Outcome::Installed: return "installed";
    case Outcome::Cancelled: return "cancelled";
    case Outcome::Failed: return "failed";
    case Outcome::BadInput: return "bad input script";
    }
    return "";
}

// The pointer is good only until processes_ grows, so it must not be kept across a push_back.
Process* RunLog::process(int pid)
{
    for (Process& p : processes_)
        if (p.pid == pid) return &p;
    return nullptr;
}

Seen* RunLog::window(int pid, int64_t handle)
{
    // Searches from the newest and skips ended windows, so a handle used again after a hide or
    // destroy finds its current showing. Message boxes are stored as already ended and are not
    // found here.
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
        if (it->pid == pid && it->handle == handle && it->ended < 0) return &*it;
    return nullptr;
}

std::vector<std::string> RunLog::add(const std::string& line)
{
    // Exceptions are switched off, so a damaged or half-written line becomes a discarded value,
    // which is not an object and is ignored.
    json e = json::parse(line, nullptr, false);
    if (!e.is_object()) return {};
    return progress(e);
}

std::vector<std::string> RunLog::progress(const json& e)
{
    std::vector<std::string> out;
    std::string event = str(e, "event"), module = str(e, "module");
    int pid = (int)num(e, "pid", 0);
    int64_t time = num(e, "time", 0);
    // An event without a time counts as 0; taking the maximum keeps the latest time from going
    // back.
    lastTime_ = std::max(lastTime_, time);

    if (event == "start")
    {
        Process p;
        p.pid = pid;
        p.module = module;
        p.start = time;
        if (auto it = e.find("argv"); it != e.end() && it->is_array())
            for (const json& a : *it)
                if (a.is_string()) p.argv.push_back(a.get<std::string>());
        processes_.push_back(std::move(p));
    }
    else if (event == "exit")
    {
        Process* p = process(pid);
        if (!p)
        {
            // An exit without a recorded start still gets a process, with start -1, so that it
            // counts in the outcome. The pointer is taken again after the push_back.
            processes_.push_back(Process{pid, module, {}, -1, -1, -1, false});
            p = &processes_.back();
        }
        p->end = time;
        p->code = (int)num(e, "code", -1);
        p->ended = true;
        if (module == "QM20DEL") out.push_back("deleter done: the payload is removed");
        // Must follow the update of p above, because onlyLauncherLeft reads the ended flags.
        // Errors in the input script suppress the announcement.
        if (!saidFinished_ && onlyLauncherLeft() && inputErrors_.empty())
        {
            saidFinished_ = true;
            out.push_back("installation finished; the launcher closes at its next timer tick");
            if (timerStart_ >= 0 && timerPeriod_ > 0)
            {
                // Rounds the elapsed time up to whole periods. With a start at 1000, a period of
                // 5000 and now 12000, (11000 + 4999) / 5000 is 3, so the wait ends at 16000. At
                // the very start the division gives 0, and the minimum of 1 selects the first
                // tick.
                int64_t ticks = std::max<int64_t>(1, (time - timerStart_ + timerPeriod_ - 1) / timerPeriod_);
                wait_ = Wait{"the launcher's timer, which ticks every " + std::to_string(timerPeriod_ / 1000) + " s",
                             time, timerStart_ + ticks * timerPeriod_};
                newWait_ = true;
            }
        }
    }
    else if (event == "window")
    {
        std::string action = str(e, "action");
        int64_t handle = num(e, "handle", 0);
        int templ = (int)num(e, "template", 0);
        // A second show of a window that is still open adds no record; one after a hide does,
        // because the hide ended the earlier record.
        if (action == "show" && templ && !window(pid, handle))
        {
            Seen s;
            s.kind = module == "QM20SET" && (templ == 7500 || templ == 7501) ? "logo" : "dialog";
            s.module = module;
            s.pid = pid;
            s.handle = handle;
            s.templ = templ;
            s.shown = time;
            // A picture may be journalled before its window's show event; it was kept under pid
            // and handle for this case.
            auto snap = lastSnapshot_.find(std::to_string(pid) + "/" + std::to_string(handle));
            if (snap != lastSnapshot_.end()) s.snapshot = snap->second;
            seen_.push_back(std::move(s));
            // s has been moved from, so the stored record is read instead. Both logo templates
            // share one flag, so only the first of them is announced.
            if (seen_.back().kind == "logo" && !saidLogo_)
            {
                saidLogo_ = true;
                out.push_back(templ == 7500 ? "start-up dialog shown" : "logo shown");
            }
            else if (seen_.back().kind == "dialog")
                out.push_back("dialog " + std::to_string(templ) + " of " + module + " is waiting for the user");
        }
        else if (action == "destroy" || action == "hide")
        {
            if (Seen* s = window(pid, handle)) s->ended = time;
        }
    }
    else if (event == "timer" && module == "QM20SET" && str(e, "action") == "start")
    {
        // A later start replaces the earlier one. Without a period the value stays 0, and no wait
        // for the tick is predicted.
        timerStart_ = time;
        timerPeriod_ = num(e, "period", 0);
    }
    else if (event == "sleep" && num(e, "msec", 0) > 0)
    {
        // The same launcher sleep is described differently depending on whether one of its logo
        // windows is still open.
        bool logoUp = false;
        for (const Seen& s : seen_) logoUp = logoUp || (s.kind == "logo" && s.pid == pid && s.ended < 0);
        std::string what = logoUp && module == "QM20SET" ? "the logo's minimum time"
                           : module == "QM20DEL"         ? "the deleter's pause before it removes the payload"
                                                         : module + "'s sleep";
        wait_ = Wait{what, time, time + num(e, "msec", 0)};
        newWait_ = true;
    }
    else if (event == "snapshot")
    {
        snapshots_++;
        std::string file = str(e, "file");
        int64_t handle = num(e, "handle", 0);
        lastSnapshot_[std::to_string(pid) + "/" + std::to_string(handle)] = file;
        // The msgbox event is matched without a handle, so its picture is also kept under the pid
        // alone until that event arrives.
        if (file.find("-msgbox-") != std::string::npos) lastSnapshot_[std::to_string(pid) + "/msgbox"] = file;
        // The newest record for the handle takes the later picture, even if that window has
        // already ended.
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->pid == pid && it->handle == handle)
            {
                it->snapshot = file;
                break;
            }
    }
    else if (event == "dialog")
    {
        int templ = (int)num(e, "template", 0);
        // The match goes by pid and template, not handle, and takes the newest showing without a
        // result, so an earlier answered showing keeps its own answer.
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->pid == pid && it->kind == "dialog" && it->templ == templ && it->result < 0)
            {
                it->result = num(e, "result");
                it->by = str(e, "answeredBy");
                it->inputLine = num(e, "inputLine", 0);
                if (auto c = e.find("controls"); c != e.end() && c->is_array()) it->controls = *c;
                // A hide or destroy that came first has already set the end time, which is kept.
                if (it->ended < 0) it->ended = time;
                break;
            }
        // Runs after the result and controls are stored, because choices() reads them back through
        // optionsDialog().
        if (const Seen* d = optionsDialog(); templ == 1 && module == "TXOS2INS" && d)
        {
            std::string from = answerSource(*d);
            out.push_back("options: " + choices() + (from.empty() ? "" : ", " + from));
        }
    }
    else if (event == "msgbox")
    {
        // A box is recorded only once it is answered, so it has an end time while shown stays -1.
        Seen s;
        s.kind = "msgbox";
        s.module = module;
        s.pid = pid;
        s.title = str(e, "title");
        s.text = str(e, "text");
        s.result = num(e, "result");
        s.by = str(e, "answeredBy");
        s.inputLine = num(e, "inputLine", 0);
        s.ended = time;
        s.snapshot = lastSnapshot_[std::to_string(pid) + "/msgbox"];
        // Taken out once used, so the next box of this process cannot inherit an old picture.
        lastSnapshot_.erase(std::to_string(pid) + "/msgbox");
        std::string first = s.text.substr(0, s.text.find('\n'));
        std::string from = answerSource(s);
        out.push_back("message box from " + module + ", answered " + answerName(s) + (from.empty() ? "" : " " + from) +
                      ": \"" + s.title + "\": " + first);
        seen_.push_back(std::move(s));
    }
    else if (event == "session" && module == "QM20SET" && num(e, "rc") == 0)
    {
        std::string dir = optionValue(str(e, "inputs"), 'x');
        // The directory can become known here or from a payload file's creation below; saidTemp_
        // lets whichever comes first win.
        if (!saidTemp_ && !dir.empty())
        {
            saidTemp_ = true;
            tempDir_ = dir;
            out.push_back("temporary directory chosen: " + dir);
        }
        std::string files;
        for (const std::string& f : payload_) files += (files.empty() ? "" : ", ") + f;
        out.push_back("payload written" + (files.empty() ? std::string() : " (" + files + ")") +
                      "; deleter started");
    }
    else if (event == "session" && module == "QM20DEL" && num(e, "rc") == 0)
        out.push_back("installation engine started");
    else if (event == "exec" && module == "QM20INST" && num(e, "rc") == 0)
    {
        std::string inputs = str(e, "inputs");
        out.push_back("step " + inputs.substr(0, inputs.find(' ')));
    }
    else if (event == "mci" && str(e, "item") == "MCI_SYSINFO_INSTALL_DRIVER" && num(e, "rc") == 0)
    {
        Device d{str(e, "device"), str(e, "product")};
        out.push_back("device registered: " + d.name + (d.product.empty() ? "" : " (" + d.product + ")"));
        devices_.push_back(std::move(d));
    }
    else if (event == "wp" && str(e, "call") == "WinCreateObject" && num(e, "result", 0) > 0)
    {
        DesktopObject o{str(e, "title"), str(e, "location"), num(e, "result", 0)};
        out.push_back("desktop object created: \"" + o.title + "\" in " + o.location + " (handle " +
                      std::to_string(o.handle) + ")");
        objects_.push_back(std::move(o));
    }
    else if (event == "file" && num(e, "rc") == 0)
    {
        FileChange f{str(e, "action"), str(e, "path"), str(e, "to"), module, time};
        if (module == "QM20SET" && f.action == "create" && isPayloadName(f.path) && !saidTemp_ &&
            f.path.size() > 12 && f.path.find("~INS0563") != std::string::npos)
        {
            saidTemp_ = true;
            tempDir_ = directoryOf(f.path);
            out.push_back("temporary directory chosen: " + tempDir_);
        }
        // A file written in several pieces is listed once.
        if (module == "QM20SET" && f.action == "write" && isPayloadName(f.path) &&
            std::find(payload_.begin(), payload_.end(), f.path) == payload_.end())
            payload_.push_back(f.path);
        if (module == "QM20INST" && f.action == "write" && !isPayloadName(f.path)) out.push_back("copied " + f.path);
        if (module == "QM20INST" && f.action == "mkdir") out.push_back("folder made: " + f.path);
        // Moved last, because the tests above still read f.
        files_.push_back(std::move(f));
    }
    else if (event == "input" && str(e, "action") == "default" && str(e, "target") != "msgbox")
    {
        // The host answers a dialog for which the script has no line left
        // (a message box's line says how it was answered).
        std::string given = str(e, "given");
        out.push_back("the input script has no line left for " + str(e, "target") + " of " + module + ": " +
                      (given == "cancelled" ? "it is cancelled" : given + " is pressed"));
    }
    else if (event == "input" && str(e, "action") == "error")
    {
        // Said once, as the run's last word.
        inputErrors_.push_back("input script " + str(e, "file") + ", line " + std::to_string(num(e, "line", 0)) +
                               ": " + str(e, "error"));
    }
    return out;
}

const Process* RunLog::find(int pid) const
{
    for (const Process& p : processes_)
        if (p.pid == pid) return &p;
    return nullptr;
}

void RunLog::endedByRun(int pid)
{
    // No exit event supplies a time, so the latest journal time stands in. The exit code stays -1,
    // so an engine ended this way does not count as installed. A process that already ended is
    // left as it is.
    if (Process* p = process(pid); p && !p->ended)
    {
        p->ended = p->endedByRun = true;
        p->end = lastTime_;
    }
}

std::vector<const Process*> RunLog::running() const
{
    std::vector<const Process*> out;
    for (const Process& p : processes_)
        if (!p.ended) out.push_back(&p);
    return out;
}

bool RunLog::takeWait(Wait* wait)
{
    // On false, *wait is untouched. Only one wait is held, so of two announced between calls the
    // later one is returned.
    if (!newWait_) return false;
    newWait_ = false;
    *wait = wait_;
    return true;
}

bool RunLog::onlyLauncherLeft() const
{
    // Three things must hold: a deleter has ended, a launcher still runs, and nothing else does.
    // Requiring the deleter keeps the early phase, when the launcher is alone, from looking like
    // the end.
    bool deleterEnded = false, launcherRuns = false;
    for (const Process& p : processes_)
    {
        if (p.module == "QM20DEL" && p.ended) deleterEnded = true;
        if (!p.ended && p.module != "QM20SET") return false;
        if (!p.ended && p.module == "QM20SET") launcherRuns = true;
    }
    return deleterEnded && launcherRuns;
}

Outcome RunLog::outcome() const
{
    // The order of the tests matters: an input error decides even while processes still run, and
    // success is considered only after all have ended.
    if (!inputErrors_.empty()) return Outcome::BadInput;
    if (!running().empty()) return Outcome::Running;
    const Process* engine = nullptr;
    // With several engine records, the last one decides.
    for (const Process& p : processes_)
        if (p.module == "QM20INST") engine = &p;
    if (engine && engine->ended && engine->code == 0) return Outcome::Installed;
    // The user left the options dialog with Cancel or Exit Install.
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
        if (it->kind == "dialog" && it->module == "TXOS2INS" && it->templ == 1)
        {
            // Leaving the dialog counts as a cancellation only if the engine had started. Only the
            // latest showing is examined; if it has no answer or another one, the run counts as
            // failed.
            if (engine && (it->result == 2 || it->result == 1000)) return Outcome::Cancelled;
            break;
        }
    return Outcome::Failed;
}

std::vector<std::string> RunLog::installedFiles() const
{
    // Lists each path once, in the order first touched. Later deletes and renames are not applied
    // here, unlike in leftFiles.
    std::vector<std::string> out;
    for (const FileChange& f : files_)
        if (f.module == "QM20INST" && (f.action == "write" || f.action == "create") && !isPayloadName(f.path) &&
            std::find(out.begin(), out.end(), f.path) == out.end())
            out.push_back(f.path);
    return out;
}

std::vector<std::string> RunLog::leftFiles() const
{
    // Replays the file events in order. Names are compared without regard to case: creating
    // "A.TMP", writing "a.tmp" and renaming it to "B.TMP" leaves only "B.TMP".
    std::vector<std::string> out;
    auto drop = [&](const std::string& path) {
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const std::string& p) {
                                     // The lengths must be compared first, because this form of
                                     // std::equal reads as many characters from path as p has. The
                                     // casts keep bytes above 127 from reaching toupper as
                                     // negative values.
                                     return p.size() == path.size() &&
                                            std::equal(p.begin(), p.end(), path.begin(), [](char a, char b) {
                                                return std::toupper((unsigned char)a) ==
                                                       std::toupper((unsigned char)b);
                                            });
                                 }),
                  out.end());
    };
    for (const FileChange& f : files_)
    {
        if (f.action == "create" || f.action == "write" || f.action == "mkdir")
        {
            // Dropping before adding keeps one entry per name and moves it to the end, with its
            // latest spelling.
            drop(f.path);
            out.push_back(f.path);
        }
        else if (f.action == "delete")
            drop(f.path);
        else if (f.action == "rename")
        {
            drop(f.path);
            // The new name may already be listed from an earlier file, so it is removed before it
            // is added.
            drop(f.to);
            out.push_back(f.to);
        }
    }
    return out;
}

const Seen* RunLog::optionsDialog() const
{
    // A showing still waiting for its answer has result -1 and is passed over in favour of an
    // earlier answered one.
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
        if (it->kind == "dialog" && it->module == "TXOS2INS" && it->templ == 1 && it->result >= 0) return &*it;
    return nullptr;
}

std::string RunLog::choices() const
{
    if (const Seen* it = optionsDialog())
    {
        const char* button = buttonName(it->result);
        std::string text = button ? button : "ended with " + std::to_string(it->result);
        std::string products, adapter, source, target;
        // Unchecked boxes and disabled lists are left out; if several lists are enabled, the last
        // one gives the adapter.
        for (const json& c : it->controls)
        {
            std::string kind = str(c, "kind");
            int64_t id = num(c, "id", 0);
            std::string t = plainText(str(c, "text"));
            if (kind == "checkbox" && num(c, "checked", 0))
            {
                // The prefix is 8 characters long with its space, so "Install Editor" is listed as
                // "Editor".
                if (t.rfind("Install ", 0) == 0) t = t.substr(8);
                products += (products.empty() ? "" : ", ") + t;
            }
            else if (kind == "combo" && c.value("enabled", false))
                adapter = str(c, "selected");
            else if (kind == "entry" && id == 3000)
                source = t;
            else if (kind == "entry" && id == 3001)
                target = t;
        }
        // The selections matter only for Begin Install; for any other ending the button's name or
        // the result number is the whole answer.
        if (it->result == 1)
        {
            text += "; products: " + (products.empty() ? std::string("none") : products);
            if (!adapter.empty()) text += "; adapter " + adapter;
            text += "; from " + source + " to " + target;
        }
        return text;
    }
    return {};
}

std::string RunLog::failureReason(const std::vector<int>& vanished) const
{
    // The causes are tried from the most direct to the most general: a vanished process, then the
    // first message box, then the engine's exit code. A pid without a record is skipped.
    for (int pid : vanished)
        if (const Process* p = find(pid))
            return p->module + " (process " + std::to_string(pid) +
                   ") ended without its exit event: it was killed or crashed";
    // The first box tells what went wrong; those after it follow from it.
    for (const Seen& s : seen_)
        if (s.kind == "msgbox")
            return s.module + " reported \"" + s.title + "\": " + s.text.substr(0, s.text.find('\n'));
    const Process* engine = nullptr;
    for (const Process& p : processes_)
        if (p.module == "QM20INST") engine = &p;
    if (!engine) return "the installation engine (QM20INST) never started";
    std::string code = "the installation engine (QM20INST) ended with code " + std::to_string(engine->code);
    if (engine->code == 3) return code + ": a step answered nothing";
    if (engine->code == 4) return code + ": a step could not be carried out";
    return code + " before the end of the installation";
}

std::vector<const Seen*> RunLog::messageBoxes() const
{
    // The pointers lead into seen_, so use them before more lines are added.
    std::vector<const Seen*> out;
    for (const Seen& s : seen_)
        if (s.kind == "msgbox") out.push_back(&s);
    return out;
}

} // namespace setuprun
