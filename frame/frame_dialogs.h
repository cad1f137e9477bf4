// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs and windows the frame opens: the modal Log In, Device
// Selection and Speed Dial Setup dialogs, and the modeless Call Log and
// Dialer Config windows.
#pragma once

#include "dialogs/speed_dial_dlg.h"
#include "platform/ui/ui.h"
#include "resources/resource_ids.h"

class CMainFrame;
class cBasicTapi;

// The Log In dialog, modal; its result (IDOK when the log-in was proved).
// With autoLogin false the dialog only fills itself from the command line.
int RunLoginDialog(CMainFrame* frame, bool autoLogin = true);
// The Log In dialog for another user while one is logged in: empty, with
// nothing taken from the command line (whose log-in is the previous user's).
int RunChangeUserDialog(CMainFrame* frame);
// The Device Selection dialog, modal, for the engine; its result.
int RunDeviceSelectionDialog(cBasicTapi* tapi, CMainFrame* frame);

// The Speed Dial Setup dialog, modal, editing *slotSet (the 24 slots);
// they are changed only when the result is IDOK.
int RunSpeedDialSetupDialog(CMainFrame* frame, SpeedDialSlotSet* slotSet);

// A new modeless window of that template (IDD_CALL_LOG: the Call Log,
// IDD_DIALER_CONFIG: the Dialer Config dialog for the engine), shown by the
// caller. The window owns itself and sets *slot to null when it is gone, so
// the frame never takes another program's window of the same title for its
// own. Null when no window could be made.
ui::Wnd* CreateModelessWindow(int templateId, CMainFrame* frame, cBasicTapi* tapi, ui::Wnd** slot);
