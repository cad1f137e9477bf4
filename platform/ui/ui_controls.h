// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer's controls (static, edit, buttons, list and combo boxes)
// and dialog data exchange.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui_window.h"

namespace ui {

class Static : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    void HostSetTitle(const std::string& title) override;
};

class Edit : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    std::string GetText() const;
    void SetText(const std::string& text);
    void SetSel(int start, int end);  // end -1: to the end; start -1: no selection
    void GetSel(int* start, int* end) const;
    void ReplaceSel(const std::string& text);
    // At most this many characters can be typed, pasted or set (EM_LIMITTEXT;
    // 0: the default of 32767); a longer text already there is cut.
    void LimitText(int characters);
    int GetLimitText() const;
    void ScrollCaret();
    void Cut();
    void Copy();
    void Paste();
    std::string SelectedText() const;
    // A hint shown greyed while the field is empty; it is never the text.
    // The field is widened to show it whole (see FitText).
    void SetCueBanner(const std::string& hint);
    // Widens the field, when it is narrower, so that text shows whole in its
    // font without scrolling; what stands to its right on its row moves
    // along, and the window holding it grows by what its content grew.
    void FitText(const std::string& text);
    void HostSetTitle(const std::string& title) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class Button : public Wnd {
public:
    // From a template, or at run time (a child button of parent).
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    bool Create(const std::string& text, unsigned flags, const Rect& pixels, Wnd* parent, int id);
    void SetState(bool pushed);  // shown pressed, repainted at once
    bool GetState() const;
    void SetCheck(int check);
    int GetCheck() const;
    // What a user's click does: the button's parent gets BN_CLICKED.
    void Click();
    // What a screen reader calls the button (its text without the mnemonic
    // markers until this is given; a new text names it again).
    void SetAccessibleName(const std::string& name);
    void HostSetTitle(const std::string& title) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual QWidget* MakeWidget(Kind kind, const std::string& text, QWidget* parent);
    Kind kind_ = Kind::Button;
};

// An owner-drawn button that draws one of four bitmaps by its state.
class BitmapButton : public Button {
public:
    bool LoadBitmaps(int normal, int pressed, int focused, int disabled);
    // 0 normal, 1 pressed, 2 focused, 3 disabled: the bitmap it draws now.
    int StateBitmap() const;
    int BitmapFor(int state) const;  // the bitmap id drawn in that state
    // text is not drawn: it is the button's window text and what a screen
    // reader calls it.
    bool CreateOwnerDrawn(const Rect& pixels, Wnd* parent, int id, unsigned flags = 0, const std::string& text = "");

protected:
    QWidget* MakeWidget(Kind kind, const std::string& text, QWidget* parent) override;

private:
    int bitmaps_[4] = {0, 0, 0, 0};
};

// The lines of a list box made with kNoData, given by its owner when the
// list needs them: the list holds only the count, so a list of a million
// lines costs what the lines on the screen cost.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The line of a row (from 0, below the count), read now if need be.
    virtual std::string Line(int row) = 0;
    // The line when the owner has it at hand; false, reading nothing, when
    // it has not. The list asks this while it paints; it reads the lines
    // (with Line) as they come into view, never inside a paint, where a
    // reading's error message could not be shown.
    virtual bool LineAtHand(int row, std::string* line) = 0;
};

class ListBox : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    // A list made with kNoData: the source of its lines, and their count
    // (LB_SETCOUNT; a new count shows the lines afresh, none selected). Such
    // a list takes no lines of its own: adding, inserting and deleting are
    // LB_ERR; GetText asks the source; FindString finds nothing.
    void SetLineSource(LineSource* source);
    int SetCount(int count);
    // More lines at the end of a no-data list, whose count is learnt as it
    // shows: the lines it has, the selection and the scroll position stay.
    // A count not above the present one changes nothing.
    int GrowCount(int count);
    // What the list shows for a line now: for a no-data list the line its
    // source has at hand (empty until it has been read), else the line.
    std::string ShownLine(int index) const;
    // Where a line is, in the list's client area (LB_GETITEMRECT); empty for
    // a line not in a list of lines.
    Rect GetItemRect(int index) const;
    int AddString(const std::string& text);  // sorted when the list sorts
    // Many lines at once, each as AddString would add it, in one change of
    // the list (the fast way to fill a long list); the new count.
    int AddStrings(const std::vector<std::string>& lines);
    int InsertString(int index, const std::string& text);  // -1: at the end
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetText(int index) const;
    int FindString(int startAfter, const std::string& prefix) const;  // case-insensitive prefix
    int SelectString(int startAfter, const std::string& prefix);      // LB_ERR and no change when none
    // Tab stops in dialog units; none: every 32 units.
    void SetTabStops(const std::vector<int>& dialogUnits);
    std::vector<int> TabStopPixels() const;
    void AlignHeadings();
    // What a user's click / double-click on a line does (notifies the parent).
    void UserSelect(int index);
    void UserDoubleClick(int index);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool CreateNoData(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    bool sorted_ = false;
    bool quiet_ = false;
    bool noData_ = false;
    std::vector<int> tabStops_;
};

class ComboBox : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SelectString(int startAfter, const std::string& prefix);
    std::string GetText() const;  // the edit text (drop-down) or the selected entry
    void SetText(const std::string& text);
    bool IsEditable() const;
    void UserSelect(int index);  // as a user picking an entry: CBN_SELCHANGE
    void HostSetTitle(const std::string& title) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool sorted_ = false;
    bool quiet_ = false;
};

// ---------------------------------------------------------------- data exchange

class DataExchange {
public:
    DataExchange(Wnd& wnd, bool saveAndValidate) : wnd_(wnd), save_(saveAndValidate) {}
    bool Saving() const { return save_; }
    bool Failed() const { return failed_; }
    Wnd& Window() const { return wnd_; }

    void Text(int id, std::string& value);  // edit, static, combo text
    void Check(int id, int& value);         // check box: 0 / 1
    // Radio group starting at firstId: index of the checked button, -1 none.
    void Radio(int firstId, int& value);
    void ComboIndex(int id, int& value);         // selected index, -1 none
    void ComboText(int id, std::string& value);  // reading: the text; showing: select by prefix, else set the edit text
    // List box: reading gives the selected line (empty when none); showing
    // selects the first line that begins with the value, else leaves the
    // selection as it was.
    void ListText(int id, std::string& value);
    void ListIndex(int id, int& value);

private:
    Wnd* Need(int id);
    Wnd& wnd_;
    bool save_;
    bool failed_ = false;
};

}  // namespace ui
