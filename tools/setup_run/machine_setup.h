// The machine a run installs on: the default machine, or the user's machine
// file, to which the run adds the sample disk as drive A: (in a copy of the
// file, since the user's own is not the run's to change).
#pragma once

#include <string>

#include "drive_map.h"

namespace setuprun
{

struct MachineSetup
{
    DriveMap drives;
    std::string file;     // what OS2HOST_MACHINE names; empty: the default machine
    std::string userFile; // the user's machine file (absolute); empty: the default machine
    // True when `file` is the run's copy of `userFile`: the copy keeps each
    // of the user's lines on its line, so that a fault the host layer finds
    // on a line of the copy is on the same line of the user's file.
    bool copied() const { return !userFile.empty() && file != userFile; }
};

// Drive C: of the default machine, found as the host layer finds it.
std::string defaultCDrive();

// The user's machine file at `path`, with `disk` as its A: unless it maps
// A: itself; a copy, when one is needed, goes into `outDir`. False with
// `error` set when the file cannot be read or the copy cannot be written.
bool machineFrom(const std::string& path, const std::string& disk, const std::string& outDir, MachineSetup* out,
                 std::string* error);

} // namespace setuprun
