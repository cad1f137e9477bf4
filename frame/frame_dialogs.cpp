// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/frame_dialogs.h"

#include <memory>

#include "frame/main_frame.h"
#include "telephony/basic_tapi.h"

#include "dialogs/call_log_dlg.h"
#include "dialogs/device_select_dlg.h"
#include "dialogs/dialer_config_dlg.h"
#include "dialogs/login_dlg.h"

int RunLoginDialog(CMainFrame* frame, bool autoLogin) {
    CLoginDlg dlg(frame);
    if (!autoLogin) dlg.FillWithoutAutoLogin();
    return dlg.DoModal();
}

int RunChangeUserDialog(CMainFrame* frame) {
    CLoginDlg dlg(frame, std::string());
    return dlg.DoModal();
}

int RunDeviceSelectionDialog(cBasicTapi* tapi, CMainFrame* frame) {
    CDeviceSelectDlg dlg(tapi, frame);
    return dlg.DoModal();
}

// The slot set is dereferenced at once, so it must not be null. Edits are read back from the
// dialog object after its modal loop ends, while that object still exists.
int RunSpeedDialSetupDialog(CMainFrame* frame, SpeedDialSlotSet* slotSet) {
    CSpeedDialDlg dlg(*slotSet, frame);
    const int result = dlg.DoModal();
    if (result == win::IDOK) *slotSet = dlg.Slots();
    return result;
}

ui::Wnd* CreateModelessWindow(int templateId, CMainFrame* frame, cBasicTapi* tapi, ui::Wnd** slot) {
    std::unique_ptr<CModelessDlg> window;
    // Any other template id leaves the pointer null and ends in the null return below.
    if (templateId == IDD_CALL_LOG)
        window = std::make_unique<CCallLogDlg>(frame);
    else if (templateId == IDD_DIALER_CONFIG)
        window = std::make_unique<CDialerConfigDlg>(tapi, frame);
    // A window object without a handle is deleted here by the unique_ptr, before it is told of the
    // slot.
    if (window == nullptr || window->Handle() == 0) return nullptr;
    // The window owns itself from here on: it deletes itself when closed.
    window->OwnSelf(slot);
    // Without the release, the unique_ptr would delete a window that also deletes itself; the
    // caller gets a pointer it must not delete.
    return window.release();
}
