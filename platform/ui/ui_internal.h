// Shared inside the UI layer only.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <string>

#include "platform/ui/ui.h"

namespace ui::detail {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// The window object that owns exactly this widget (no walk to parents).
Wnd* OwnerOf(const QWidget* widget);
// Sends WM_COMMAND (id, code, control) from a control to its parent window.
void Notify(const QWidget* control, UINT code);
// The font of a template: the application's family at the given size.
QFont TemplateFont(int pointSize);
BaseUnits UnitsOf(const QFont& font);
bool Offscreen();
// Index from a WPARAM that may carry -1.
inline int Index(WPARAM w) { return static_cast<int>(static_cast<std::intptr_t>(w)); }
inline const char* Text(LPARAM l) { return reinterpret_cast<const char*>(l); }
// Copies text and a terminator into a caller's buffer (the caller sized it
// by the matching ...TEXTLEN message); returns the length.
LRESULT CopyOut(const std::string& text, LPARAM buffer);

}  // namespace ui::detail
