// The logo description file: lines of text to show centred one below the
// other, each optionally in its own font, plus directives for the colours
// and the raised style.
//
//   text                    a text line in the current font
//   <face,height>text       a text line in that face and pel height
//   #background=r,g,b       background colour of the whole logo
//   #text=r,g,b             colour of every text line
//   #raised                 every text line drawn raised
//   #anything else          a comment
#pragma once

#include <os2.h>

#define LOGO_ITEM_TEXT 1
#define LOGO_ITEM_BACKGROUND 2
#define LOGO_ITEM_TEXTCOLOR 3
#define LOGO_ITEM_IGNORED 4
#define LOGO_ITEM_RAISED 5

#define LOGO_TEXT_SIZE 100  // text
#define LOGO_FACE_SIZE 52   // faceName
#define LOGO_TOKEN_SIZE 100 // one token of a line
#define LOGO_LINE_SIZE 145  // one read: 144 characters and the terminator

typedef struct LogoItem
{
    char text[LOGO_TEXT_SIZE];
    char faceName[LOGO_FACE_SIZE];
    ULONG textColor; // 0x00RRGGBB
    ULONG backColor; // 0x00RRGGBB
    LONG type;       // LOGO_ITEM_
    LONG fontHeight; // pels; -1 = keep the current font
    LONG textWidth;  // measured when the logo is sized
    LONG textHeight;
    struct LogoItem* next;
} LogoItem;

typedef struct LogoItemList
{
    LogoItem* first;
    LogoItem* last;
} LogoItemList;

typedef struct LogoLine
{
    char text[LOGO_LINE_SIZE];
    struct LogoLine* next;
} LogoLine;

typedef struct LogoLineList
{
    LogoLine* first;
    LogoLine* last;
} LogoLineList;

// Set by any "raised" directive; reset by every ReadLogoDescription.
extern LONG raisedText;

// Reads "setup.lgo", else "install.lgo", from the launcher's directory.
// Null when neither opens or memory runs out; a file without lines gives an
// empty list.
LogoItemList* ReadLogoDescription(void);
// Parses every line into an item, in order, and releases the line list.
LogoItemList* BuildLogoItems(LogoLineList* lines);
void ParseLogoLine(LogoItem* item, const char* line);
void ParseLogoDirective(LogoItem* item, const char* line);
ULONG ParseLogoColor(const char* line, ULONG* position, ULONG defaultColor);
// Copies the next token at *position into `token` (LOGO_TOKEN_SIZE bytes):
// a run of ordinary characters, or one delimiter. TRUE when the position
// then stands at the end of the line.
BOOL NextLogoToken(const char* line, char* token, ULONG* position);

// Appends a copy of `text` (cut to LOGO_LINE_SIZE - 1 bytes); 0 when no
// memory is left.
int AppendLogoLine(LogoLineList* lines, const char* text);

void ReleaseLogoItems(LogoItemList* items);
void ReleaseLogoLines(LogoLineList* lines);
