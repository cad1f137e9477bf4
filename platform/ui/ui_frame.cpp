// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window: menu, accelerators, caption, style, active view, and
// the routing of commands and update rules.
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

#include <map>
#include <memory>

#include "platform/ui/ui_accessible.h"
#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

namespace {

// The frame's top-level widget: closing it is the window's WM_CLOSE, which
// the frame's close command decides about.
class FrameWidget : public QMainWindow {
public:
    FrameWidget(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        Wnd* w = OwnerOf(this);
        if (!w || w->Handle() == 0) {
            event->accept();
            return;
        }
        event->ignore();
        win::SendMessage(w->Handle(), win::WM_CLOSE, 0, 0);
    }
};

// The virtual key and modifier flags of a key event; key 0 when the key
// has no place in an accelerator table.
void KeyOf(const QKeyEvent* e, unsigned* vk, unsigned* flags) {
    Qt::KeyboardModifiers m = e->modifiers();
    bool keypad = m.testFlag(Qt::KeypadModifier);
    unsigned f = 0;
    if (m.testFlag(Qt::ShiftModifier)) f |= FSHIFT;
    if (m.testFlag(Qt::ControlModifier)) f |= FCONTROL;
    if (m.testFlag(Qt::AltModifier)) f |= FALT;
    if (keypad) f |= FKEYPAD;
    int k = e->key();
    unsigned v = 0;
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        v = keypad ? VK_NUMPAD0 + static_cast<unsigned>(k - Qt::Key_0) : '0' + static_cast<unsigned>(k - Qt::Key_0);
    else if (k >= Qt::Key_A && k <= Qt::Key_Z)
        v = 'A' + static_cast<unsigned>(k - Qt::Key_A);
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        v = 0x70 + static_cast<unsigned>(k - Qt::Key_F1);
    else {
        switch (k) {
        case Qt::Key_Return: v = VK_RETURN; break;
        case Qt::Key_Enter:
            v = VK_RETURN;
            f |= FKEYPAD;
            break;
        case Qt::Key_Escape: v = VK_ESCAPE; break;
        case Qt::Key_Insert: v = VK_INSERT; break;
        case Qt::Key_Delete: v = VK_DELETE; break;
        case Qt::Key_Backspace: v = VK_BACK; break;
        // Only the numeric keypad's *: the main keyboard's types a character.
        case Qt::Key_Asterisk:
            if (keypad) v = VK_MULTIPLY;
            break;
        default: break;
        }
    }
    *vk = v;
    *flags = f;
}

// The printable character a key event types, 0 for none (or several).
unsigned CharacterOf(const QKeyEvent* e) {
    const QString text = e->text();
    return text.size() == 1 && text[0].isPrint() ? text[0].unicode() : 0;
}

// The table's entry for a key: by its virtual key (0: none), or by the
// character it types (0: none).
const Accel* Match(const AccelTable* table, unsigned vk, unsigned flags, unsigned character = 0) {
    if (!table) return nullptr;
    const unsigned mods = FSHIFT | FCONTROL | FALT;
    for (const Accel& a : table->entries) {
        if (a.flags & FCHAR) {
            const unsigned held = FCONTROL | FALT;
            if (character != 0 && a.key == character && (a.flags & held) == (flags & held)) return &a;
            continue;
        }
        if (vk == 0 || a.key != vk || (a.flags & mods) != (flags & mods)) continue;
        if ((a.flags & FKEYPAD) && !(flags & FKEYPAD)) continue;
        if ((a.flags & FMAINKEYS) && (flags & FKEYPAD)) continue;
        return &a;
    }
    return nullptr;
}

// The frame's own title: the first field of its resource string, else the
// application's name.
std::string BaseTitle(int resourceId) {
    std::string tmplString = LoadString(resourceId);
    std::string base = tmplString.substr(0, tmplString.find('\n'));
    if (base.empty() && GetApp()) base = GetApp()->AppName();
    return base;
}

}  // namespace

namespace detail {

int MenuBarHeight(const QWidget* widget) {
    auto* mw = qobject_cast<const QMainWindow*>(widget);
    if (!mw || !mw->menuWidget()) return 0;
    return mw->menuWidget()->sizeHint().height();
}

int StatusLineHeight(const QWidget* widget) {
    auto* mw = qobject_cast<const QMainWindow*>(widget);
    auto* bar = mw ? mw->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return bar ? bar->sizeHint().height() : 0;
}

}  // namespace detail

struct FrameWnd::Impl {
    FrameWidget* widget = nullptr;
    std::map<UINT, QAction*> actions;
    const AccelTable* accel = nullptr;
    std::unique_ptr<QWindow> foreignOwner;  // another program's window that owns the frame
    // The status line: its label, the text it holds or the counter it runs,
    // and a text that follows when a held one's time is up.
    QLabel* status = nullptr;
    Announcer* announcer = nullptr;  // what a screen reader is told of it
    QTimer* tick = nullptr;
    std::string statusText;
    bool counting = false;
    std::int64_t countFrom = 0;
    std::string countSuffix;
    std::int64_t holdUntil = 0;  // 0: no text follows
    std::string thenText;
};

namespace {

constexpr int kStatusTickMs = 1000;
constexpr int kSecondsPerMinute = 60;

// The status text of a menu command: the first line of its string.
QString CommandPrompt(UINT id) {
    const std::string text = LoadString(static_cast<int>(id));
    return ToQString(text.substr(0, text.find('\n')));
}

}  // namespace

namespace {

// A frame owned by another program's window stays above it and out of the
// task bar as far as the desktop allows: on X11 the owner becomes the
// frame's transient parent. Elsewhere (offscreen, Wayland) nothing happens.
std::unique_ptr<QWindow> OwnByForeignWindow(QWidget* frame, HWND owner) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    const std::uint64_t native = win::NativeWindowOf(owner);
    if (native == 0) return nullptr;
    std::unique_ptr<QWindow> foreign(QWindow::fromWinId(static_cast<WId>(native)));
    if (!foreign) return nullptr;
    // A tool window is what the desktop keeps above its transient parent
    // and leaves out of the task bar; its hints stay as they were.
    frame->setWindowFlags((frame->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    frame->winId();  // the frame's own native window, for its transient parent
    if (QWindow* own = frame->windowHandle()) own->setTransientParent(foreign.get());
    return foreign;
}

}  // namespace

namespace {

// The mnemonic of a control's text: the character after a single "&".
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toUpper();
        ++i;  // "&&" is an ampersand
    }
    return QChar();
}

// The control of the frame's form view whose mnemonic is the letter or
// digit of Alt+key: an enabled, shown button, or a label whose field is.
// Null for any other key, or when no control has the mnemonic.
QWidget* FormMnemonic(FrameWnd* frame, const QKeyEvent* key) {
    if (key->modifiers() != Qt::AltModifier) return nullptr;
    const int k = key->key();
    if (!((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))) return nullptr;
    auto* view = dynamic_cast<FormView*>(frame->GetActiveView());
    if (view == nullptr || view->Widget() == nullptr) return nullptr;
    const QChar wanted = QChar(k).toUpper();
    for (QWidget* w : view->Widget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (Mnemonic(button->text()) == wanted) return button;
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            QWidget* field = label->buddy();
            if (field && field->isVisible() && field->isEnabled() && Mnemonic(label->text()) == wanted) return label;
        }
    }
    return nullptr;
}

void ActOnMnemonic(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->buddy()->setFocus(Qt::ShortcutFocusReason);
    }
}

}  // namespace

// Accelerators are translated before any widget sees the key, for keys
// typed anywhere in a frame window. The key is claimed on ShortcutOverride
// (so no shortcut and no widget acts on it) and the command runs on the key
// press. Matching the key press itself keeps the numeric keypad's flag,
// which the shortcut machinery of some platforms drops.
//
// As on the old platform, where a menu and a message box each run a loop of
// their own, the frame's accelerators act only on the frame's own keys:
// the key's window is the frame itself (not a menu, a message box or a
// dialog it owns), the frame is the active window, and no menu, popup or
// modal window is open. Esc then closes a menu and Return chooses its
// item; a box takes both for its buttons.
class AcceleratorFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* event) override {
        QEvent::Type t = event->type();
        if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress) return false;
        if (!obj->isWidgetType()) return false;
        QWidget* window = static_cast<QWidget*>(obj)->window();
        auto* frame = dynamic_cast<FrameWnd*>(OwnerOf(window));
        if (!frame || frame->Handle() == 0) return false;
        if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) return false;
        if (QApplication::activeWindow() != window) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        unsigned vk = 0, flags = 0;
        KeyOf(key, &vk, &flags);
        // Alt and a letter is the form's first, as a form view's dialog
        // handling took it on the old platform: its control with that
        // mnemonic acts (a button is clicked, a label's field takes the
        // focus); only a letter no control has opens a menu.
        if (QWidget* control = FormMnemonic(frame, key)) {
            key->accept();
            if (t == QEvent::KeyPress) ActOnMnemonic(control);
            return true;
        }
        const unsigned character = CharacterOf(key);
        const Accel* a = Match(frame->impl_->accel, vk, flags, character);
        if (!a) return false;
        if (a->flags & FCHAR) {
            // A character is the focused control's text while its command
            // is disabled.
            CmdUI cmd(a->cmd);
            frame->RouteUpdate(cmd);
            if (!cmd.Enabled()) return false;
            vk = character;
            flags |= FCHAR;
        }
        key->accept();
        if (t == QEvent::KeyPress) frame->TranslateAccelerator(vk, flags);
        return true;
    }
};

void InstallAcceleratorFilter() {
    // The filter is a child of the application it filters and goes with
    // it; a guarded pointer turns null then, so a later application gets
    // its own filter and the old one is never touched.
    static QPointer<AcceleratorFilter> filter;
    if (filter && filter->parent() == qApp) return;
    filter = new AcceleratorFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

FrameWnd::FrameWnd() : impl_(std::make_unique<Impl>()) {}

FrameWnd::~FrameWnd() {
    // WM_DESTROY must still reach this class's handler.
    DestroyFromDestructor();
    view_.reset();
}

bool FrameWnd::PreCreateWindow(CreateStruct& cs) {
    if (cs.className.empty()) cs.className = "FrameWnd";
    return true;
}

bool FrameWnd::LoadFrame(int resourceId, Document* document, std::function<std::unique_ptr<View>()> makeView) {
    resourceId_ = resourceId;
    document_ = document;
    makeView_ = std::move(makeView);
    CreateStruct cs;
    cs.title = BaseTitle(resourceId);
    if (!PreCreateWindow(cs)) return false;
    style_ = cs.style;

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if ((style_ & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style_ & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style_ & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    // A frame without a sizing border keeps its size: nothing to maximise.
    if ((style_ & WS_MAXIMIZEBOX) && (style_ & WS_THICKFRAME)) flags |= Qt::WindowMaximizeButtonHint;
    Wnd* owner = cs.owner ? Wnd::FromHandle(cs.owner) : nullptr;
    auto* w = new FrameWidget(owner ? owner->Widget() : nullptr, flags);
    impl_->widget = w;

    win::WindowClass cls;
    if (win::GetClassInfo(cs.className, &cls) && cls.icon) w->setWindowIcon(QIcon(LoadImage(cls.icon)));

    if (const MenuTemplate* menu = FindMenu(resourceId)) {
        QMenuBar* bar = w->menuBar();
        std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* m,
                                                                             const std::vector<MenuItem>& items) {
            for (const MenuItem& item : items) {
                if (item.IsSeparator()) {
                    m->addSeparator();
                } else if (!item.items.empty()) {
                    fill(m->addMenu(ToQString(item.text)), item.items);
                } else {
                    // "Cut\tCtrl+X": the item is "Cut", and the shortcut it
                    // shows is its key binding. The accelerator table carries
                    // the key out; the item's own shortcut is live only while
                    // its menu has the keyboard.
                    const std::size_t tab = item.text.find('\t');
                    QAction* a = m->addAction(ToQString(item.text.substr(0, tab)));
                    if (tab != std::string::npos) {
                        a->setShortcut(QKeySequence(ToQString(item.text.substr(tab + 1)), QKeySequence::PortableText));
                        a->setShortcutContext(Qt::WidgetShortcut);
                    }
                    UINT id = item.id;
                    a->setStatusTip(CommandPrompt(id));
                    impl_->actions[id] = a;
                    QObject::connect(a, &QAction::triggered, w,
                                     [this, id] { win::SendMessage(Handle(), win::WM_COMMAND, MAKEWPARAM(id, 0), 0); });
                }
            }
            QObject::connect(m, &QMenu::aboutToShow, w, [this] { UpdateMenus(); });
        };
        for (const MenuItem& popup : menu->popups) fill(bar->addMenu(ToQString(popup.text)), popup.items);
    }
    impl_->accel = FindAccelerators(resourceId);

    HWND h = CreateWithWidget(w, cs.className, cs.title, {}, cs.owner);
    if (h == 0) impl_->widget = nullptr;
    if (h != 0 && cs.owner != 0 && !owner) impl_->foreignOwner = OwnByForeignWindow(w, cs.owner);
    return h != 0;
}

int FrameWnd::OnCreate() {
    if (!makeView_) return 0;
    view_ = makeView_();
    if (!view_ || !view_->CreateView(this, document_)) {
        view_.reset();
        return -1;
    }
    activeView_ = view_.get();
    if (impl_->widget) impl_->widget->setCentralWidget(view_->Widget());
    return 0;
}

void FrameWnd::OnDestroy() {
    activeView_ = nullptr;
    impl_->actions.clear();
    impl_->widget = nullptr;
    if (impl_->tick) impl_->tick->stop();
    impl_->status = nullptr;  // the widget takes its children along
    impl_->announcer = nullptr;
    impl_->tick = nullptr;
    if (App* app = GetApp()) app->MainWindowDestroyed(this);
}

void FrameWnd::InitialUpdateFrame(bool makeVisible) {
    if (!activeView_ && view_) activeView_ = view_.get();
    if (activeView_) activeView_->OnInitialUpdate();
    OnUpdateFrameTitle();
    if (!makeVisible || Handle() == 0) return;
    App* app = GetApp();
    int cmd = win::SW_SHOWNORMAL;
    if (app && app->MainWnd() == this) {
        cmd = app->cmdShow;
        app->cmdShow = win::SW_SHOWNORMAL;  // the start-up state is used once
    }
    ShowWindow(cmd);
    if (cmd != win::SW_HIDE) win::SetActiveWindow(Handle());
}

void FrameWnd::OnUpdateFrameTitle() {
    if (!(style_ & FWS_ADDTOTITLE) || Handle() == 0) return;
    std::string title = BaseTitle(resourceId_);
    if (document_ && !document_->GetTitle().empty()) title += " - " + document_->GetTitle();
    SetWindowText(title);
}

void FrameWnd::SetClientSize(int width, int height) {
    if (!impl_->widget) return;
    QMainWindow* mw = impl_->widget;
    int menu = MenuBarHeight(mw);
    if (QWidget* c = mw->centralWidget()) c->resize(width, height);
    QSize size(width, height + menu + StatusLineHeight(mw));
    if (style_ & WS_THICKFRAME)
        mw->resize(size);
    else
        mw->setFixedSize(size);
}

void FrameWnd::CreateStatusLine() {
    if (!impl_->widget || impl_->status) return;
    QStatusBar* bar = impl_->widget->statusBar();
    bar->setSizeGripEnabled(false);
    bar->setAccessibleName(QStringLiteral("Call status"));
    // The label's own text is its accessible name: a change is announced.
    impl_->status = new QLabel(bar);
    impl_->status->setTextFormat(Qt::PlainText);
    bar->addWidget(impl_->status, 1);
    // Outside the bar's layout, so that a menu item's text over the line
    // leaves it be.
    impl_->announcer = new Announcer(bar);
    impl_->tick = new QTimer(impl_->widget);
    impl_->tick->setInterval(kStatusTickMs);
    QObject::connect(impl_->tick, &QTimer::timeout, impl_->widget, [this] { RefreshStatusLine(); });
}

bool FrameWnd::HasStatusLine() const { return impl_->status != nullptr; }

void FrameWnd::SetStatusText(const std::string& text) { SetStatusText(text, 0, std::string()); }

void FrameWnd::SetStatusText(const std::string& text, int holdSeconds, const std::string& thenText) {
    impl_->statusText = text;
    impl_->counting = false;
    impl_->holdUntil = holdSeconds > 0 ? win::Now() + holdSeconds : 0;
    impl_->thenText = thenText;
    RefreshStatusLine();
}

void FrameWnd::SetStatusCounter(const std::string& prefix, std::int64_t start, const std::string& suffix) {
    impl_->statusText = prefix;
    impl_->countSuffix = suffix;
    impl_->counting = true;
    impl_->countFrom = start;
    impl_->holdUntil = 0;
    RefreshStatusLine();
}

void FrameWnd::AnnounceStatus() {
    if (impl_->announcer && impl_->status) impl_->announcer->Announce(impl_->status->text());
}

std::string FrameWnd::StatusText() const { return impl_->status ? ToStdString(impl_->status->text()) : std::string(); }

void FrameWnd::RefreshStatusLine() {
    Impl& d = *impl_;
    if (!d.status) return;
    const std::int64_t now = win::Now();
    if (d.holdUntil != 0 && now >= d.holdUntil) {
        d.statusText = d.thenText;
        d.holdUntil = 0;
    }
    std::string text = d.statusText;
    if (d.counting) {
        const std::int64_t seconds = std::max<std::int64_t>(0, now - d.countFrom);
        char clock[32];
        std::snprintf(clock, sizeof clock, " %lld:%02lld", static_cast<long long>(seconds / kSecondsPerMinute),
                      static_cast<long long>(seconds % kSecondsPerMinute));
        text += clock + d.countSuffix;
    }
    // The label announces a change of its text to screen readers itself.
    if (d.status->text() != ToQString(text)) d.status->setText(ToQString(text));
    // The notice of a text the line no longer shows is over.
    if (d.announcer && !d.announcer->isHidden() && d.announcer->accessibleName() != d.status->text())
        d.announcer->hide();
    const bool ticking = d.counting || d.holdUntil != 0;
    if (ticking && !d.tick->isActive()) d.tick->start();
    if (!ticking && d.tick->isActive()) d.tick->stop();
}

bool FrameWnd::RouteCommand(UINT id) {
    if (activeView_ && activeView_->OnCmdMsg(id)) return true;
    if (document_ && document_->OnCmdMsg(id)) return true;
    if (OnCmdMsg(id)) return true;
    if (App* app = GetApp(); app && app->OnCmdMsg(id)) return true;
    return false;
}

bool FrameWnd::RouteUpdate(CmdUI& cmd) {
    if (activeView_ && activeView_->OnUpdateCmdUI(cmd)) return true;
    if (document_ && document_->OnUpdateCmdUI(cmd)) return true;
    if (OnUpdateCmdUI(cmd)) return true;
    if (App* app = GetApp(); app && app->OnUpdateCmdUI(cmd)) return true;
    return false;
}

void FrameWnd::UpdateMenus() {
    for (auto& [id, action] : impl_->actions) {
        CmdUI cmd(id);
        RouteUpdate(cmd);
        action->setEnabled(cmd.Enabled());
        if (cmd.CheckSet()) {
            action->setCheckable(true);
            action->setChecked(cmd.Checked());
        }
    }
}

MenuState FrameWnd::GetMenuState(UINT id) {
    auto it = impl_->actions.find(id);
    if (it == impl_->actions.end()) return MenuState{};
    UpdateMenus();
    return MenuState{true, it->second->isEnabled(), it->second->isChecked()};
}

bool FrameWnd::ChooseMenuItem(UINT id) {
    MenuState s = GetMenuState(id);
    if (!s.exists || !s.enabled) return false;
    win::SendMessage(Handle(), win::WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

bool FrameWnd::TranslateAccelerator(unsigned vk, unsigned flags) {
    const bool character = (flags & FCHAR) != 0;
    const Accel* a = Match(impl_->accel, character ? 0 : vk, flags, character ? vk : 0);
    if (!a) return false;
    // A command whose update rule disables it does not run from its key.
    CmdUI cmd(a->cmd);
    RouteUpdate(cmd);
    if (cmd.Enabled()) win::SendMessage(Handle(), win::WM_COMMAND, MAKEWPARAM(a->cmd, kFromAccelerator), 0);
    return true;
}

std::vector<std::string> FrameWnd::MenuTitles() const {
    std::vector<std::string> out;
    if (!impl_->widget) return out;
    for (QAction* a : impl_->widget->menuBar()->actions()) out.push_back(ToStdString(a->text()));
    return out;
}

bool FrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam == 0) return RouteCommand(win::LOWORD(wParam));
    return false;
}

}  // namespace ui
