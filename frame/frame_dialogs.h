// The dialogs and windows the frame opens: the modal Log In and Device
// Selection dialogs, and the modeless Call Log and Dialer Config windows.
#pragma once

#include "platform/ui/ui.h"

class CMainFrame;
class cBasicTapi;

inline constexpr int kCallLogTemplate = 104;
inline constexpr int kDialerConfigTemplate = 110;

// The Log In dialog, modal; its result (IDOK when the log-in was proved).
// With autoLogin false the dialog only fills itself from the command line.
int RunLoginDialog(CMainFrame* frame, bool autoLogin = true);
// The Device Selection dialog, modal, for the engine; its result.
int RunDeviceSelectionDialog(cBasicTapi* tapi, CMainFrame* frame);

// A new modeless window of that template, shown by the caller. The window
// owns itself and sets *slot to null when it is gone, so the frame never
// takes another program's window of the same title for its own. Null when
// no window could be made.
ui::Wnd* CreateModelessWindow(int templateId, CMainFrame* frame, cBasicTapi* tapi, ui::Wnd** slot);
