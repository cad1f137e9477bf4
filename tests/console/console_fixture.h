// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer as the program runs it, for console tests: started by the
// application object against a real SQLite database, the real sibling
// libraries and the simulated line, its window shown and active so that
// clicks and keys reach it the way a user's do.
#pragma once

#include <QPoint>
#include <QStringList>

#include <functional>
#include <string>

#include "console/oper_view.h"
#include "tests/support/dialer_fixture.h"

class QWidget;

namespace qdtest {

class ConsoleTest : public DemoDialerTest {
protected:
    void SetUp() override;

    static int CallLogRows();

    // Starts the program (0 when it runs) and makes its window the active one.
    int Start(const std::string& line);
    // Starts logged in and configured, with no prompt at all.
    void StartConfigured();
    COperView* Console() const;
    QWidget* Control(int id) const;
    std::string Text(int id) const;

    // What a user does: a click (or double-click) in the middle of a
    // control or at a point of it, keys typed into whatever has the focus.
    static void Click(QWidget* widget);
    static void Click(QWidget* widget, QPoint at);
    static void DoubleClick(QWidget* widget, QPoint at);
    static void Type(const std::string& text);
    static void KeypadKey(int digit);  // the numeric keypad's digit, Num Lock on
    static void Key(int qtKey);
    void ClickControl(int id) { Click(Control(id)); }
    void ClickKeypad(int k) { Click(Console()->KeypadButton(k - 1).Widget()); }
};

// For the tests on an X server: runs xdotool, then lets Qt handle what it
// caused.
void Xdotool(const QStringList& args);

}  // namespace qdtest
