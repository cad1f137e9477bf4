// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer: application object, single-document frame, views, dialogs
// built from templates, controls and dialog data exchange, on Qt 6 Widgets.
//
// How the dialer's code uses it
// -----------------------------
// * Resources are data. A resources library registers them once at start-up:
//     ui::AddString(57344, "Quillmont Dialer");
//     ui::AddMenu({2, {{"Set&up", 0, {{"&Log In", 32771}, {}, ...}}}});
//     ui::AddAccelerators({2, {{ui::FCONTROL, 'C', 57634}, {ui::FKEYPAD, ui::VK_NUMPAD5, 4005}}});
//     ui::AddDialogTemplate({100, "About ...", 217, 55, "MS Sans Serif", 8, ui::kDlgModal,
//                            {{ui::Kind::Icon, 158, "", 11, 17, 20, 20, 0, 158}, ...}});
//     ui::AddImage(158, ":/qd/icon158.png");
//   Positions are dialog units; they are turned into pixels by the dialog
//   font's base units (average width of the 52 letters, font height), with
//   the application's font family at the template's point size.
// * The application derives from ui::App (InitApplication, InitInstance,
//   ExitInstance, OnCmdMsg as its command map) and main() calls Run(). Run
//   creates the Qt application, calls InitApplication (0: exit code -1) and
//   InitInstance, runs Qt's event loop until the main frame window is
//   destroyed, then ExitInstance. Tests call Start() and Shutdown() instead.
// * A ui::SingleDocTemplate makes the document, the frame and the view. The
//   frame (ui::FrameWnd) builds its menu and accelerators from the resource
//   set, asks PreCreateWindow for class name and style, sends WM_CREATE
//   (OnCreate creates the view), and is shown with the application's
//   cmdShow at the initial update.
// * Every window and control is a win::Window: it has an HWND, messages go
//   through win::SendMessage, and show/hide/raise/activate/focus/flash/title
//   done through the window layer are mirrored onto the widget. Controls
//   understand the usual messages (EM_SETSEL, LB_ADDSTRING, CB_SETCURSEL,
//   BM_SETSTATE, WM_CUT/WM_COPY/WM_PASTE...) and notify their parent with
//   WM_COMMAND (id, notification code, control handle). Qt's keyboard focus
//   is kept in win::GetFocus. Every message that writes text into a
//   caller's buffer is told the buffer's size and cuts the text to fit
//   (see LB_GETTEXT below); GetText(i) and GetLBText(i) give whole entries.
// * Menu and accelerator commands arrive at the frame as WM_COMMAND with
//   lParam 0 and are routed: active view, document, frame, application
//   (each one's OnCmdMsg). Before a menu shows, and before an accelerator
//   fires, each item's update rule runs along the same chain
//   (OnUpdateCmdUI); an item without a rule is enabled. A disabled
//   command's accelerator is swallowed. A window's own WM_COMMAND (from its
//   controls, or sent to it) reaches its OnCommand; routing uses only
//   OnCmdMsg, so a view's OnCommand never swallows the frame's commands.
// * Dialogs (ui::Dialog) and form views (ui::FormView) take their controls
//   from a template; Item<T>(id) finds a control, DoDataExchange lists the
//   fields, UpdateData(true) reads them from the controls, UpdateData(false)
//   shows them. DoModal runs a modal dialog; Create makes a modeless one.
// * Modal dialogs go through a ModalHook when one is set (tests answer them
//   from a script, see tests/support/ui_fixtures.h); message boxes go through
//   win::MessageBox. On the offscreen platform with no hook, a modal dialog
//   is cancelled (and said so in the trace) instead of blocking.
#pragma once
//
// The layer's contract, one concern a header:
//   ui_types.h      numbers, class names, geometry, dialog units
//   ui_resources.h  the resource registry and the template types
//   ui_window.h     the window object and the command map
//   ui_controls.h   controls and dialog data exchange
//   ui_dialog.h     dialogs
//   ui_frame.h      document, views, frame, document template
//   ui_app.h        the application object and the layer's start-up
// Test hooks (the modal hook) are in ui_testing.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_app.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_frame.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/ui_window.h"
#include "platform/win/win.h"
