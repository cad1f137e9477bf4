#include "tests/console/console_fixture.h"

#include <unistd.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>

#include "app/dialer_app.h"
#include "database/schema.h"
#include "database/sql_cursor.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"

namespace qdtest {

namespace fs = std::filesystem;

fs::path ConsoleTest::dir_;

namespace {

int Accept() { return 1; }

void RunSql(const std::vector<std::string>& statements) {
    sqlclient::DbInit(Accept);
    sqlclient::DbHandle h = 0;
    ASSERT_EQ(sqlclient::DbConnect(&h, "DEMO/DEMO/SECRET", 0), sqlclient::kDbOk);
    for (const std::string& s : statements) ASSERT_EQ(sqlclient::DbExecute(h, s.c_str(), 0), sqlclient::kDbOk) << s;
    ASSERT_EQ(sqlclient::DbCommit(h), sqlclient::kDbOk);
    sqlclient::DbDisconnect(h);
}

std::string SelectOne(const std::string& statement) {
    sqlclient::DbInit(Accept);
    sqlclient::DbHandle h = 0;
    EXPECT_EQ(sqlclient::DbConnect(&h, "DEMO/DEMO/SECRET", 0), sqlclient::kDbOk);
    EXPECT_EQ(sqlclient::DbExecute(h, statement.c_str(), 0), sqlclient::kDbOk);
    char value[2048] = {};
    sqlclient::DbBindColumn(h, 1, sqlclient::kBindText, value, sizeof value, 0, nullptr, nullptr);
    std::string out = sqlclient::DbFetch(h) == sqlclient::kDbOk ? std::string(value) : std::string("<none>");
    sqlclient::DbDisconnect(h);
    return out;
}

}  // namespace

void ConsoleTest::Sql(const std::vector<std::string>& statements) { RunSql(statements); }

void ConsoleTest::SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("qd-console-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("QD_DATA_DIR", dir_.c_str(), 1);
    setenv("QD_DATABASES_CONF", "", 1);
    setenv("QD_PWHASH", "min", 1);
    setenv("QD_CONFIG_FILE", "", 1);
    if (!std::getenv("QD_LINE_SIM_BUS")) setenv("QD_LINE_SIM_BUS", "0", 1);
    unsetenv("QD_LINE_SIM_CONFIG");
    sqlclient::DbInit(Accept);
    ASSERT_EQ(sqlclient::CreateDatabase("demo"), sqlclient::kDbOk);
    ASSERT_EQ(sqlclient::AddAccount("demo", "DEMO", "SECRET"), sqlclient::kDbOk);
    Sql(SchemaStatements(SchemaBackend::kSqlite));
}

void ConsoleTest::TearDownTestSuite() { fs::remove_all(dir_); }

void ConsoleTest::SetUp() {
    line::ResetForTests();
    UiTest::SetUp();
    setenv("QD_SIBLING_DIR", REAL_SIBLINGS_DIR, 1);
    CSqlCursor::ForgetLoginForTests();
    theApp.startHidden = 0;
    theApp.parentWindow = 0;
    theApp.cmdShow = win::SW_SHOWNORMAL;
    Sql({"delete from usersettings", "delete from dfltphone", "delete from calllog"});
}

void ConsoleTest::TearDown() {
    theApp.Shutdown();
    line::ResetForTests();
    UiTest::TearDown();
}

void ConsoleTest::Setting(const std::string& key, const std::string& value) {
    Sql({"delete from usersettings where staff_rep = 'DEMO' and setting_key = '" + key + "'",
         "insert into usersettings (staff_rep, setting_key, setting_value) values ('DEMO', '" + key + "', '" + value +
             "')"});
}

std::string ConsoleTest::Stored(const std::string& key) {
    return SelectOne("select setting_value from usersettings where staff_rep = 'DEMO' and setting_key = '" + key + "'");
}

std::string ConsoleTest::SelectText(const std::string& statement) { return SelectOne(statement); }

int ConsoleTest::CallLogRows() { return std::atoi(SelectOne("select count(*) from calllog").c_str()); }

int ConsoleTest::Start(const std::string& line) {
    const int rc = theApp.Start(line);
    sim = line::sim::Current();
    if (rc == 0 && Frame() != nullptr) {
        QWidget* window = Frame()->Widget();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return rc;
}

void ConsoleTest::StartConfigured() {
    Setting("ID", "0");
    ASSERT_EQ(Start(kLogin), 0);
    ASSERT_NE(Console(), nullptr);
}

CMainFrame* ConsoleTest::Frame() const { return dynamic_cast<CMainFrame*>(theApp.MainWnd()); }

COperView* ConsoleTest::Console() const { return Frame() ? Frame()->Console() : nullptr; }

QWidget* ConsoleTest::Control(int id) const {
    ui::Wnd* w = Console() ? Console()->GetDlgItem(id) : nullptr;
    EXPECT_NE(w, nullptr) << "no control " << id;
    return w ? w->Widget() : nullptr;
}

std::string ConsoleTest::Text(int id) const { return Console()->GetDlgItemText(id); }

void ConsoleTest::Pump() {
    win::RunPending();
    ProcessEvents();
}

void ConsoleTest::Click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    Click(widget, widget->rect().center());
}

void ConsoleTest::Click(QWidget* widget, QPoint at) {
    ASSERT_NE(widget, nullptr);
    // A click goes to whatever is under the pointer in the window, as the
    // platform picks it: a control drawn over another one may take it.
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    QWidget* target = window->childAt(inWindow);
    if (target == nullptr) target = window;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, inWindow));
    ProcessEvents();
}

void ConsoleTest::DoubleClick(QWidget* widget, QPoint at) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    ProcessEvents();
}

void ConsoleTest::Type(const std::string& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard focus";
    QTest::keyClicks(focus, QString::fromStdString(text));
    ProcessEvents();
}

void ConsoleTest::KeypadKey(int digit) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(focus, static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::KeypadModifier);
    ProcessEvents();
}

void ConsoleTest::Key(int qtKey) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), static_cast<Qt::Key>(qtKey));
    ProcessEvents();
}

}  // namespace qdtest
