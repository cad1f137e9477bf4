// SPDX-License-Identifier: GPL-3.0-or-later
// The window object: a win::Window with a Qt widget, the widget's owner
// lookups, the mirroring of the window layer's state onto the widget, and
// the focus kept the same on both sides.
#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

namespace {

// Leads from a Qt widget back to its window object. CreateWithWidget adds the entry; DropWidget or
// the widget's own destruction removes it, so a widget on its way out no longer finds an owner.
std::unordered_map<const QWidget*, Wnd*>& WidgetOwners() {
    static std::unordered_map<const QWidget*, Wnd*> owners;
    return owners;
}

}  // namespace

namespace detail {

Wnd* OwnerOf(const QWidget* widget) {
    auto it = WidgetOwners().find(widget);
    return it == WidgetOwners().end() ? nullptr : it->second;
}

void Notify(const QWidget* control, UINT code) {
    Wnd* w = OwnerOf(control);
    if (!w || w->Handle() == 0) return;
    HWND parent = win::GetParent(w->Handle());
    if (parent == 0) return;
    win::SendMessage(parent, win::WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(w->GetDlgCtrlID()), code),
                     static_cast<LPARAM>(w->Handle().Value()));
}

}  // namespace detail

Wnd::Wnd() = default;

// Adopted children are released last, after this object's own window and widget are gone.
// DropWidget does nothing if HostDestroy has already let the widget go.
Wnd::~Wnd() {
    DestroyFromDestructor();
    DropWidget();
    owned_.clear();
}

// Gives null for a window that exists but is not a Wnd.
Wnd* Wnd::FromHandle(HWND hwnd) { return dynamic_cast<Wnd*>(win::FromHandle(hwnd)); }

// Climbs the parent chain, so an inner part of a compound control, such as the edit field in a
// combo box, leads to the control that owns it.
Wnd* Wnd::FromWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (Wnd* owner = OwnerOf(w)) return owner;
    return nullptr;
}

// Takes over the widget in every case: if this object already has a window, the new widget is
// deleted and the existing handle returned; if creation fails, the widget is dropped and the
// result is 0.
HWND Wnd::CreateWithWidget(QWidget* widget, const std::string& className, const std::string& title, HWND parent,
                           HWND owner, int ctrlId) {
    if (Handle() != 0) {
        delete widget;
        return Handle();
    }
    DropWidget();
    // The widget, id and owner entry are set before the window is created, so that code reached
    // during creation can already use them.
    widget_ = widget;
    ctrlId_ = ctrlId;
    WidgetOwners()[widget] = this;
    // Covers the case where Qt deletes the widget first, for instance along with its parent
    // widget, which would leave widget_ dangling. DropWidget disconnects this handler, so it
    // cannot run for an object that has let its widget go.
    QObject::connect(widget, &QObject::destroyed, widget, [this, widget] {
        if (widget_ == widget) {
            WidgetOwners().erase(widget);
            widget_ = nullptr;
        }
    });
    HWND h = win::Window::Create(className, title, parent, owner);
    if (h == 0) DropWidget();
    return h;
}

void Wnd::DropWidget() {
    QWidget* w = widget_;
    if (!w) return;
    // Both links are cut before anything below can raise events: a nested DropWidget returns at
    // once, and focus changes no longer resolve to this object.
    widget_ = nullptr;
    WidgetOwners().erase(w);
    // Nothing the widget does from now on may reach this object; it may be
    // inside one of its own event handlers, so it goes later.
    QObject::disconnect(w, nullptr, nullptr, nullptr);
    // A window going away takes the keyboard focus with it rather than
    // handing it on: the control that would get it may be going too, and
    // its parent is in no state to hear of it.
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == w || w->isAncestorOf(focus))) focus->clearFocus();
    // The deferred delete waits for the event loop or FlushDeletes, so the widget is taken off the
    // screen now.
    w->hide();
    w->deleteLater();
}

void Wnd::Adopt(std::unique_ptr<Wnd> child) { owned_.push_back(std::move(child)); }

Wnd* Wnd::GetDlgItem(int id) const {
    if (!widget_) return nullptr;
    // Only direct children are searched, so a control inside a nested container is not found.
    // Children without a live window are skipped, and with duplicate ids the first match in Qt's
    // child order wins.
    for (QWidget* c : widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        Wnd* w = OwnerOf(c);
        if (w && w->Handle() != 0 && w->ctrlId_ == id) return w;
    }
    return nullptr;
}

HWND Wnd::GetDlgItemHandle(int id) const {
    Wnd* w = GetDlgItem(id);
    return w ? w->Handle() : 0;
}

std::string Wnd::GetDlgItemText(int id) const {
    Wnd* w = GetDlgItem(id);
    return w ? w->GetWindowText() : std::string();
}

void Wnd::SetDlgItemText(int id, const std::string& text) {
    if (Wnd* w = GetDlgItem(id)) w->SetWindowText(text);
}

LRESULT Wnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
    return win::SendMessage(GetDlgItemHandle(id), msg, wParam, lParam);
}

std::string Wnd::GetWindowText() const { return win::GetWindowText(Handle()); }
void Wnd::SetWindowText(const std::string& text) { win::SetWindowText(Handle(), text); }
bool Wnd::ShowWindow(int cmd) { return win::ShowWindow(Handle(), cmd); }
bool Wnd::IsWindowVisible() const { return win::IsWindowVisible(Handle()); }

void Wnd::EnableWindow(bool enable) {
    if (widget_) widget_->setEnabled(enable);
}

// Tests the window's own flag rather than the effective state: a control inside a disabled dialog
// still counts as enabled unless it was disabled itself.
bool Wnd::IsWindowEnabled() const { return widget_ && !widget_->testAttribute(Qt::WA_ForceDisabled); }

Rect Wnd::GetWindowRect() const {
    if (!widget_) return Rect{};
    if (widget_->isWindow()) {
        QRect g = widget_->frameGeometry();
        // Right and bottom lie one past the last pixel, so they are computed from the size;
        // QRect::right() would be one less. Left 100 and width 50 give right 150.
        return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    QPoint tl = widget_->mapToGlobal(QPoint(0, 0));
    return Rect{tl.x(), tl.y(), tl.x() + widget_->width(), tl.y() + widget_->height()};
}

Rect Wnd::GetClientRect() const {
    if (!widget_) return Rect{};
    return Rect{0, 0, widget_->width(),
                std::max(0, widget_->height() - MenuBarHeight(widget_) - StatusLineHeight(widget_))};
}

// Maps the top left corner and shifts the whole rectangle by the same amount, so its size is kept.
void Wnd::ScreenToClient(Rect* rect) const {
    if (!widget_ || !rect) return;
    QPoint p = widget_->mapFromGlobal(QPoint(rect->left, rect->top));
    rect->Offset(p.x() - rect->left, p.y() - rect->top);
}

void Wnd::ScreenToClient(Point* point) const {
    if (!widget_ || !point) return;
    QPoint p = widget_->mapFromGlobal(QPoint(point->x, point->y));
    *point = Point{p.x(), p.y()};
}

void Wnd::MoveWindow(const Rect& r, bool repaint) {
    if (!widget_) return;
    if (widget_->isWindow()) {
        // For a top-level window the rectangle includes the frame, while Qt's sizes exclude it, so
        // the decoration is subtracted first: 400 wide with 16 of frame leaves 384.
        QSize decoration = widget_->frameGeometry().size() - widget_->geometry().size();
        QSize size(r.Width() - decoration.width(), r.Height() - decoration.height());
        // Moving a window to where it is already changes nothing (and so
        // leaves a window not shown yet to be placed by the desktop).
        if (widget_->frameGeometry().topLeft() != QPoint(r.left, r.top)) widget_->move(r.left, r.top);
        // Equal minimum and maximum sizes mark a fixed-size window. A plain resize would be held
        // to the old limits, so setFixedSize moves the limits along with the size.
        if (widget_->minimumSize() == widget_->maximumSize())
            widget_->setFixedSize(size);
        else
            widget_->resize(size);
    } else {
        widget_->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    if (repaint) widget_->update();
}

void Wnd::RedrawWindow() {
    // Paints before returning, whereas MoveWindow's update only schedules a paint.
    if (widget_) widget_->repaint();
}

void Wnd::DoDataExchange(DataExchange&) {}

// True moves data from the controls to the variables, false the other way. One DoDataExchange
// serves both directions, and the result is false once the exchange has recorded a failure.
bool Wnd::UpdateData(bool saveAndValidate) {
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void Wnd::OnClose() { win::DestroyWindow(Handle()); }

// A zero lParam means a menu or accelerator command, which goes to OnCmdMsg by its id. Control
// notifications are left unhandled here, for derived classes to take.
bool Wnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam == 0) return OnCmdMsg(win::LOWORD(wParam));
    return false;
}

LRESULT Wnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // The host is registered before OnCreate, so calls made there that act on the window can
    // already reach the Host methods.
    case win::WM_CREATE: win::SetHost(Handle(), this); return OnCreate();
    case win::WM_DESTROY: OnDestroy(); return 0;
    case win::WM_CLOSE: OnClose(); return 0;
    case win::WM_COMMAND: OnCommand(wParam, lParam); return 0;
    case WM_SETTEXT: SetWindowText(lParam ? Text(lParam) : ""); return 1;
    case WM_GETTEXT: return CopyOut(GetWindowText(), lParam, static_cast<std::size_t>(wParam));
    // The length excludes the terminating zero, so a buffer for WM_GETTEXT needs one byte more.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(GetWindowText().size());
    default: return win::DefWindowProc(Handle(), msg, wParam, lParam);
    }
}

// Minimising and maximising apply only to top-level windows; a child is simply shown for those
// commands.
void Wnd::HostShow(int cmd) {
    if (!widget_) return;
    switch (cmd) {
    case win::SW_HIDE: widget_->hide(); break;
    case win::SW_SHOWMINIMIZED:
    case win::SW_MINIMIZE:
        if (widget_->isWindow())
            widget_->showMinimized();
        else
            widget_->show();
        break;
    case win::SW_SHOWMAXIMIZED:
        // A window of fixed size shows at its size.
        if (!widget_->isWindow())
            widget_->show();
        else if (widget_->minimumSize() == widget_->maximumSize())
            widget_->showNormal();
        else
            widget_->showMaximized();
        break;
    case win::SW_RESTORE:
    case win::SW_SHOWNORMAL:
        if (widget_->isWindow())
            widget_->showNormal();
        else
            widget_->show();
        break;
    default: widget_->show(); break;
    }
}

void Wnd::HostSetTitle(const std::string& title) {
    if (widget_ && widget_->isWindow()) widget_->setWindowTitle(ToQString(title));
}

void Wnd::HostRaise() {
    if (!widget_) return;
    // A minimised window brought to the top is shown again: raising alone
    // leaves it an icon.
    if (widget_->isWindow() && widget_->isMinimized()) widget_->showNormal();
    widget_->raise();
}

void Wnd::HostActivate() {
    if (widget_) widget_->activateWindow();
}

namespace {
// The focus is being mirrored between the window layer and the widgets:
// the change that mirroring makes is not mirrored back.
bool g_inFocusSync = false;
}  // namespace

void Wnd::HostFocus() {
    if (!widget_ || g_inFocusSync) return;
    g_inFocusSync = true;
    widget_->setFocus(Qt::OtherFocusReason);
    g_inFocusSync = false;
}

void detail::TrackFocus(QWidget* now) {
    if (g_inFocusSync) return;
    Wnd* w = now ? Wnd::FromWidget(now) : nullptr;
    g_inFocusSync = true;
    win::SetFocus(w ? w->Handle() : 0);
    g_inFocusSync = false;
}

void Wnd::HostFlash(bool) {
    if (widget_) QApplication::alert(widget_->window());
}

void Wnd::HostDestroy() { DropWidget(); }

int Wnd::HostIconic() {
    if (!widget_ || !widget_->isWindow()) return -1;
    return widget_->isMinimized() ? 1 : 0;
}

void EnableWindow(HWND hwnd, bool enable) {
    if (Wnd* w = Wnd::FromHandle(hwnd)) w->EnableWindow(enable);
}

bool IsWindowEnabled(HWND hwnd) {
    Wnd* w = Wnd::FromHandle(hwnd);
    return w && w->IsWindowEnabled();
}

}  // namespace ui
