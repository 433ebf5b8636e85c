// What a run of the machine did, read from the host layer's journal alone:
// the processes and how they ended, the windows the user saw, the choices
// made, the files, devices and desktop objects, and the mistakes. Events are
// added as they are read, and each one may give a line of progress.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace setuprun
{

struct Process
{
    int pid = 0;
    std::string module;
    std::vector<std::string> argv;
    int64_t start = -1, end = -1; // machine milliseconds
    int code = -1;
    bool ended = false;      // has its exit event, or was ended by the run
    bool endedByRun = false; // the run command ended it (its work was done)
};

// A dialog, message box or logo window the user saw, in the order shown.
struct Seen
{
    std::string kind; // "logo", "dialog", "msgbox"
    std::string module;
    int pid = 0;
    int64_t handle = 0;
    int templ = 0;
    std::string title, text; // message boxes
    int64_t shown = -1, ended = -1;
    int64_t result = -1;
    // Who answered it: "script" (its line inputLine), "default" (the input
    // script had no line left), "user" (on the X display) or "program".
    std::string by;
    int64_t inputLine = 0;
    std::string snapshot; // the last picture taken of it
    nlohmann::json controls = nlohmann::json::array(); // dialogs: what was left in them
};

struct FileChange
{
    std::string action; // create, write, delete, mkdir, rename
    std::string path;   // OS/2 path
    std::string to;     // rename: the new name
    std::string module;
    int64_t time = 0;
};

struct Device
{
    std::string name, product;
};

struct DesktopObject
{
    std::string title, location;
    int64_t handle = 0;
};

// A wait that the journal announces before it begins: a program's sleep,
// the launcher's timer; in machine milliseconds.
struct Wait
{
    std::string what; // "the logo's minimum time"
    int64_t from = 0, until = 0;
};

enum class Outcome
{
    Running,
    Installed,
    Cancelled,
    Failed,
    BadInput,
};

class RunLog
{
  public:
    // Adds one journal line; returns the progress lines it gives (none for
    // most events).
    std::vector<std::string> add(const std::string& line);

    // Processes that started and have no exit event yet.
    std::vector<const Process*> running() const;
    const Process* find(int pid) const;
    // The run command has ended this process (it had no more to do).
    void endedByRun(int pid);
    const std::vector<Process>& processes() const { return processes_; }
    const std::vector<Seen>& seen() const { return seen_; }
    const std::vector<FileChange>& files() const { return files_; }
    const std::vector<Device>& devices() const { return devices_; }
    const std::vector<DesktopObject>& objects() const { return objects_; }
    const std::vector<std::string>& inputErrors() const { return inputErrors_; }
    size_t snapshotCount() const { return snapshots_; }

    // What became of the installation, once every process has ended.
    Outcome outcome() const;
    // Files this run wrote into the target (the engine's copies), in order.
    std::vector<std::string> installedFiles() const;
    // Files this run created that are still there (created or written, not
    // deleted afterwards).
    std::vector<std::string> leftFiles() const;
    // The options dialog's answer as a user reads it; empty if it never ended.
    std::string choices() const;
    // The options dialog's last showing that ended, or null.
    const Seen* optionsDialog() const;
    // Every message box of the run: "title: text", with its program.
    std::vector<const Seen*> messageBoxes() const;
    // Why a run that neither installed nor was cancelled failed, as a user
    // reads it; `vanished`: processes that ended without their exit event.
    std::string failureReason(const std::vector<int>& vanished) const;
    // True once the work is done and only the launcher still runs.
    bool onlyLauncherLeft() const;
    // The wait that the events added last have announced, once.
    bool takeWait(Wait* wait);

  private:
    Process* process(int pid);
    Seen* window(int pid, int64_t handle);
    std::vector<std::string> progress(const nlohmann::json& e);

    std::vector<Process> processes_;
    std::vector<Seen> seen_;
    std::vector<FileChange> files_;
    std::vector<Device> devices_;
    std::vector<DesktopObject> objects_;
    std::vector<std::string> inputErrors_;
    std::map<std::string, std::string> lastSnapshot_; // "pid/handle" -> file
    std::vector<std::string> payload_;
    std::string tempDir_;
    size_t snapshots_ = 0;
    int64_t lastTime_ = 0; // the latest machine time of the journal
    int64_t timerStart_ = -1, timerPeriod_ = 0; // the launcher's timer
    Wait wait_;
    bool newWait_ = false;
    bool saidLogo_ = false, saidTemp_ = false, saidFinished_ = false;
};

const char* outcomeName(Outcome o);

// Where an answer came from, as a user reads it: "by input script line 3",
// "by default (the input script had no line left)", "by the user"; empty
// when the program ended the window itself.
std::string answerSource(const Seen& s);
// The button a dialog or message box ended with ("OK", "Begin Install").
std::string answerName(const Seen& s);

} // namespace setuprun
