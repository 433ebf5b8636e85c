// Sends the logo its end request, as the installation engine does once its
// window exists: a sent broadcast to the desktop's frame windows.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>


#define LOGOM_DISMISS 0x11F5

int main()
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinBroadcastMsg(HWND_DESKTOP, LOGOM_DISMISS, 0, 0, BMSG_SEND | BMSG_FRAMEONLY);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
