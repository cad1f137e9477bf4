// SPDX-License-Identifier: GPL-3.0-or-later
// The Dialer Config dialog over the simulated line and a real database
// (SQLite, and PostgreSQL when a server is named): what it shows, what OK
// stores in the settings store and in dfltphone, the engine's restart, the
// disabled card controls without a connection, and the calling-card number
// kept out of every message and trace. The user clicks and types.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor_testing.h"
#include "database/sql_library_testing.h"
#include "dialogs/dialer_config_dlg.h"
#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_provider.h"
#include "resources/resources.h"
#include "settings/settings_session.h"
#include "telephony/basic_tapi.h"
#include "tests/dialogs/db_fixture.h"
#include "tests/support/dialog_stand_ins.h"

namespace {

using qdtest::Backend;

constexpr const char* kUpdateFailed = "There was an error updating the Configuration.";
constexpr const char* kPropertiesFailed = "There was an error retrieving the configuration information.";
// The quote inside shows whether the number survives being put into an SQL statement, where it has
// to be doubled.
constexpr const char* kCardNumber = "4111 22'33 4444";

// The per-user settings store as the engine and the dialog use it; saves are
// kept in order.
struct FakeStore {
    std::map<std::string, std::string> values;  // key -> value, for the one user
    std::vector<std::string> saved;             // "key=value", in order
};
// The callbacks below are free functions, so they reach the running test's store through this
// pointer. It has to be set before the engine or the dialog reads a setting.
FakeStore* store = nullptr;

// A missing key gives the default, while a stored text that is no number gives 0, as atoi does.
int GetInt(const char*, const char* key, int defaultValue) {
    auto it = store->values.find(key);
    return it == store->values.end() ? defaultValue : std::atoi(it->second.c_str());
}
// Returns 1 for a missing key and leaves the buffer as it was. Otherwise it returns 0 with the
// value cut to size - 1 bytes, so a buffer too small for a text shows up as a shortened value.
int GetText(const char*, const char* key, const char*, char* buffer, int size) {
    auto it = store->values.find(key);
    if (it == store->values.end()) return 1;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", it->second.c_str());
    return 0;
}
int Save(const char*, const char* key, const char* value) {
    // Recorded even when the value does not change, so a test can tell "stored again" from "not
    // stored".
    store->saved.push_back(std::string(key) + "=" + value);
    store->values[key] = value;
    return 0;
}

// The client library, with every statement on dfltphone counted, and those
// that change it failing with `failStatus` when that is set (its error text
// then repeats the row, as a server's detail line may).
struct LibraryWatch {
    int dfltphoneStatements = 0;
    // 0 lets every statement through to the real library.
    DbStatus failStatus = 0;
};
LibraryWatch* watch = nullptr;

// Counts reads as well as writes. With failStatus set, a write to dfltphone returns it without
// reaching the database, so the table stays as it was.
DbStatus WatchedExecute(DbHandle h, const char* statement, int length) {
    const std::string text = statement;
    if (text.find("dfltphone") != std::string::npos) {
        ++watch->dfltphoneStatements;
        // rfind with position 0 matches only at the start of the text, so this is a case-sensitive
        // "begins with select" test. Reads keep working while writes fail.
        if (watch->failStatus != 0 && text.rfind("select", 0) != 0) return watch->failStatus;
    }
    return RealSqlLibrary().DbExecute(h, statement, length);
}
DbStatus WatchedErrorText(DbStatus status, char* area, int size) {
    // Only the injected status gets the invented text; any other error is still explained by the
    // real library. The text carries the whole card number, so a caller that passes it on unmasked
    // is caught.
    if (watch->failStatus != 0 && status == watch->failStatus) {
        std::snprintf(area, static_cast<std::size_t>(size), "Failing row contains (%s)", kCardNumber);
        return 0;
    }
    return RealSqlLibrary().DbErrorText(status, area, size);
}

// Stacks the simulated line, the database, the watched library and the settings store under one
// engine. Each test then drives a dialog made by Open() with mouse and key events, and checks the
// store, the row, the engine and the trace.
class DialerConfigDlgTest : public qdtest::DatabaseUiTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        DatabaseUiTest::SetUp();
        // The base SetUp can only end itself. Returning here leaves the pointers null, which
        // TearDown copes with.
        if (IsSkipped() || HasFatalFailure()) return;
        LoadDialerResources();
        watch = &watch_;
        // A copy of the real function table with two entries replaced, so other calls go straight
        // to the real library. The member's address is installed, so it must be taken out again
        // before the fixture is destroyed.
        library_ = RealSqlLibrary();
        library_.DbExecute = WatchedExecute;
        library_.DbErrorText = WatchedErrorText;
        SetSqlLibrary(&library_);

        // Device 0 cannot be listed; devices 1 and 2 share their provider text.
        devices_ = std::make_unique<qdtest::SimDeviceFile>(
            "qd-config",
            "[device]\nname = Broken\ncaps = unreadable\n"
            "[device]\nname = Front Desk\nprovider = Shared Provider\nproperties = no\n"
            "[device]\nname = Back Office\nprovider = Shared Provider\n"
            "[device]\nname = Modem\nprovider = Modem Provider\n");
        ASSERT_TRUE(devices_->Select());

        store = &store_;
        // ID 3 is the device named Modem. As device 0 is not listed, it is entry 2 of the device
        // list.
        store_.values = {{"ID", "3"},          {"LocalCountryCode", "1"}, {"LocalAreaCode", "612"},
                         {"OutsideLine", "9"}, {"LongDistance", "1"},     {"International", "011"}};
        settings_ = std::make_unique<qdtest::SettingsStandIn>(GetInt, GetText, Save, user);

        tapi = std::make_unique<cBasicTapi>();
        // The international prefix "01" comes before the long-distance prefix "1". In the sequence
        // 12 each digit stands for one list: 1 is "Nothing", 2 is "Phone Number", and 3 would be
        // "Card Number".
        tapi->SetCallingCard("800555'1212", kCardNumber, "01", "1", 12, 1);
        sim = line::sim::Current();
        ASSERT_NE(sim, nullptr);
        // Drops what the set-up traced, so that a later "g_hLineApp=Null" can only come from the
        // dialog's restart of the engine.
        trace->Clear();
    }
    // The order matters: the dialog holds a pointer to the engine, so it goes first. The wrappers
    // dereference `watch` and the settings callbacks dereference `store`, so each is uninstalled
    // before its pointer is cleared.
    void TearDown() override {
        dlg.reset();
        tapi.reset();
        SetSqlLibrary(nullptr);
        watch = nullptr;
        line::ResetForTests();
        settings_.reset();
        store = nullptr;
        devices_.reset();
        DatabaseUiTest::TearDown();
    }

    // Makes the dialog without running a modal loop, so the test can send it events between
    // checks. A second call replaces the previous dialog. EXPECT is used because ASSERT cannot be
    // used in a function that returns a value.
    CDialerConfigDlg* Open() {
        dlg = std::make_unique<CDialerConfigDlg>(tapi.get(), nullptr);
        EXPECT_NE(dlg->Handle(), 0u);
        return dlg.get();
    }
    // Needs a dialog from Open() and an id that exists in it, since nothing here checks for null.
    QWidget* W(int id) const { return dlg->GetDlgItem(id)->Widget(); }
    std::string Text(int id) const { return qobject_cast<QLineEdit*>(W(id))->text().toStdString(); }
    // Sends key events, so the field's limit acts as it would on a user. The old text is deleted
    // separately, so an empty `text` clears the field.
    void Type(int id, const std::string& text) {
        auto* edit = qobject_cast<QLineEdit*>(W(id));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    std::string Selected(int id) const { return qobject_cast<QComboBox*>(W(id))->currentText().toStdString(); }
    void Click(int id) { QTest::mouseClick(W(id), Qt::LeftButton); }
    // Reads the user's row through the test's own cursor, numbers included as text. Without a row
    // the result is empty. The name goes into the statement unescaped, so it must not contain a
    // quote.
    std::vector<std::vector<std::string>> Row() {
        return Read(
            "select ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse from dfltphone "
            "where staff_rep = '" +
                user + "'",
            6);
    }
    // An SQL literal doubles the quote, so a search for the plain number would miss it there. The
    // second search finds that form by the part around the quote.
    bool TracedSecret() const {
        for (const std::string& line : trace->Lines())
            if (line.find(kCardNumber) != std::string::npos || line.find("22''33") != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<cBasicTapi> tapi;
    std::unique_ptr<CDialerConfigDlg> dlg;
    line::sim::SimProvider* sim = nullptr;
    FakeStore store_;
    LibraryWatch watch_;

private:
    std::unique_ptr<qdtest::SimDeviceFile> devices_;
    std::unique_ptr<qdtest::SettingsStandIn> settings_;
    SqlLibrary library_{};
};

TEST_P(DialerConfigDlgTest, OkWithoutChangesStoresTheSameConfigurationAgain) {
    for (int round = 0; round < 2; ++round) {  // the row is inserted, then updated
        SCOPED_TRACE(round == 0 ? "insert" : "update");
        // Each round must be judged by its own saves, since the list would otherwise still hold
        // the first round's.
        store_.saved.clear();
        Open();
        EXPECT_EQ(dlg->GetWindowText(), "Dialer Config");
        auto* devices = qobject_cast<QComboBox*>(W(IDC_CONFIG_DEVICE));
        // Four devices are configured, but the one with unreadable capabilities is left out.
        ASSERT_EQ(devices->count(), 3);
        EXPECT_EQ(devices->itemText(0).toStdString(), "Shared Provider");
        EXPECT_EQ(Selected(IDC_CONFIG_DEVICE), "Modem Provider");  // device 3, the third entry
        EXPECT_EQ(Text(IDC_COUNTRY_CODE), "1");
        EXPECT_EQ(Text(IDC_AREA_CODE), "612");
        EXPECT_EQ(Text(IDC_OUTSIDE_LINE), "9");
        EXPECT_EQ(Text(IDC_LONG_DISTANCE), "1");
        EXPECT_EQ(Text(IDC_INTERNATIONAL), "011");
        EXPECT_EQ(Text(IDC_CARD_ACCESS_NUMBER), "800555'1212");
        EXPECT_EQ(Text(IDC_CARD_NUMBER), kCardNumber);  // shown, as the user's own
        EXPECT_EQ(Text(IDC_CARD_INTL_PREFIX), "01");
        EXPECT_EQ(Text(IDC_CARD_LD_PREFIX), "1");
        // Sequence 12: "Nothing", then "Phone Number"; card use 1: Always.
        EXPECT_EQ(Selected(IDC_SEQUENCE_2), "Nothing");
        EXPECT_EQ(Selected(IDC_SEQUENCE_3), "Phone Number");
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(W(IDC_CARD_ALWAYS))->isChecked());
        EXPECT_TRUE(dlg->CardControlsEnabled());

        Click(win::IDOK);
        EXPECT_EQ(dlg->Handle(), 0u);  // closed
        // The comparison covers the order too, and shows that each key is saved exactly once.
        EXPECT_EQ(store_.saved, (std::vector<std::string>{"ID=3", "LocalCountryCode=1", "LocalAreaCode=612",
                                                          "OutsideLine=9", "LongDistance=1", "International=011"}));
        // The quotes doubled in the statement come back as single ones.
        EXPECT_EQ(Row(), (std::vector<std::vector<std::string>>{{"800555'1212", kCardNumber, "01", "1", "12", "1"}}));
        EXPECT_TRUE(trace->Contains("g_hLineApp=Null\n"));  // restarted
        EXPECT_TRUE(sim->IsOpen(3));
        EXPECT_EQ(tapi->dialSequence, 12);
        EXPECT_EQ(tapi->cardUse, 1);
        EXPECT_EQ(tapi->cardNumber, kCardNumber);
        EXPECT_TRUE(boxes->Shown().empty());
        EXPECT_FALSE(TracedSecret());
        // Otherwise the first round's restart line would satisfy the second round's check.
        trace->Clear();
    }
}

TEST_P(DialerConfigDlgTest, TypedCardTextsAreStoredIntactAndCutToTheirColumnsWhileTyped) {
    Open();
    // Longer than the column: 254 of the 300 digits are to remain. Likewise 15 of the 20 prefix
    // digits below and 31 of the 40 area code digits.
    const std::string longNumber(300, '7');
    Type(IDC_CARD_ACCESS_NUMBER, "O'Neil,,555");
    Type(IDC_CARD_NUMBER, longNumber);
    Type(IDC_CARD_LD_PREFIX, "12345678901234567890");
    Type(IDC_CARD_INTL_PREFIX, "0'1");
    Type(IDC_AREA_CODE, std::string(40, '6'));
    Click(IDC_CARD_PROMPT);
    // The lists start at "Nothing" and "Phone Number" from sequence 12. One step down in each
    // gives digits 2 and 3, hence the 23 expected below.
    QTest::keyClick(W(IDC_SEQUENCE_2), Qt::Key_Down);  // "Phone Number"
    QTest::keyClick(W(IDC_SEQUENCE_3), Qt::Key_Down);  // "Card Number"
    Click(win::IDOK);
    // No value is refused for its length (PostgreSQL would refuse one).
    EXPECT_TRUE(boxes->Shown().empty());
    EXPECT_EQ(Row(), (std::vector<std::vector<std::string>>{
                         {"O'Neil,,555", std::string(254, '7'), "0'1", "123456789012345", "23", "2"}}));
    EXPECT_EQ(store_.values["LocalAreaCode"], std::string(31, '6'));
    EXPECT_EQ(tapi->cardAccessCode, "O'Neil,,555");
    EXPECT_EQ(tapi->cardNumber, std::string(254, '7'));
    EXPECT_EQ(tapi->dialSequence, 23);
    EXPECT_EQ(tapi->cardUse, 2);
}

// The limits count characters: typed past them, multi-byte texts are cut to
// that many characters, stored so, and read back whole by the engine.
TEST_P(DialerConfigDlgTest, FieldLimitsCountCharactersAndTheStoredTextsReadBackWhole) {
    // One character, but two bytes in UTF-8. A limit that counted bytes would keep only half as
    // many: 31 characters of area code take 62 bytes.
    const QString e = QString::fromUtf8("\xC3\xA9");
    const auto times = [&e](int n) { return e.repeated(n).toStdString(); };
    Open();
    struct Field {
        int id;
        int limit;
    };
    const Field fields[] = {{IDC_AREA_CODE, CDialerConfigDlg::kLocationLimit},
                            {IDC_CARD_NUMBER, CDialerConfigDlg::kCardNumberLimit},
                            {IDC_CARD_LD_PREFIX, CDialerConfigDlg::kCardPrefixLimit}};
    for (const Field& f : fields) {
        auto* edit = qobject_cast<QLineEdit*>(W(f.id));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Five characters more than the limit, each sent as one key event that carries the
        // character as its text.
        for (int i = 0; i < f.limit + 5; ++i)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, e, Qt::NoModifier);
        EXPECT_EQ(Text(f.id), times(f.limit)) << f.id;
    }
    Click(win::IDOK);
    EXPECT_TRUE(boxes->Shown().empty());
    EXPECT_EQ(store_.values["LocalAreaCode"], times(CDialerConfigDlg::kLocationLimit));
    const auto row = Row();
    // Stops the test before row[0] is used on an empty result. In the row, index 1 is the card
    // number and index 3 the long-distance prefix.
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][1], times(CDialerConfigDlg::kCardNumberLimit));
    EXPECT_EQ(row[0][3], times(CDialerConfigDlg::kCardPrefixLimit));
    // Emptied first, so the value checked below must have come from LoadSettings and not from the
    // dialog's OK.
    tapi->localAreaCode.clear();
    EXPECT_EQ(tapi->LoadSettings(), 1);
    EXPECT_EQ(tapi->localAreaCode, times(CDialerConfigDlg::kLocationLimit));
}

TEST_P(DialerConfigDlgTest, WithTheStoreClosedTheErrorIsShownAndTheEngineRestartsAllTheSame) {
    Settings().settingsOpen = 0;
    Open();
    // One step up from Modem, entry 2, to entry 1.
    QTest::keyClick(W(IDC_CONFIG_DEVICE), Qt::Key_Up);  // device 2, "Shared Provider"
    // The expectation has to be in place before the click, because the box is shown while the
    // click is being handled.
    boxes->Expect(kUpdateFailed);
    Click(win::IDOK);
    EXPECT_TRUE(boxes->Done());
    EXPECT_TRUE(store_.saved.empty());
    // The lookup by text gives the first device of that text, 1.
    EXPECT_EQ(tapi->deviceId, 1);
    EXPECT_TRUE(sim->IsOpen(1));
    // No row existed before, so this one was inserted by OK although the settings could not be
    // saved.
    EXPECT_EQ(Row().size(), 1u);  // the card part is stored all the same
    EXPECT_EQ(tapi->cardNumber, kCardNumber);
}

TEST_P(DialerConfigDlgTest, WithoutAConnectionTheCardControlsAreDisabledAndNoDfltphoneStatementRuns) {
    ForgetCursorLoginForTests();  // the dialog's own cursor cannot connect
    // The first digit, 1, is "Nothing" and the 9 matches no entry, so the second list falls back
    // to "Nothing" too.
    tapi->dialSequence = 19;      // no meaning: "Nothing" in both lists
    Open();
    EXPECT_FALSE(dlg->CardControlsEnabled());
    for (int id : {IDC_CARD_NEVER,          IDC_CARD_ALWAYS,       IDC_CARD_PROMPT,      IDC_CARD_ACCESS_NUMBER,
                   IDC_CARD_NUMBER,         IDC_CARD_LD_PREFIX,    IDC_CARD_INTL_PREFIX, IDC_SEQUENCE_2,
                   IDC_SEQUENCE_3,          IDC_SEQUENCE_STEP_1,   IDC_SEQUENCE_STEP_4,  IDC_LABEL_SEQUENCE_2,
                   IDC_LABEL_SEQUENCE_3,    IDC_GROUP_SEQUENCE,    IDC_GROUP_CARD_INFO,  IDC_GROUP_CARD_USE,
                   IDC_LABEL_ACCESS_NUMBER, IDC_LABEL_CARD_NUMBER, IDC_LABEL_LD_PREFIX,  IDC_LABEL_INTL_PREFIX})
        EXPECT_FALSE(W(id)->isEnabled()) << id;
    for (int id : {IDC_CONFIG_DEVICE, IDC_CONFIG_PROPERTIES, IDC_COUNTRY_CODE, IDC_AREA_CODE, IDC_OUTSIDE_LINE,
                   IDC_LONG_DISTANCE, IDC_INTERNATIONAL, win::IDOK, win::IDCANCEL})
        EXPECT_TRUE(W(id)->isEnabled()) << id;
    EXPECT_EQ(Selected(IDC_SEQUENCE_2), "Nothing");
    EXPECT_EQ(Selected(IDC_SEQUENCE_3), "Nothing");
    Type(IDC_OUTSIDE_LINE, "8");
    Click(win::IDOK);
    // The count includes selects, so not even a read was tried.
    EXPECT_EQ(watch_.dfltphoneStatements, 0);
    EXPECT_EQ(store_.values["OutsideLine"], "8");
    // The engine gets the card part the disabled controls showed.
    EXPECT_EQ(tapi->cardAccessCode, "800555'1212");
    EXPECT_EQ(tapi->cardNumber, kCardNumber);
    // The 19 set above does not survive: both lists show "Nothing", which OK turns into 1 and 1.
    EXPECT_EQ(tapi->dialSequence, 11);
    EXPECT_EQ(tapi->cardUse, 1);
    EXPECT_EQ(tapi->outsideLine, "8");
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_P(DialerConfigDlgTest, PropertiesOpenTheFirstDeviceOfTheEntrysTextAndCancelStoresNothing) {
    Open();
    boxes->Expect(
        "Modem\nModem Provider\n\nThis simulated line has no settings of its own; it is set up in the "
        "line simulator's configuration file.");
    Click(IDC_CONFIG_PROPERTIES);  // Modem: its provider shows its own dialog
    // Now on entry 1, which is device 2. That device does have properties, so the failure below
    // can only come from the lookup finding device 1.
    QTest::keyClick(W(IDC_CONFIG_DEVICE), Qt::Key_Up);
    boxes->Expect(kPropertiesFailed);
    Click(IDC_CONFIG_PROPERTIES);  // the second "Shared Provider" is looked up as device 1, which has none
    EXPECT_TRUE(boxes->Done());
    Click(win::IDCANCEL);
    EXPECT_EQ(dlg->Handle(), 0u);
    EXPECT_TRUE(store_.saved.empty());
    // Opening the dialog reads nothing from dfltphone either; the card fields are filled from the
    // engine.
    EXPECT_EQ(watch_.dfltphoneStatements, 0);
    EXPECT_FALSE(trace->Contains("g_hLineApp=Null\n"));
}

TEST_P(DialerConfigDlgTest, TheCardNumberIsKeptOutOfEveryDatabaseMessageAndTrace) {
    // The statement as it may appear in messages and traces: the card number is replaced by ****,
    // while the access code keeps its doubled quote.
    const std::string insert =
        "insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, "
        "dialseq, carduse) values ('" +
        user + "', '800555''1212', '****', '01', '1', 12, 1)";
    // `message` is the full text of the box expected when the write fails with `status`.
    struct Case {
        const char* what;
        DbStatus status;
        std::string message;
    } const cases[] = {
        {"the statement in the message", kDbUnknownColumn, "Invalid Column in\n" + insert},
        {"the server's text in the message", 9999, "Database Error #9999\nFailing row contains (****)\n"},
    };
    // A failed insert never reaches the database, so the second case finds no row either and
    // inserts again. That is why one expected statement serves both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watch_.failStatus = c.status;
        trace->Clear();
        Open();
        boxes->Expect(c.message);
        Click(win::IDOK);
        EXPECT_TRUE(boxes->Done());
        EXPECT_FALSE(TracedSecret());
        // Finding no secret would prove little if nothing had been traced, so the masked statement
        // must be there.
        EXPECT_TRUE(trace->Contains(insert));
        // The dialog carries on: the engine restarted and has the card part.
        EXPECT_TRUE(trace->Contains("g_hLineApp=Null\n"));
        EXPECT_EQ(tapi->cardNumber, kCardNumber);
    }
}

// Each test runs once per backend with the same expected values, so an expectation has to hold for
// both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, DialerConfigDlgTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

}  // namespace
