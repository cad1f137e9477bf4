// SPDX-License-Identifier: GPL-3.0-or-later
// The Call Log window on a real database (SQLite, and PostgreSQL when a
// server is named): its lines, the three orders, the Query dialog with its
// quoting and wildcard rules, and the redial request a double-click sends,
// all through the user's own clicks and keys on the offscreen window.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor_testing.h"
#include "dialogs/call_log_dlg.h"
#include "frame/messages.h"
#include "resources/resources.h"
#include "tests/dialogs/db_fixture.h"

namespace {

using qdtest::Backend;

// The frame as the Call Log sees it: a window that takes dial requests and
// reads each one's text while the request is being sent.
class FrameStandIn : public ui::Wnd {
public:
    FrameStandIn() { CreateWithWidget(new QWidget, "StandIn", "Quillmont Dialer", {}); }
    struct Request {
        std::string text;
        win::LPARAM mode;
    };
    std::vector<Request> requests;
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        if (msg == UWM_DIAL_REQUEST) {
            char text[255] = {};
            win::GlobalGetAtomName(static_cast<win::ATOM>(wParam), text, sizeof text);
            requests.push_back({text, lParam});
            return 1;
        }
        return ui::Wnd::WindowProc(msg, wParam, lParam);
    }
};

// Typed text for the four Query fields.
struct QueryInput {
    std::string name, phone, dateFrom, dateTo;
};

class CallLogDlgTest : public qdtest::DatabaseUiTest {
protected:
    void SetUp() override {
        DatabaseUiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        LoadDialerResources();
        frame = std::make_unique<FrameStandIn>();
        // name, number, date, time, seconds; one call of another user.
        const char* rows[][5] = {
            {"", "6125550123", "3/5/2007", "9:05", "75"},
            {"Bartholomew Xavier Q", "6125550100", "3/6/2007", "14:30", "5"},
            {"Ann", "12345678901234567890", "3/4/2007", "8:00", "3600"},
            {"O'Brien Pat", "7155550199", "12/31/2006", "23:59", "61"},
            {"50% Off Store", "4445550000", "3/5/2007", "10:15", "0"},
            {"500 Club", "4445551111", "2/1/2007", "7:00", "30"},
        };
        for (const auto& r : rows) Insert(user, r[0], r[1], r[2], r[3], r[4]);
        Insert("OTHER", "Someone Else", "6125550123", "3/7/2007", "9:00", "10");
    }
    void TearDown() override {
        dlg.reset();
        frame.reset();
        DatabaseUiTest::TearDown();
    }
    void Insert(const std::string& staff, const std::string& name, const std::string& number, const char* date,
                const char* time, const char* seconds) {
        const std::string insert =
            "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, origin, "
            "calllen) values ('" +
            staff + "', " + SqlQuote(name) + ", '" + number + "', '" + date + "', '" + time + "', '', 0, 1, " +
            seconds + ")";
        if (staff == user) {
            Write(insert);
        } else {
            WriteAsOwner(insert);  // another member's call
        }
    }
    static std::string SqlQuote(const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }

    CCallLogDlg* Open() {
        dlg = std::make_unique<CCallLogDlg>(frame.get());
        EXPECT_NE(dlg->Handle(), 0u);
        return dlg.get();
    }
    // The list's client area, where the user clicks.
    QWidget* ListArea() const {
        return qobject_cast<QAbstractScrollArea*>(dlg->GetDlgItem(IDC_CALL_LIST)->Widget())->viewport();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        auto* list = dlg->Item<ui::ListBox>(IDC_CALL_LIST);
        for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetText(i));
        return out;
    }
    // The name column of each line, blanks removed from its end.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const std::string& line : Lines()) {
            std::string name = line.substr(0, line.find('\t'));
            out.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
        return out;
    }
    void Click(int id) { QTest::mouseClick(dlg->GetDlgItem(id)->Widget(), Qt::LeftButton); }
    // Lets the window's event loop run until the list's rows are counted;
    // the count of its steps.
    int CountCalls() {
        int steps = 0;
        for (; !dlg->CallsCounted() && steps < kMostCountSteps; ++steps) QCoreApplication::processEvents();
        EXPECT_TRUE(dlg->CallsCounted());
        return steps;
    }
    static constexpr int kMostCountSteps = 1000;
    // A double-click: the first click, then the second, which Qt delivers
    // as the double-click event.
    void DoubleClickLine(int row) {
        auto* list = dlg->Item<ui::ListBox>(IDC_CALL_LIST);
        list->SetCurSel(row);  // scrolled into view
        const ui::Rect r = list->GetItemRect(row);
        const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QTest::mouseClick(ListArea(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(ListArea(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Clicks Query, types the fields and ends the Query dialog with `press`.
    void Query(const QueryInput& in, int press = win::IDOK) {
        dialogs->Expect(IDD_QUERY, press, [&](ui::Dialog& q) {
            for (auto [id, text] : {std::pair{IDC_QUERY_NAME, in.name},
                                    {IDC_QUERY_PHONE, in.phone},
                                    {IDC_QUERY_DATE_FROM, in.dateFrom},
                                    {IDC_QUERY_DATE_TO, in.dateTo}}) {
                auto* edit = qobject_cast<QLineEdit*>(q.GetDlgItem(id)->Widget());
                EXPECT_TRUE(edit->text().isEmpty());  // a new dialog for every query
                QTest::keyClicks(edit, QString::fromStdString(text));
            }
        });
        Click(IDC_QUERY);
        EXPECT_TRUE(dialogs->Done());
    }

    std::unique_ptr<FrameStandIn> frame;
    std::unique_ptr<CCallLogDlg> dlg;
};

TEST_P(CallLogDlgTest, ListsTheUsersOwnCallsNewestFirstUnderTheHeadings) {
    Open();
    EXPECT_EQ(dlg->GetWindowText(), "Call Log");
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(dlg->Item<ui::ListBox>(IDC_CALL_LIST)->TabStopPixels(),
              (std::vector<int>{ui::MulDiv(120, dlg->Units().x, 4), ui::MulDiv(190, dlg->Units().x, 4),
                                ui::MulDiv(270, dlg->Units().x, 4)}));
    auto* order = dlg->Item<ui::ComboBox>(IDC_ORDER_BY);
    ASSERT_EQ(order->GetCount(), 3);
    EXPECT_EQ(order->GetLBText(0), "Name");
    EXPECT_EQ(order->GetLBText(1), "Date");
    EXPECT_EQ(order->GetLBText(2), "Phone");
    EXPECT_EQ(order->GetCurSel(), 1);
    // Names and numbers cut or padded to 16; 75 s is 1:15, 5 s 0:05; an
    // empty name is "Name Unavailable"; the other user's call is not there.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Bartholomew Xavi\t6125550100      \t03/06/07 14:30\t0:05",
                           "50% Off Store   \t4445550000      \t03/05/07 10:15\t0:00",
                           "Name Unavailable\t6125550123      \t03/05/07 09:05\t1:15",
                           "Ann             \t1234567890123456\t03/04/07 08:00\t60:00",
                           "500 Club        \t4445551111      \t02/01/07 07:00\t0:30",
                           "O'Brien Pat     \t7155550199      \t12/31/06 23:59\t1:01",
                       }));
    // Beside each line, the name and number as stored.
    ASSERT_EQ(dlg->CallCount(), 6);
    EXPECT_EQ(dlg->CallAt(0).name, "Bartholomew Xavier Q");
    EXPECT_EQ(dlg->CallAt(3).number, "12345678901234567890");
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_P(CallLogDlgTest, TheOrderListSortsByNameByNumberAndByDateAgain) {
    Open();
    QWidget* order = dlg->GetDlgItem(IDC_ORDER_BY)->Widget();
    QTest::keyClick(order, Qt::Key_Up);  // "Name"
    EXPECT_EQ(dlg->OrderClause(), " order by name");
    // As the server orders names (its collation decides where punctuation goes).
    std::vector<std::string> expected;
    for (const auto& row : Read("select name from calllog where staff_rep = '" + user + "' order by name", 1))
        expected.push_back(row[0].empty() ? "Name Unavailable" : row[0].substr(0, 16));
    EXPECT_EQ(Names(), expected);

    QTest::keyClick(order, Qt::Key_Down);
    QTest::keyClick(order, Qt::Key_Down);  // "Phone"
    EXPECT_EQ(dlg->OrderClause(), " order by phnum");
    std::vector<std::string> numbers;
    for (int row = 0; row < dlg->CallCount(); ++row) numbers.push_back(dlg->CallAt(row).number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"12345678901234567890", "4445550000", "4445551111", "6125550100",
                                                 "6125550123", "7155550199"}));

    QTest::keyClick(order, Qt::Key_Up);  // "Date" again: newest first
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bartholomew Xavi", "50% Off Store", "Name Unavailable", "Ann",
                                                 "500 Club", "O'Brien Pat"}));
}

TEST_P(CallLogDlgTest, QueriesNarrowTheListInTheCurrentOrderAndAnEmptyOneShowsAllAgain) {
    Open();
    QTest::keyClick(dlg->GetDlgItem(IDC_ORDER_BY)->Widget(), Qt::Key_Down);  // "Phone"
    const std::string mine = " where staff_rep = '" + user + "'";
    struct Case {
        const char* what;
        QueryInput in;
        std::string where;
        std::vector<std::string> names;
    } const cases[] = {
        {"a quote is doubled in the pattern",
         {"O'Brien", "", "", ""},
         mine + " and name like 'O''Brien%' escape '\\'",
         {"O'Brien Pat"}},
        {"a typed % is doubled and still a wildcard",
         {"50%", "", "", ""},
         mine + " and name like '50%%%' escape '\\'",
         {"50% Off Store", "500 Club"}},
        {"the number begins with the typed digits",
         {"", "612", "", ""},
         mine + " and phnum like '612%' escape '\\'",
         {"Bartholomew Xavi", "Name Unavailable"}},
        {"a date range, both ends included",
         {"", "", "3/4/2007", "3/5/2007"},
         mine + " and calldate >= '3/4/2007'  and calldate <= '3/5/2007'",
         {"Ann", "50% Off Store", "Name Unavailable"}},
        {"all four fields empty: every call again",
         {},
         mine,
         {"Ann", "50% Off Store", "500 Club", "Bartholomew Xavi", "Name Unavailable", "O'Brien Pat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Query(c.in);
        EXPECT_EQ(dlg->WhereClause(), c.where);
        EXPECT_EQ(dlg->OrderClause(), " order by phnum");
        EXPECT_EQ(Names(), c.names);
    }
    // Cancel changes nothing.
    Query({"Ann", "", "", ""}, win::IDCANCEL);
    EXPECT_EQ(dlg->WhereClause(), mine);
    EXPECT_EQ(Names().size(), 6u);
    EXPECT_TRUE(boxes->Shown().empty());
}

// A typed backslash is a backslash on both backends (PostgreSQL's LIKE
// would take it as its escape, and "\T" as a plain "T").
TEST_P(CallLogDlgTest, ABackslashInAQueryMatchesABackslash) {
    Insert(user, "C:\\Temp Co", "6125550177", "3/8/2007", "9:00", "1");
    Insert(user, "C:Temp Co", "6125550178", "3/8/2007", "9:01", "1");
    Insert(user, "C:\\\\Temp Co", "6125550179", "3/8/2007", "9:02", "1");
    Open();
    Query({"C:\\T", "", "", ""});
    EXPECT_EQ(dlg->WhereClause(), " where staff_rep = '" + user + "' and name like 'C:\\\\T%' escape '\\'");
    EXPECT_EQ(Names(), std::vector<std::string>{"C:\\Temp Co"});
    Query({"C:\\\\", "", "", ""});
    EXPECT_EQ(Names(), std::vector<std::string>{"C:\\\\Temp Co"});
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_P(CallLogDlgTest, ADoubleClickAsksTheFrameToDialTheStoredNumberAndTheWindowStays) {
    Insert(user, "Zo\u00eb \u00c5ngstr\u00f6m-\u00d6berg", "5550002", "1/2/2000", "0:00", "1");
    Insert(user, "A~42~$COM$", "5550001", "1/1/2000", "0:00", "1");
    Open();
    // A name is cut to 16 characters, not 16 bytes.
    EXPECT_EQ(Lines()[6], "Zo\u00eb \u00c5ngstr\u00f6m-\u00d6be\t5550002         \t01/02/00 00:00\t0:01");
    const std::size_t atoms = win::LiveAtomCount();
    DoubleClickLine(3);  // Ann, whose number is longer than its column
    DoubleClickLine(7);  // a name with tildes in it
    ASSERT_EQ(frame->requests.size(), 2u);
    EXPECT_EQ(frame->requests[0].text, "~~~12345678901234567890~~~Ann~~");
    EXPECT_EQ(frame->requests[0].mode, 0);
    // A "~" would move the rest of the name into the entity fields.
    EXPECT_EQ(frame->requests[1].text, "~~~5550001~~~A42$COM$~~");
    EXPECT_EQ(win::LiveAtomCount(), atoms);  // each atom deleted after its send
    EXPECT_TRUE(dlg->IsWindowVisible());
}

// A log far longer than the window holds: the window shows its first page
// at once and counts the rest afterwards; every line, in each order and
// narrowed by a query, is the statement's row at that place, read as the
// list comes to it; a line scrolled to is painted with its text once the
// list has read it.
TEST_P(CallLogDlgTest, ALongLogShowsEveryRowInTheStatementsOrder) {
    constexpr int kCalls = 10000;
    // Calls a minute apart from 3/1/2008 on, each with a name, a number and
    // a time of its own (the six calls above have others), so that every
    // order is one order; 1,440 calls a day, so that the counting's steps
    // begin and end inside days.
    const bool pg = GetParam() == Backend::kPostgres;
    auto cast = [pg](const std::string& text, const char* type) {
        return pg ? "cast(" + text + " as " + type + ")" : text;
    };
    Write(
        "insert into calllog (staff_rep, name, phnum, calldate, calltime, calllen) with recursive n(i) as "
        "(select 1 union all select i + 1 from n where i < " +
        std::to_string(kCalls) + ") select '" + user + "', 'Caller ' || (i * 7919 % " + std::to_string(kCalls) +
        "), '613' || (5550000 + i * 104729 % " + std::to_string(kCalls) + "), " +
        cast("'3/' || (1 + i / 1440) || '/2008'", "date") + ", " + cast("(i % 1440 / 60) || ':' || (i % 60)", "time") +
        ", i % 600 from n");
    Open();
    const int total = kCalls + 6;
    auto* list = dlg->Item<ui::ListBox>(IDC_CALL_LIST);
    QWidget* listWidget = dlg->GetDlgItem(IDC_CALL_LIST)->Widget();

    // Scrolled to the end before the rest is counted: the end of the first
    // page, which stays selected and in view as the list grows below it.
    EXPECT_FALSE(dlg->CallsCounted());
    ASSERT_EQ(list->GetCount(), CCallLogDlg::kPageRows);
    QTest::keyClick(listWidget, Qt::Key_End);
    EXPECT_EQ(list->GetCurSel(), CCallLogDlg::kPageRows - 1);
    const std::string endOfPage = list->ShownLine(CCallLogDlg::kPageRows - 1);
    EXPECT_FALSE(endOfPage.empty());
    EXPECT_GT(CountCalls(), 2);
    EXPECT_EQ(list->GetCount(), total);
    EXPECT_EQ(list->GetCurSel(), CCallLogDlg::kPageRows - 1);
    EXPECT_EQ(list->ShownLine(CCallLogDlg::kPageRows - 1), endOfPage);

    QComboBox* order = qobject_cast<QComboBox*>(dlg->GetDlgItem(IDC_ORDER_BY)->Widget());
    auto expectStatementsRows = [&] {
        const auto rows = Read("select name, phnum from calllog " + dlg->WhereClause() + dlg->OrderClause(), 2);
        ASSERT_EQ(static_cast<std::size_t>(dlg->CallCount()), rows.size());
        int wrong = 0;
        for (int row = 0; row < dlg->CallCount(); ++row) {
            const CCallLogDlg::Call call = dlg->CallAt(row);
            const std::string& name = rows[static_cast<std::size_t>(row)][0];
            if (call.name != (name.empty() ? "Name Unavailable" : name) ||
                call.number != rows[static_cast<std::size_t>(row)][1]) {
                if (++wrong <= 3) ADD_FAILURE() << "line " << row << ": " << call.name << " " << call.number;
            }
        }
        EXPECT_EQ(wrong, 0);
    };
    for (int by : {CCallLogDlg::kByDate, CCallLogDlg::kByName, CCallLogDlg::kByPhone}) {
        SCOPED_TRACE(by);
        if (by != CCallLogDlg::kByDate) dlg->Item<ui::ComboBox>(IDC_ORDER_BY)->UserSelect(by);
        ASSERT_EQ(order->currentIndex(), by);
        CountCalls();
        EXPECT_EQ(dlg->CallCount(), total);
        expectStatementsRows();
    }
    // Narrowed by name and date to fewer calls than the user has, but more
    // than a page: the steps count what the statement gives.
    Query({"Caller 1", "", "3/2/2008", ""});
    CountCalls();
    EXPECT_GT(dlg->CallCount(), CCallLogDlg::kPageRows);
    expectStatementsRows();

    // The last line, scrolled to when the list holds only the first pages:
    // read as it comes into view.
    Query({});
    CountCalls();
    const std::string expected = list->GetText(total - 1);
    for (int page = 0; page < CCallLogDlg::kPagesKept; ++page) dlg->CallAt(page * CCallLogDlg::kPageRows);
    EXPECT_EQ(list->ShownLine(total - 1), "");
    QTest::keyClick(listWidget, Qt::Key_End);
    EXPECT_EQ(list->GetCurSel(), total - 1);
    EXPECT_EQ(list->ShownLine(total - 1), expected);
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_P(CallLogDlgTest, EscClosesTheWindowAndASelfOwnedOneIsDeletedWithIt) {
    ui::Wnd* slot = new CCallLogDlg(frame.get());
    ASSERT_NE(slot->Handle(), 0u);
    static_cast<CCallLogDlg*>(slot)->OwnSelf(&slot);
    const win::HWND hwnd = slot->Handle();
    QTest::keyClick(slot->Widget(), Qt::Key_Escape);
    EXPECT_EQ(slot, nullptr);  // deleted (the sanitizer build would see a leak or a second delete)
    EXPECT_FALSE(win::IsWindow(hwnd));
}

INSTANTIATE_TEST_SUITE_P(Backends, CallLogDlgTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

// Without a database connection the list stays empty and nothing is said.
class CallLogWithoutDatabaseTest : public qdtest::UiTest {};

TEST_F(CallLogWithoutDatabaseTest, TheListStaysEmptySilently) {
    LoadDialerResources();
    ForgetCursorLoginForTests();
    FrameStandIn frame;
    CCallLogDlg dlg(&frame);
    ASSERT_NE(dlg.Handle(), 0u);
    EXPECT_EQ(dlg.Item<ui::ListBox>(IDC_CALL_LIST)->GetCount(), 0);
    QTest::mouseClick(dlg.GetDlgItem(IDC_REFRESH)->Widget(), Qt::LeftButton);
    EXPECT_EQ(dlg.Item<ui::ListBox>(IDC_CALL_LIST)->GetCount(), 0);
    EXPECT_TRUE(boxes->Shown().empty());
}

}  // namespace
