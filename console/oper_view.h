// The operator console: the frame's only view, a form with the Name, Number
// and Ext fields, the number list and the call buttons. This is the part
// the frame works with; the keypad and the speed-dial panel are built on it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"

class ConsoleHost;

class COperView : public ui::FormView {
public:
    COperView();

    void OnInitialUpdate() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    // ---- operations the frame calls
    bool ClearCallFields();
    bool ClearNumberList();
    bool AddNumberLine(const std::string& text);
    bool ShowCallParty(const std::string& name, const std::string& number, const std::string& extension);
    std::string GetLogName();
    std::string GetLogNumber();
    // The document title (and so the caption) is the user, or "Unknown";
    // the Log button is enabled only for a user.
    void ShowUser();
    void LayoutSpeedDial();

    // The commands that reached the console's command handler, in order
    // (keypad keys VK_NUMPAD0 to VK_NUMPAD0 + 9, Enter VK_RETURN, Clear ID_CLEAR...).
    const std::vector<win::WPARAM>& Commands() const { return commands_; }
    int SpeedDialLayouts() const { return speedDialLayouts_; }

    std::string extText;
    std::string nameText;
    std::string numberText;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    bool OnCmdMsg(win::UINT id) override;

private:
    ConsoleHost* Frame() const;
    std::vector<win::WPARAM> commands_;
    int speedDialLayouts_ = 0;
};
