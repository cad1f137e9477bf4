// SPDX-License-Identifier: GPL-3.0-or-later
// Shared inside the UI layer only.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_testing.h"

namespace ui::detail {

// Texts cross between the layer's UTF-8 strings and Qt's as they are.
inline QString ToQString(const std::string& s) { return QString::fromStdString(s); }
inline std::string ToStdString(const QString& s) { return s.toStdString(); }

// Qt's event loop as App::Run runs it, watched for an exit made inside it
// (ui_session.h).
int ExecLoop();

// The window object that owns exactly this widget (no walk to parents).
Wnd* OwnerOf(const QWidget* widget);
// The widgets' focus moved to now: the window layer's focus follows.
void TrackFocus(QWidget* now);
// Sends WM_COMMAND (id, code, control) from a control to its parent window.
void Notify(const QWidget* control, UINT code);
// The font of a template: the application's family at the given size.
QFont TemplateFont(int pointSize);
BaseUnits UnitsOf(const QFont& font);
bool Offscreen();
// Height of a frame's menu bar (0 for other widgets): the frame's client
// area is its window less the menu.
int MenuBarHeight(const QWidget* widget);
// Height of a frame's status line (0 without one): the client area leaves
// it out as well.
int StatusLineHeight(const QWidget* widget);
// Index from a WPARAM that may carry -1.
inline int Index(WPARAM w) { return static_cast<int>(static_cast<std::intptr_t>(w)); }
inline const char* Text(LPARAM l) { return reinterpret_cast<const char*>(l); }
// Copies at most size - 1 characters of text and a terminator into a
// caller's buffer of size characters; returns the count copied (0 and
// nothing written for no buffer or size 0).
LRESULT CopyOut(const std::string& text, LPARAM buffer, std::size_t size);
// A label's or button's text as a screen reader says it: without its
// mnemonic markers ("&&" is one "&").
std::string WithoutMnemonics(const std::string& text);
// A frame or icon drawn only for looks: assistive technology does not see it.
void MarkDecoration(QWidget* widget);

}  // namespace ui::detail
