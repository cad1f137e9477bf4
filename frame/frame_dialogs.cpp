#include "frame/frame_dialogs.h"

#include "frame/main_frame.h"
#include "telephony/basic_tapi.h"

#include "dialogs/device_select_dlg.h"
#include "dialogs/login_dlg.h"

namespace {

// The Call Log and Dialer Config windows until their dialogs exist: an empty
// modeless window with the right title.
class CPlaceholderWindow : public ui::Dialog {
public:
    CPlaceholderWindow(int templateId, ui::Wnd** slot) : ui::Dialog(templateId), slot_(slot) {}
    // From now on the object lives as long as its window.
    void OwnSelf() { ownsSelf_ = true; }

protected:
    void PostNcDestroy() override {
        if (slot_ != nullptr && *slot_ == this) *slot_ = nullptr;
        if (ownsSelf_) delete this;
    }

private:
    ui::Wnd** slot_;
    bool ownsSelf_ = false;
};

void EnsurePlaceholderTemplate(int id, const char* title) {
    if (ui::FindDialogTemplate(id) != nullptr) return;
    ui::DialogTemplate t;
    t.id = id;
    t.title = title;
    t.cx = 200;
    t.cy = 100;
    t.flags = ui::kDlgCaption | ui::kDlgSysMenu;
    ui::AddDialogTemplate(t);
}

}  // namespace

int RunLoginDialog(CMainFrame* frame, bool autoLogin) {
    CLoginDlg dlg(frame);
    if (!autoLogin) dlg.FillWithoutAutoLogin();
    return dlg.DoModal();
}

int RunDeviceSelectionDialog(cBasicTapi* tapi, CMainFrame* frame) {
    CDeviceSelectDlg dlg(tapi, frame);
    return dlg.DoModal();
}

ui::Wnd* CreateModelessWindow(int templateId, CMainFrame* frame, cBasicTapi* /*tapi*/, ui::Wnd** slot) {
    EnsurePlaceholderTemplate(kCallLogTemplate, "Call Log");
    EnsurePlaceholderTemplate(kDialerConfigTemplate, "Dialer Config");
    auto* window = new CPlaceholderWindow(templateId, slot);
    if (!window->Create(frame, false)) {
        delete window;
        return nullptr;
    }
    window->OwnSelf();
    return window;
}
