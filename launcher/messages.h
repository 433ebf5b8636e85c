// How the launcher reports its errors, and the message dispatching it does
// between payload chunks.
#pragma once

#include <os2.h>

// String-table ids of the launcher's messages.
#define MSG_SCRIPT_NOT_FOUND 61  // Error 107, inserts the script path
#define MSG_START_FAILED 62      // Error 105
#define MSG_NO_TEMP_DIR 63       // Error 101
#define MSG_DELETER_WRITE 64     // Error 106
#define MSG_ENGINE_WRITE 65      // Error 104
#define MSG_INCOMPLETE_QUOTE 66  // Error 110, inserts the text from the quote on
#define STR_ERROR_TITLE 400
#define STR_LOGO_MIN_TIME 401

#define PUMP_QUIT_PENDING (-2)

// Shows string `id` (with `insert` in place of its "%s" for ids 61 and 66)
// in a modal error box on the desktop and sets errorShown. Returns 1.
int ShowLauncherError(ULONG id, const char* insert);

// Dispatches every queued message; stops and returns PUMP_QUIT_PENDING
// when the next one is WM_QUIT (left in the queue), else returns 0.
int PumpPendingMessages(HAB hab);
