// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs and form views from templates, and dialog data exchange.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <cstdio>

#include "platform/ui/ui_accessible.h"
#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

// ---------------------------------------------------------------- templates

namespace {

// Tab enters a group of radio buttons at its checked one, as on the old
// platform (Qt's own rule is the one that last had the focus, so a button
// checked by the program, as a dialog's initial values are, was not the
// one Tab reached).
void TabIntoGroupAt(QButtonGroup* group, QAbstractButton* checked) {
    for (QAbstractButton* b : group->buttons()) {
        const Qt::FocusPolicy policy = b->focusPolicy();
        b->setFocusPolicy(b == checked ? static_cast<Qt::FocusPolicy>(policy | Qt::TabFocus)
                                       : static_cast<Qt::FocusPolicy>(policy & ~Qt::TabFocus));
    }
}

// As the old platform's dialog manager after a dialog's initialisation: the
// first control in the tab order takes the focus, unless the
// initialisation gave it to one. (Qt gives it to the default button when
// the first control is another push button.)
void FocusFirstTabStop(QWidget* dialog) {
    if (dialog == nullptr || dialog->focusWidget() != nullptr) return;
    for (QWidget* w = dialog->nextInFocusChain(); w != nullptr && w != dialog; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(dialog) && dialog->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Controls that a label before them names.
bool NamedByLabel(Kind kind) {
    return kind == Kind::Edit || kind == Kind::ListBox || kind == Kind::ComboDropDown || kind == Kind::ComboDropList;
}

}  // namespace

bool CreateControlsFromTemplate(Wnd& wnd, const DialogTemplate& tmpl, BaseUnits units) {
    if (!wnd.Widget()) return false;
    QButtonGroup* group = nullptr;
    QLabel* pendingBuddy = nullptr;
    bool pendingMnemonic = false;
    for (const ControlTemplate& t : tmpl.controls) {
        Rect px = DialogToPixels(Rect{t.x, t.y, t.x + t.cx, t.y + t.cy}, units);
        std::unique_ptr<Wnd> c;
        bool ok = false;
        switch (t.kind) {
        case Kind::Edit: {
            auto e = std::make_unique<Edit>();
            ok = e->Create(t, &wnd, px);
            c = std::move(e);
            break;
        }
        case Kind::Button:
        case Kind::DefButton:
        case Kind::CheckBox:
        case Kind::Radio: {
            auto b = std::make_unique<Button>();
            ok = b->Create(t, &wnd, px);
            c = std::move(b);
            break;
        }
        case Kind::BitmapButton: {
            auto b = std::make_unique<BitmapButton>();
            ok = b->CreateOwnerDrawn(px, &wnd, t.id, t.flags, t.text);
            c = std::move(b);
            break;
        }
        case Kind::ListBox: {
            auto l = std::make_unique<ListBox>();
            ok = l->Create(t, &wnd, px);
            c = std::move(l);
            break;
        }
        case Kind::ComboDropDown:
        case Kind::ComboDropList: {
            auto cb = std::make_unique<ComboBox>();
            ok = cb->Create(t, &wnd, px);
            c = std::move(cb);
            break;
        }
        default: {
            auto s = std::make_unique<Static>();
            ok = s->Create(t, &wnd, px);
            c = std::move(s);
            break;
        }
        }
        if (!ok) return false;
        // Radio buttons are exclusive within their group: a group starts at
        // a radio marked kGroup or after any other control.
        if (t.kind == Kind::Radio) {
            if (!group || (t.flags & kGroup)) {
                group = new QButtonGroup(wnd.Widget());
                QObject::connect(group, &QButtonGroup::buttonToggled, group, [group](QAbstractButton* b, bool on) {
                    if (on) TabIntoGroupAt(group, b);
                });
            }
            group->addButton(static_cast<QAbstractButton*>(c->Widget()));
        } else {
            group = nullptr;
        }
        // A label's mnemonic moves the focus to the control after it, and a
        // label names the field after it (without its mnemonic marker) to a
        // screen reader.
        if (pendingBuddy && (pendingMnemonic || NamedByLabel(t.kind))) {
            pendingBuddy->setBuddy(c->Widget());
            if (NamedByLabel(t.kind) && t.text.empty())
                c->Widget()->setAccessibleName(ToQString(WithoutMnemonics(ToStdString(pendingBuddy->text()))));
        }
        pendingBuddy = nullptr;
        if (t.kind == Kind::Static && !t.text.empty()) {
            pendingBuddy = qobject_cast<QLabel*>(c->Widget());
            pendingMnemonic = t.text.find('&') != std::string::npos;
            if (pendingBuddy && pendingMnemonic) pendingBuddy->setTextFormat(Qt::PlainText);
        }
        // A list shows no text of its own: the template's names it (in
        // place of the label before it, which may head one of its columns).
        if (t.kind == Kind::ListBox && !t.text.empty()) c->Widget()->setAccessibleName(ToQString(t.text));
        wnd.Adopt(std::move(c));
    }
    FitLabels(wnd, tmpl);
    return true;
}

namespace {

bool IsField(Kind kind) { return kind == Kind::Edit || kind == Kind::ComboDropDown || kind == Kind::ComboDropList; }

bool SameRow(const ControlTemplate& a, const ControlTemplate& b) { return a.y < b.y + b.cy && b.y < a.y + a.cy; }

}  // namespace

// A template's rectangles are the old platform's font's; the font used here
// is wider or taller in places. A label is made as wide and as tall as its
// text needs (growing away from the side it is aligned to), and a label on
// the row of the field after it stands centred on that field, as its text
// stood on the old platform beside the field's text.
void FitLabels(Wnd& wnd, const DialogTemplate& tmpl) {
    const auto& owned = wnd.Owned();
    if (owned.size() < tmpl.controls.size()) return;
    const std::size_t first = owned.size() - tmpl.controls.size();
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
        const ControlTemplate& t = tmpl.controls[i];
        auto* label = owned[first + i] ? qobject_cast<QLabel*>(owned[first + i]->Widget()) : nullptr;
        if (t.kind != Kind::Static || t.text.empty() || label == nullptr) continue;
        QRect r = label->geometry();
        const QFontMetrics fm(label->font());
        const int width = fm.horizontalAdvance(ToQString(WithoutMnemonics(t.text)));
        if (width > r.width()) {
            if (t.flags & kRight)
                r.setLeft(r.right() + 1 - width);
            else
                r.setWidth(width);
        }
        if (fm.height() > r.height()) {
            r.moveTop(r.top() - (fm.height() - r.height()) / 2);
            r.setHeight(fm.height());
        }
        const std::size_t next = i + 1;
        if (next < tmpl.controls.size() && IsField(tmpl.controls[next].kind) && SameRow(t, tmpl.controls[next]) &&
            owned[first + next] && owned[first + next]->Widget()) {
            const QRect field = owned[first + next]->Widget()->geometry();
            r.setTop(field.top());
            r.setHeight(std::max(field.height(), fm.height()));
            label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        }
        label->setGeometry(r);
    }
}

// ---------------------------------------------------------------- data exchange

Wnd* DataExchange::Need(int id) {
    // A missing control is traced and sets failed_, but the exchange goes on with the remaining
    // fields. Callers must handle the null return.
    Wnd* w = wnd_.GetDlgItem(id);
    if (!w) {
        win::TraceF("data exchange: no control %d\n", id);
        failed_ = true;
    }
    return w;
}

// When save_ is set, data goes from the control to value, otherwise from value to the control.
// Controls that are neither Edit nor ComboBox exchange their window text. A missing control leaves
// value as it was.
void DataExchange::Text(int id, std::string& value) {
    Wnd* w = Need(id);
    if (!w) return;
    if (auto* e = dynamic_cast<Edit*>(w)) {
        if (save_)
            value = e->GetText();
        else
            e->SetText(value);
    } else if (auto* c = dynamic_cast<ComboBox*>(w)) {
        if (save_)
            value = c->GetText();
        else
            c->SetText(value);
    } else {
        if (save_)
            value = w->GetWindowText();
        else
            w->SetWindowText(value);
    }
}

void DataExchange::Check(int id, int& value) {
    auto* b = dynamic_cast<Button*>(Need(id));
    if (!b) return;
    if (save_)
        value = b->GetCheck();
    else
        b->SetCheck(value);
}

// The value is a position within the button group, in the order the template created the buttons,
// not a control id. firstId only serves to find the group.
void DataExchange::Radio(int firstId, int& value) {
    Wnd* first = Need(firstId);
    if (!first) return;
    auto* button = qobject_cast<QAbstractButton*>(first->Widget());
    QButtonGroup* group = button ? button->group() : nullptr;
    QList<QAbstractButton*> buttons = group ? group->buttons() : QList<QAbstractButton*>{button};
    if (save_) {
        // With no button checked, the saved value is -1.
        value = -1;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) value = i;
        return;
    }
    // An exclusive group refuses to uncheck its current button, so exclusivity is lifted while the
    // states are written. Value 1 of three buttons gives off, on, off; -1 clears them all.
    if (group) group->setExclusive(false);
    for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == value);
    if (group) group->setExclusive(true);
}

void DataExchange::ComboIndex(int id, int& value) {
    auto* c = dynamic_cast<ComboBox*>(Need(id));
    if (!c) return;
    if (save_)
        value = c->GetCurSel();
    else
        c->SetCurSel(value);
}

void DataExchange::ComboText(int id, std::string& value) {
    auto* c = dynamic_cast<ComboBox*>(Need(id));
    if (!c) return;
    if (save_) {
        value = c->GetText();
        return;
    }
    // A matching list entry is selected if there is one. Only without a match, and only in an
    // editable combo box, is the text written into the edit field.
    if (c->SelectString(-1, value) < 0 && c->IsEditable()) c->SetText(value);
}

void DataExchange::ListText(int id, std::string& value) {
    auto* l = dynamic_cast<ListBox*>(Need(id));
    if (!l) return;
    if (save_) {
        int sel = l->GetCurSel();
        // Without a selection the saved text becomes empty and replaces the old value.
        value = sel >= 0 ? l->GetText(sel) : std::string();
        return;
    }
    l->SelectString(-1, value);  // no match: the selection stays
}

void DataExchange::ListIndex(int id, int& value) {
    auto* l = dynamic_cast<ListBox*>(Need(id));
    if (!l) return;
    if (save_)
        value = l->GetCurSel();
    else
        l->SetCurSel(value);
}

// ---------------------------------------------------------------- dialogs

namespace {

// A dialog's top-level widget: Esc and the close box are the dialog's
// cancel command.
class DialogWidget : public ControlDialog {
public:
    DialogWidget(QWidget* parent, Qt::WindowFlags flags) : ControlDialog(parent, flags) {}

    // QDialog calls this for Esc. The command reaches Dialog::OnCommand and then OnCancel, so an
    // override of OnCancel can keep the dialog open. EndDialog closes through done(), which does
    // not come back here. Without a live window, the plain QDialog behaviour applies.
    void reject() override {
        Wnd* w = OwnerOf(this);
        if (!w || w->Handle() == 0) {
            QDialog::reject();
            return;
        }
        win::SendMessage(w->Handle(), win::WM_COMMAND, MAKEWPARAM(win::IDCANCEL, BN_CLICKED), 0);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The event is refused so that Qt does not close the widget itself; the cancel command
        // decides.
        event->ignore();
        reject();
    }
};

// Without a parent the application's main window is used. The result is a top-level widget, or
// null when there is none.
QWidget* DialogParentWidget(Wnd* parent) {
    Wnd* p = parent;
    if (!p && GetApp()) p = GetApp()->MainWnd();
    return p && p->Widget() ? p->Widget()->window() : nullptr;
}

}  // namespace

Dialog::Dialog(int templateId, Wnd* parent) : templateId_(templateId), parent_(parent) {}

// The window goes while the Dialog part still exists. From the base destructor, virtual calls
// would no longer reach Dialog's overrides.
Dialog::~Dialog() { DestroyFromDestructor(); }

const DialogTemplate* Dialog::Template() const { return FindDialogTemplate(templateId_); }

bool Dialog::Build(Wnd* parent) {
    if (parent) parent_ = parent;
    const DialogTemplate* tmpl = Template();
    if (!tmpl) {
        win::TraceF("dialog template %d not found\n", templateId_);
        return false;
    }
    units_ = DialogBaseUnits(tmpl->pointSize);
    // A modeless window is a window of its own beside its owner, which it
    // closes with: the window manager keeps it above the owner no more
    // (as it keeps a dialog), so the owner brought to the top, as a ring
    // does, stands above it. A modal dialog stays above its owner.
    Qt::WindowFlags flags = (modal_ ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if (tmpl->flags & kDlgCaption) flags |= Qt::WindowTitleHint;
    if (tmpl->flags & kDlgSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    auto* w = new DialogWidget(DialogParentWidget(parent_), flags);
    w->setFont(TemplateFont(tmpl->pointSize));
    w->setWindowTitle(ToQString(tmpl->title));
    Rect size = MapDialogRect(Rect{0, 0, tmpl->cx, tmpl->cy});
    w->setFixedSize(size.Width(), size.Height());
    ended_ = false;
    result_ = win::IDCANCEL;
    HWND owner = parent_ ? parent_->Handle() : HWND{};
    if (CreateWithWidget(w, kDialogClass, tmpl->title, {}, owner) == 0) return false;
    if (!CreateControlsFromTemplate(*this, *tmpl, units_)) {
        Destroy();
        return false;
    }
    return true;
}

int Dialog::DoModal() {
    modal_ = true;
    if (!Build(parent_)) {
        modal_ = false;
        return -1;
    }
    if (OnInitDialog()) FocusFirstTabStop(Widget());
    if (!ended_) {
        CenterWindow();
        win::ModalLoop loop;
        if (ModalHook* hook = GetModalHook()) {
            hook->RunModal(*this);
        } else if (Offscreen()) {
            // Nobody can answer a dialog on the offscreen platform.
            const DialogTemplate* t = Template();
            win::TraceF("modal dialog %d \"%s\" cancelled: nobody to answer it\n", templateId_,
                        t ? t->title.c_str() : "");
        } else if (auto* d = qobject_cast<QDialog*>(Widget())) {
            d->exec();
        }
        if (!ended_) EndDialog(win::IDCANCEL);
    }
    int result = result_;
    Destroy();
    modal_ = false;
    return result;
}

bool Dialog::Create(Wnd* parent, bool show) {
    modal_ = false;
    if (!Build(parent)) return false;
    if (OnInitDialog()) FocusFirstTabStop(Widget());
    CenterWindow();
    const DialogTemplate* t = Template();
    if (Handle() != 0 && (show || (t && (t->flags & kDlgVisible)))) ShowWindow(win::SW_SHOW);
    return Handle() != 0;
}

void Dialog::EndDialog(int result) {
    // The state is recorded before done() makes exec() return, so DoModal sees the dialog as ended
    // and keeps this result. A modeless dialog is only hidden here; its window and controls
    // remain.
    ended_ = true;
    result_ = result;
    if (auto* d = qobject_cast<QDialog*>(Widget())) {
        if (modal_)
            d->done(result);
        else
            ShowWindow(win::SW_HIDE);
    }
}

void Dialog::CenterWindow() {
    QWidget* w = Widget();
    if (!w || !w->isWindow()) return;
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    // A hidden or minimised owner has no useful place on the screen, so the work area takes its
    // part.
    const QRect over = owner && owner->isVisible() && !owner->isMinimized() ? owner->frameGeometry() : work;
    const QSize size = w->frameGeometry().size();
    // For an owner spanning 0 to 999 the centre is 499; a dialog 400 wide subtracts 199 and starts
    // at 300, leaving 300 on both sides.
    QPoint at = over.center() - QPoint((size.width() - 1) / 2, (size.height() - 1) / 2);
    // A dialog larger than the owner may hang over its edges, not off the screen.
    at.setX(std::max(work.left(), std::min(at.x(), work.right() + 1 - size.width())));
    // QRect::bottom() is the last row inside, hence the + 1: with rows 0 to 1079 and a height of
    // 300, the lowest top is 780. Taking the maximum last keeps the top edge visible when the
    // dialog is taller than the work area.
    at.setY(std::max(work.top(), std::min(at.y(), work.bottom() + 1 - size.height())));
    w->move(at);
}

void Dialog::PressButton(int id) {
    Wnd* b = GetDlgItem(id);
    if (b && !b->IsWindowEnabled()) {
        win::TraceF("dialog %d: button %d is disabled\n", templateId_, id);
        return;
    }
    if (!b && id != win::IDOK && id != win::IDCANCEL) {
        win::TraceF("dialog %d: no button %d\n", templateId_, id);
        return;
    }
    win::SendMessage(Handle(), win::WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                     b ? static_cast<LPARAM>(b->Handle().Value()) : 0);
}

bool Dialog::OnInitDialog() {
    // Copies the data into the controls. An override that skips this must fill the fields itself.
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    // When the exchange fails, the dialog stays open and nothing is ended.
    if (!UpdateData(true)) return;
    if (modal_)
        EndDialog(win::IDOK);
    else
        win::DestroyWindow(Handle());
}

// The fields are not read, so edits in the controls are dropped.
void Dialog::OnCancel() {
    if (modal_)
        EndDialog(win::IDCANCEL);
    else
        win::DestroyWindow(Handle());
}

bool Dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = win::LOWORD(wParam);
    UINT code = win::HIWORD(wParam);
    // The low word holds the id, the high word the notification code. Other notifications from a
    // control that happens to have the OK or Cancel id must not end the dialog, so they go on to
    // Wnd.
    if (code == BN_CLICKED || lParam == 0) {
        if (id == static_cast<UINT>(win::IDOK)) {
            OnOK();
            return true;
        }
        if (id == static_cast<UINT>(win::IDCANCEL)) {
            OnCancel();
            return true;
        }
    }
    return Wnd::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- form view

bool FormView::CreateView(FrameWnd* frame, Document* document) {
    const DialogTemplate* tmpl = FindDialogTemplate(templateId_);
    if (!tmpl) {
        win::TraceF("form template %d not found\n", templateId_);
        return false;
    }
    frame_ = frame;
    document_ = document;
    units_ = DialogBaseUnits(tmpl->pointSize);
    auto* w = new ControlHost(frame->Widget());
    w->setAutoFillBackground(true);
    w->setFont(TemplateFont(tmpl->pointSize));
    Rect r = FormRect();
    w->resize(r.Width(), r.Height());
    if (CreateWithWidget(w, "View", "", frame->Handle(), {}, 0xE900) == 0) return false;
    return CreateControlsFromTemplate(*this, *tmpl, units_);
}

void FormView::OnInitialUpdate() { UpdateData(false); }

// The template's size in pixels, valid once CreateView has set the units; empty when the template
// is unknown.
Rect FormView::FormRect() const {
    const DialogTemplate* tmpl = FindDialogTemplate(templateId_);
    if (!tmpl) return Rect{};
    return MapDialogRect(Rect{0, 0, tmpl->cx, tmpl->cy});
}

void FormView::ResizeParentToFit(bool shrinkOnly) {
    if (!frame_) return;
    Rect form = FormRect();
    Rect client = GetClientRect();
    int w = form.Width(), h = form.Height();
    // Each side is limited separately: a 400 by 300 form in a 500 by 200 client area gives 400 by
    // 200. SetClientSize adds the menu bar's height itself.
    if (shrinkOnly) {
        w = std::min(w, client.Width());
        h = std::min(h, client.Height());
    }
    frame_->SetClientSize(w, h);
}

}  // namespace ui
