// SPDX-License-Identifier: GPL-3.0-or-later
// The operator console: the frame's only view, a form with the Name, Number
// and Ext fields, the number list, the twelve-key keypad, the call buttons
// and, to the right of the form, the speed-dial panel. It holds no call
// state: its buttons hand the work to the frame, and the frame calls its
// operations as calls are offered, identified, ended and requested.
#pragma once

#include <array>
#include <string>

#include "platform/ui/ui.h"
#include "resources/control_ids.h"

class ConsoleHost;

class COperView : public ui::FormView {
public:
    COperView();
    ~COperView() override;

    void OnInitialUpdate() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    // ---- operations the frame calls
    bool ClearCallFields();
    bool ClearNumberList();
    bool AddNumberLine(const std::string& text);
    bool ShowCallParty(const std::string& name, const std::string& number, const std::string& extension);
    // The Name, or "Name Unavailable" when it is empty.
    std::string GetLogName();
    // The Number, followed by "x" and the Ext when there is one.
    std::string GetLogNumber();
    // The document title (and so the caption) is the user, or "Unknown";
    // the Log button is enabled only for a user.
    void ShowUser();
    // Destroys and rebuilds the speed-dial panel from the frame's slots and
    // widens the frame to hold as many columns as are used.
    void LayoutSpeedDial();

    // ---- the console's own operations
    // Key k (1 to 12) of the keypad: its character goes into the Ext field
    // while that has the focus, else into the Number field, and to the line
    // as a touch tone during a call.
    void PressKey(int k);
    // Shows the button pressed for the frame's Show Keypresses time.
    void FlashButton(ui::Button& button);
    // Fills Number and Ext from the selected line of the number list.
    void ParseNumberLine();
    void OnDial();
    void OnClear();
    void OnLog();
    void OnAnswer();
    void OnHangUp();
    void OnExit();

    // ---- geometry, in the console's client pixels
    // Where keypad button i (0 to 11) sits inside the keypad frame k.
    static ui::Rect KeypadKeyRect(const ui::Rect& keypadFrame, int i);
    // The number of panel columns the slots' labels need: one more than
    // the last column holding a labelled slot, 0 for none.
    static int SpeedDialColumnCount(const std::array<bool, kSpeedDialSlotCount>& labelled);
    ui::Rect KeypadFrameRect() const;
    ui::BitmapButton& KeypadButton(int i) { return keypadButtons[static_cast<std::size_t>(i)]; }
    ui::Button& SpeedDialButton(int s) { return speedDialButtons[static_cast<std::size_t>(s)]; }
    const ui::Rect& InitialFrameRect() const { return initialFrameRect; }
    const ui::Rect& InitialClientRect() const { return initialClientRect; }

    bool extHasFocus = false;
    std::string extText;
    std::string nameText;
    std::string numberText;
    std::string selectedLine;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    bool OnCmdMsg(win::UINT id) override;

private:
    ConsoleHost* Frame() const;
    void CreateKeypad();
    // Selects the whole text of an edit that got the focus.
    void SelectAllOnFocus(int editId);
    bool OnControlEvent(int id, unsigned code);
    void ReplaceSelection(int editId, std::string& field, char character);

    std::array<ui::BitmapButton, kKeypadKeys> keypadButtons;
    std::array<ui::Button, kSpeedDialSlotCount> speedDialButtons;
    ui::Rect initialFrameRect;
    ui::Rect initialClientRect;
};
