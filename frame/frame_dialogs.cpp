#include "frame/frame_dialogs.h"

#include "frame/main_frame.h"
#include "telephony/basic_tapi.h"

#if __has_include("dialogs/login_dlg.h")
#include "dialogs/login_dlg.h"
#define QD_HAVE_LOGIN_DLG 1
#endif
#if __has_include("dialogs/device_select_dlg.h")
#include "dialogs/device_select_dlg.h"
#define QD_HAVE_DEVICE_SELECT_DLG 1
#endif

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

int RunLoginDialog(CMainFrame* frame) {
#ifdef QD_HAVE_LOGIN_DLG
    CLoginDlg dlg(frame);
    return dlg.DoModal();
#else
    (void)frame;
    return win::IDCANCEL;
#endif
}

int RunDeviceSelectionDialog(cBasicTapi* tapi, CMainFrame* frame) {
#ifdef QD_HAVE_DEVICE_SELECT_DLG
    CDeviceSelectDlg dlg(tapi, frame);
    return dlg.DoModal();
#else
    (void)tapi;
    (void)frame;
    return win::IDCANCEL;
#endif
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
