// The dialogs and windows the frame opens: the modal Log In and Device
// Selection dialogs, and the modeless Call Log and Dialer Config windows.
#pragma once

#include "dialogs/speed_dial_dlg.h"
#include "platform/ui/ui.h"

class CMainFrame;
class cBasicTapi;

inline constexpr int kCallLogTemplate = 104;
inline constexpr int kDialerConfigTemplate = 110;

// The Log In dialog, modal; its result (IDOK when the log-in was proved).
int RunLoginDialog(CMainFrame* frame);
// The Device Selection dialog, modal, for the engine; its result.
int RunDeviceSelectionDialog(cBasicTapi* tapi, CMainFrame* frame);

// The Speed Dial Setup dialog, modal, editing *slotSet (the 24 slots); they are changed only
// when the result is IDOK.
int RunSpeedDialSetupDialog(CMainFrame* frame, SpeedDialSlotSet* slotSet);

// A new modeless window of that template, shown by the caller. The window
// owns itself and sets *slot to null when it is gone, so the frame never
// takes another program's window of the same title for its own. Null when
// no window could be made.
ui::Wnd* CreateModelessWindow(int templateId, CMainFrame* frame, cBasicTapi* tapi, ui::Wnd** slot);
