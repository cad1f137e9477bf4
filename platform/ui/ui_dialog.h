// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer's dialogs, built from templates: modal and modeless.
#pragma once

#include "platform/ui/ui_window.h"

namespace ui {

class Dialog : public Wnd {
public:
    explicit Dialog(int templateId, Wnd* parent = nullptr);
    ~Dialog() override;

    // Modal: builds the dialog, initialises it, then lets the user (or the
    // modal hook) answer; the result is what EndDialog was given.
    int DoModal();
    // Modeless: builds and initialises the dialog and shows it when the
    // template says visible (or show is set). False when no window was made.
    bool Create(Wnd* parent = nullptr, bool show = false);
    void EndDialog(int result);

    int TemplateId() const { return templateId_; }
    const DialogTemplate* Template() const;
    bool IsModal() const { return modal_; }
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    BaseUnits Units() const { return units_; }
    Rect MapDialogRect(const Rect& dialogUnits) const { return DialogToPixels(dialogUnits, units_); }

    // As a user clicking the button with this id (BN_CLICKED to the dialog).
    void PressButton(int id);
    // Centres the dialog over its owner while the owner is on the screen,
    // else on the screen, kept inside the screen's work area. Every dialog
    // is placed so before it first shows.
    void CenterWindow();

protected:
    // Default: shows the fields. True: the first control in the tab order
    // takes the focus, unless the initialisation gave it to one.
    virtual bool OnInitDialog();
    virtual void OnOK();      // default: reads the fields, then ends with IDOK
    virtual void OnCancel();  // default: ends with IDCANCEL (modeless: destroys)
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    Wnd* ParentWnd() const { return parent_; }

private:
    friend class DialogWidget;
    bool Build(Wnd* parent);
    int templateId_;
    Wnd* parent_;
    bool modal_ = false;
    bool ended_ = false;
    int result_ = win::IDCANCEL;
    BaseUnits units_;
};

// Builds a template's controls as children of wnd (used by dialogs and form
// views); returns false when the template is unknown.
bool CreateControlsFromTemplate(Wnd& wnd, const DialogTemplate& tmpl, BaseUnits units);
// Makes the labels of the template's controls (the last ones wnd owns) fit
// their text and stand centred on the field they name.
void FitLabels(Wnd& wnd, const DialogTemplate& tmpl);

}  // namespace ui
