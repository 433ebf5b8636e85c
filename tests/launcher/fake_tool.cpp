// A stand-in for the install tool TXOS2INS.EXE, for the engine's tests:
// "TXOS2INS command input answer". It notes the command and its input
// lines in C:\TOOLLOG.TXT, answers with the input lines that follow a line
// ANSWER ("OK" when there is no such line; no answer file when ANSWER is
// the last line), and deletes the input file as the real tool does. With
// HANG as its first input line it stays (one long sleep) until it is ended.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>
#include <stdio.h>
#include <stdlib.h>

#include <string.h>



int main(int argc, char** argv)
{
    if (argc < 4)
        return 0;
    char lines[20][300];
    int count = 0;
    FILE* in = fopen(argv[2], "r");
    if (in)
    {
        while (count < 20 && fgets(lines[count], sizeof lines[count], in))
        {
            size_t n = strlen(lines[count]);
            if (n > 0 && lines[count][n - 1] == '\n')
                lines[count][n - 1] = 0;
            count++;
        }
        fclose(in);
    }
    FILE* log = fopen("C:\\TOOLLOG.TXT", "a");
    if (log)
    {
        fprintf(log, "%s", argv[1]);
        for (int i = 0; i < count; i++)
            fprintf(log, "%s%s", i ? "|" : " ", lines[i]);
        fprintf(log, "\n");
        fclose(log);
    }
    if (count > 0 && strcmp(lines[0], "HANG") == 0)
        DosSleep(3600000);
    int answerAt = -1;
    for (int i = 0; i < count; i++)
        if (strcmp(lines[i], "ANSWER") == 0)
            answerAt = i;
    if (answerAt < 0 || answerAt + 1 < count)
    {
        FILE* out = fopen(argv[3], "w");
        if (out)
        {
            if (answerAt < 0)
                fprintf(out, "OK\n");
            for (int i = answerAt + 1; answerAt >= 0 && i < count; i++)
                fprintf(out, "%s\n", lines[i]);
            fclose(out);
        }
    }
    DosDelete(argv[2]);
    return 0;
}
