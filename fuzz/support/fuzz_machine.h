// A simulated machine of a fuzzer's own, for fuzzers linked to the host
// layer, which reads its machine when the program starts.
#pragma once

#include <string>

// A fresh temporary folder, removed when the process ends.
std::string FuzzFolder();

// Call from LLVMFuzzerInitialize. The first time, makes a fresh temporary
// folder with drives A: (root/a) and C: (root/c), writes machine.ini with
// them and `ini` (more sections), and starts the program again on it; in
// the program started again, returns the root. Each process (libFuzzer's
// jobs and workers too) gets a machine of its own, removed when it ends.
std::string FuzzMachine(char*** argv, const std::string& ini = "");
