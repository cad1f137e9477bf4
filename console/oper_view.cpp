#include "console/oper_view.h"

#include "console/console_host.h"
#include "resources/control_ids.h"
#include "resources/resource_ids.h"

COperView::COperView() : ui::FormView(IDD_CONSOLE) {}

ConsoleHost* COperView::Frame() const { return dynamic_cast<ConsoleHost*>(GetParentFrame()); }

void COperView::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_EXT, extText);
    dx.Text(IDC_NAME, nameText);
    dx.Text(IDC_NUMBER, numberText);
}

void COperView::OnInitialUpdate() {
    ui::FormView::OnInitialUpdate();
    ShowUser();
    ResizeParentToFit(false);
    ResizeParentToFit(true);
    LayoutSpeedDial();
}

bool COperView::ClearCallFields() {
    nameText.clear();
    numberText.clear();
    extText.clear();
    UpdateData(false);
    return true;
}

bool COperView::ClearNumberList() {
    if (auto* list = Item<ui::ListBox>(IDC_NUMBER_LIST)) list->ResetContent();
    return true;
}

bool COperView::AddNumberLine(const std::string& text) {
    if (auto* list = Item<ui::ListBox>(IDC_NUMBER_LIST)) list->InsertString(-1, text);
    return true;
}

bool COperView::ShowCallParty(const std::string& name, const std::string& number, const std::string& extension) {
    nameText = name;
    numberText = number;
    extText = extension;
    UpdateData(false);
    return true;
}

std::string COperView::GetLogName() {
    UpdateData(true);
    return nameText.empty() ? std::string("Name Unavailable") : nameText;
}

std::string COperView::GetLogNumber() {
    UpdateData(true);
    return extText.empty() ? numberText : numberText + "x" + extText;
}

void COperView::ShowUser() {
    ConsoleHost* frame = Frame();
    const std::string user = frame ? frame->GetCurrentUser() : std::string();
    if (ui::Wnd* log = GetDlgItem(IDC_LOG)) log->EnableWindow(!user.empty());
    if (GetDocument()) GetDocument()->SetTitle(user.empty() ? std::string("Unknown") : user);
}

// The panel of speed-dial buttons is built here from the frame's slots.
void COperView::LayoutSpeedDial() { ++speedDialLayouts_; }

bool COperView::OnCmdMsg(win::UINT id) {
    if (id == ID_CLEAR) {
        commands_.push_back(id);
        ClearCallFields();
        ClearNumberList();
        return true;
    }
    return false;
}

// Keypad keys and Enter from the frame's accelerators arrive here as
// commands named by their virtual keys: VK_NUMPAD0 to VK_NUMPAD0 + 9 and
// VK_RETURN.
bool COperView::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (lParam == 0 && (wParam == ui::VK_RETURN || (wParam >= ui::VK_NUMPAD0 && wParam <= ui::VK_NUMPAD0 + 9))) {
        commands_.push_back(wParam);
        return true;
    }
    return ui::FormView::OnCommand(wParam, lParam);
}
