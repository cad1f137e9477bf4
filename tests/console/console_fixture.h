// The dialer as the program runs it, for console tests: started by the
// application object against a real SQLite database, the real sibling
// libraries and the simulated line, its window shown and active so that
// clicks and keys reach it the way a user's do.
#pragma once

#include <QPoint>

#include <filesystem>
#include <string>
#include <vector>

#include "console/oper_view.h"
#include "frame/main_frame.h"
#include "platform/line/sim/sim_provider.h"
#include "tests/support/ui_fixtures.h"

class QWidget;

namespace qdtest {

class ConsoleTest : public UiTest {
protected:
    static constexpr const char* kLogin = "/Login /Ldemo/demo/secret";

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs statements on the test database, outside the dialer.
    static void Sql(const std::vector<std::string>& statements);
    // Stores a setting of the demo user, outside the dialer.
    static void Setting(const std::string& key, const std::string& value);
    // The stored value of a setting; "<none>" when there is none.
    static std::string Stored(const std::string& key);
    static int CallLogRows();
    // The first column of the first row a query gives; "<none>" without one.
    static std::string SelectText(const std::string& statement);

    // Starts the program (0 when it runs) and makes its window the active one.
    int Start(const std::string& line);
    // Starts logged in and configured, with no prompt at all.
    void StartConfigured();
    CMainFrame* Frame() const;
    COperView* Console() const;
    QWidget* Control(int id) const;
    std::string Text(int id) const;
    // Line events reach the frame through the event loop.
    void Pump();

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

    line::sim::SimProvider* sim = nullptr;
    static std::filesystem::path dir_;
};

}  // namespace qdtest
