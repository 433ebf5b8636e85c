// Hand-off of the payload: the deleter and the engine are written into the
// working directory and the deleter is started in a session of its own.
#pragma once

#include <os2.h>

#define DELETER_GROUP 600
#define ENGINE_GROUP 500
#define DELETER_FILE "~INS0363.~MP"
#define ENGINE_FILE "~INS0463.~MP"
#define ENGINE_FILE_EXE "~INS0463.EXE"
#define ENGINE_MODULE "QM20INST"
#define DELETER_TITLE "QMDEL"
#define PROGRAM_NAME_SIZE 32
// String G holds the chunk count of group G, this one its check value.
#define GROUP_CHECK_STRING(group) ((group) + 1)

// 1 when the payload must be written; 0 when an engine is already running,
// after workDir has become that engine's directory and programName the
// engine's file name.
int CheckLoadedEngine(char* workDir, char* programName);

// Writes the payload when mustWrite is 1 and starts programName from
// workDir. Nonzero on success; 0 after Error 104, 105 or 106.
int StartDeleter(char* workDir, const char* programName, int mustWrite);

// Both payload files: nonzero, or 0 after Error 106 or 104.
int WritePayloadFiles(const char* dir);

// Creates dir\name and appends every chunk of the group; the file must then
// have the group's check value. Nonzero on success; on failure nothing of
// the file is left.
int WritePayloadFile(const char* dir, ULONG group, const char* name);
