// The run report: one self-contained HTML page (the snapshots embedded, no
// network) with the outcome, a timeline of the processes, each window the
// user saw with its picture, the choices, the errors, and what was
// installed or left behind.
#pragma once

#include <string>

#include "drive_map.h"
#include "run_log.h"

namespace setuprun
{

struct ReportFacts
{
    std::string title;     // "Tarix sample installation"
    std::string outcome;   // the sentence the run command printed
    std::string journal;   // host paths, shown for reference
    std::string snapshots;
    DriveMap drives;
};

// Writes the page atomically (a new file, then renamed); false when it
// cannot be written.
bool writeReport(const RunLog& log, const ReportFacts& facts, const std::string& path);

} // namespace setuprun
