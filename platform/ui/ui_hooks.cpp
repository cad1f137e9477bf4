// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's hooks into Qt: the message-box prompter, work posted to the
// event loop, focus tracking, the modal hook and the wait cursor.
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

#include <string>
#include <utility>

#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

namespace {

// Message boxes on screen. On the offscreen platform nobody could answer,
// so the box is written to the trace sink and answered with its first
// button, as the window layer does without a prompter.
class QtPrompter : public win::Prompter {
    // Room in the title bar for the whole caption: the box sizes itself to
    // its text, and a short text would leave the caption cut by the title
    // bar's buttons. The width is held by an empty item across the box's
    // layout, which the box takes into its own size.
    static constexpr int kTitleBarButtons = 120;
    static void FitCaption(QMessageBox& box) {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid) return;
        QFont title = QApplication::font("QMdiSubWindowTitleBar");
        title.setBold(true);
        const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }

public:
    int Ask(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        bool yesNo = (type & win::MB_TYPEMASK) == win::MB_YESNO;
        bool okCancel = (type & win::MB_TYPEMASK) == win::MB_OKCANCEL;
        if (Offscreen()) {
            win::TraceF("message box \"%s\": %s\n", caption.c_str(), text.c_str());
            return yesNo ? win::IDYES : win::IDOK;
        }
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (type & win::MB_ICONMASK) {
        case win::MB_ICONHAND: icon = QMessageBox::Critical; break;
        case win::MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case win::MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
        case win::MB_ICONASTERISK: icon = QMessageBox::Information; break;
        default:
            // Without an icon of its own a box gets its buttons' one, as the
            // application's message boxes did on the old platform: a
            // question for Yes and No, a warning for OK (and Cancel).
            icon = yesNo ? QMessageBox::Question : QMessageBox::Warning;
            break;
        }
        QMessageBox::StandardButtons buttons = yesNo      ? (QMessageBox::Yes | QMessageBox::No)
                                               : okCancel ? (QMessageBox::Ok | QMessageBox::Cancel)
                                                          : QMessageBox::StandardButtons(QMessageBox::Ok);
        Wnd* w = Wnd::FromHandle(owner);
        QWidget* parent = w && w->Widget() ? w->Widget()->window() : nullptr;
        if (parent && !parent->isVisible()) parent = nullptr;
        QMessageBox box(icon, ToQString(caption), ToQString(text), buttons, parent);
        FitCaption(box);
        // Return presses the default button (OK or Yes), Esc answers Cancel
        // or No, or closes a box that has only OK.
        box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
        box.setEscapeButton(yesNo ? QMessageBox::No : okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
        switch (box.exec()) {
        case QMessageBox::Yes: return win::IDYES;
        case QMessageBox::No: return win::IDNO;
        case QMessageBox::Cancel: return win::IDCANCEL;
        default: return win::IDOK;
        }
    }
};

QtPrompter& ThePrompter() {
    static QtPrompter p;
    return p;
}

ModalHook* g_modalHook = nullptr;
int g_waitDepth = 0;

}  // namespace

void InstallAcceleratorFilter();  // ui_frame.cpp

void InstallHooks(bool prompter) {
    if (!qApp) return;
    win::SetTaskPoster([](win::Task task) {
        QMetaObject::invokeMethod(
            qApp, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
    });
    // Work queued before the poster existed runs from the loop as well.
    QMetaObject::invokeMethod(
        qApp, [] { win::RunPending(); }, Qt::QueuedConnection);
    // A prompter set before (a test's script) keeps answering.
    if (prompter && win::GetPrompter() == nullptr) win::SetPrompter(&ThePrompter());
    static QPointer<QApplication> hooked;
    if (hooked != qApp) {
        hooked = qobject_cast<QApplication*>(qApp);
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { TrackFocus(now); });
        InstallAcceleratorFilter();
    }
}

void FlushDeletes() {
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void UseStableFont() {
    if (!qApp) return;
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) {
        QFont font(QStringLiteral("DejaVu Sans"), 9);
        QApplication::setFont(font);
    }
}

void SetModalHook(ModalHook* hook) { g_modalHook = hook; }
ModalHook* GetModalHook() { return g_modalHook; }

void BeginWaitCursor() {
    if (g_waitDepth++ == 0 && qApp) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndWaitCursor() {
    if (g_waitDepth == 0) return;
    if (--g_waitDepth == 0 && qApp) QApplication::restoreOverrideCursor();
}

int WaitCursorDepth() { return g_waitDepth; }

bool RegisterWindowClass(const win::WindowClass& cls) {
    if (win::GetClassInfo(cls.name, nullptr)) return true;
    return win::RegisterClass(cls) != 0;
}

void InitCommonControls() {}

}  // namespace ui
