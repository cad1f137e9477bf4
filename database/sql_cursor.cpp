// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"

#include <cstdio>
#include <cstring>
#include <string.h>
#include <string>

#include "database/sql_row.h"
#include "database/sql_text.h"
#include "platform/win/win.h"
#include "platform/win/win_text.h"

namespace {

// Placeholders that can never be a log-in: no account name holds a '?'.
constexpr const char* kNoDatabase = "?DATABASE";
constexpr const char* kNoUser = "?USER";
constexpr const char* kNoPassword = "?PASSWORD";

// The answer area for the server kind: its first byte is the kind.
constexpr int kServerKindAreaSize = 32;

struct RememberedLogin {
    std::string database = kNoDatabase;
    std::string user = kNoUser;
    std::string password = kNoPassword;
    bool valid = false;
    bool given = false;  // the texts are a log-in's, not the placeholders
};

// Built on the first call and returned by reference, so a log-in stored through one cursor is seen
// by those made later.
RememberedLogin& Login() {
    static RememberedLogin login;
    return login;
}

// ASCII upper case, independent of the locale.
std::string Upper(const char* text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// A log-in value needs at least two characters (not bytes).
bool LongEnough(const char* given) { return given != nullptr && win::CharCount(given) >= 2; }

// The refusals name the limits the checks use.
const char* LoginTooLongText() {
    // Static, because ownErrorText keeps only the pointer. The size less one for the terminator
    // gives 127.
    static const std::string text =
        "The log-in is longer than " + std::to_string(CSqlCursor::kConnectTextSize - 1) + " characters.";
    return text.c_str();
}

const char* StatementTooLongText() {
    static const std::string text =
        "The statement is longer than " + std::to_string(CSqlCursor::kStatementSize - 1) + " characters.";
    return text.c_str();
}

// While the database is out of reach (the server gone, not answering),
// one box tells the user; the errors after it are only traced, counted,
// until a call reaches it again.
struct Outage {
    bool shown = false;
    int unshown = 0;
};

Outage& CurrentOutage() {
    static Outage outage;
    return outage;
}

bool OutOfReach(DbStatus status) { return status == sqlclient::kDbServerUnavailable || status == kDbTimeout; }

// A call reached the database: an outage, if there was one, is over.
void Reached() {
    Outage& outage = CurrentOutage();
    if (!outage.shown) return;
    if (outage.unshown > 0) win::TraceF("Database reached again, errors not shown: %i\n", outage.unshown);
    outage = Outage{};
}

// A row reads through the same entry points as the cursor.
constexpr SqlRowCalls kRowCalls = {::DbBindColumn, ::DbFetch, ::DbFormatDate};

constexpr const char* kLockedQuestion =
    "Another user is using the record you are trying to update.  Would you like to try again?";

}  // namespace

CSqlCursor::CSqlCursor() {
    if (Login().valid) {
        connected = Connect(Login().database.c_str(), Login().user.c_str(), Login().password.c_str());
    }
}

CSqlCursor::CSqlCursor(const char* database, const char* user, const char* password) {
    handle = 0;
    RememberedLogin& login = Login();
    // A log-in given is used exactly as given: a value that is too short
    // fails it, and never borrows the value of an earlier log-in.
    const bool complete = LongEnough(database) && LongEnough(user) && LongEnough(password);
    login.database = Upper(database ? database : "");
    login.user = Upper(user ? user : "");
    explicit_bzero(login.password.data(), login.password.size());
    login.password = Upper(password ? password : "");
    login.given = true;
    if (complete) {
        connected = Connect(login.database.c_str(), login.user.c_str(), login.password.c_str());
    } else {
        status = kDbLoginFailed;
        ownErrorText = "The database name, user name and password need two characters or more each.";
        win::OutputDebugString("Cursor Not Successfully Connected.\n");
        ReportError(true);
        connected = false;
    }
    login.valid = connected;
}

void CSqlCursor::VerifyAhead(const char* database, const char* user, const char* password) {
    if (!LongEnough(database) || !LongEnough(user) || !LongEnough(password)) return;
    const std::string d = Upper(database), u = Upper(user);
    std::string p = Upper(password);
    // The connect text's own limit: a log-in it refuses is never made.
    if (d.size() + u.size() + p.size() + 2 < kConnectTextSize) {
        // Only a head start: a check that could not start is made by the
        // connect itself.
        static_cast<void>(sqlclient::VerifyAhead(d.c_str(), u.c_str(), p.c_str()));
    }
    explicit_bzero(p.data(), p.size());
}

CSqlCursor::~CSqlCursor() {
    // A failed disconnect has been traced; there is nothing left to do.
    if (handle != 0) static_cast<void>(Disconnect());
}

bool CSqlCursor::Connect(const char* database, const char* user, const char* password) {
    ownErrorText = nullptr;
    int n = std::snprintf(connectText, sizeof connectText, "%s/%s/%s", database, user, password);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof connectText) {
        // A cut connect text would log in with another password; refuse it.
        explicit_bzero(connectText, sizeof connectText);
        status = kValueTooLong;
        ownErrorText = LoginTooLongText();
        win::OutputDebugString("Cursor Not Successfully Connected.\n");
        ReportError(true);
        return false;
    }
    status = ::DbConnect(&handle, connectText, 0);
    // The connect text holds the password: it is needed for this call only.
    explicit_bzero(connectText, sizeof connectText);
    if (status != 0) {
        handle = 0;
        win::OutputDebugString("Cursor Not Successfully Connected.\n");
        ReportError(true);
        return false;
    }
    win::OutputDebugString("Cursor Successfully Connected.\n");
    Reached();
    // The cursor mode and the connection's name are wishes: the cursor works
    // without them, so their results are not looked at.
    static_cast<void>(::DbSetCursorMode(handle, 2));
    status = ::DbSetIsolation(handle, "RL");
    // Cut at 47 characters, never inside one.
    const std::string name(win::FirstChars("QD_" + std::string(user), kConnectionNameSize - 1));
    static_cast<void>(::DbSetParameter(handle, kParamConnectionName, name.c_str(), 0));
    // An area the library did not fill stays cleared: no special kind.
    char area[kServerKindAreaSize] = {};
    static_cast<void>(::DbGetParameter(handle, kParamServerKind, area, sizeof area));
    if (static_cast<unsigned char>(area[0]) == kServerKindSpecial) {
        status = ::DbExecute(handle, "Set CONCAT_NULL_YIELDS_NULL OFF", 0);
    }
    return true;
}

// On failure handle and connected stay as they were, so the destructor tries once more.
bool CSqlCursor::Disconnect() {
    status = ::DbDisconnect(handle);
    if (status != 0) {
        ReportError(false);
        win::OutputDebugString("Cursor Not Successfully Disconnected.\n");
        return false;
    }
    win::OutputDebugString("Cursor Successfully Disconnected.\n");
    handle = 0;
    connected = false;
    return true;
}

DbStatus CSqlCursor::ExecuteStatement(const char* text) { return ExecuteStatement(text, std::string()); }

DbStatus CSqlCursor::ExecuteStatement(const char* text, const std::string& secret) {
    if (text == nullptr) text = "";
    hidden = secret;
    std::size_t length = std::strlen(text);
    const bool fits = length < sizeof statement;
    // The statement field keeps what reports may show; the statement itself
    // runs from the caller's text.
    const std::string shown = hidden.empty() ? std::string() : Hide(text);
    const char* keep = hidden.empty() ? text : shown.c_str();
    std::size_t keepLength = hidden.empty() ? length : shown.size();
    std::size_t kept = keepLength < sizeof statement ? keepLength : sizeof statement - 1;
    std::memcpy(statement, keep, kept);
    statement[kept] = '\0';
    if (!connected) return 1;
    ownErrorText = nullptr;
    if (!fits) {
        status = kValueTooLong;
        ownErrorText = StatementTooLongText();
    } else {
        status = ::DbExecute(handle, text, 0);
    }
    if (status != 0) {
        lastStatementSucceeded = false;
        ReportError(true);
    } else {
        lastStatementSucceeded = true;
        Reached();
    }
    return status;
}

DbStatus CSqlCursor::CommitWithRetry() {
    if (!connected || !lastStatementSucceeded) return 1;
    ownErrorText = nullptr;
    int attempts = 0;
    for (;;) {
        status = ::DbCommit(handle);
        ++attempts;
        if (status == 0) {
            Reached();
            return 0;
        }
        if (status == kDbRecordLocked) {
            if (win::MessageBox(0, kLockedQuestion, "", win::MB_YESNO) == win::IDYES) continue;
            return status;
        }
        if (status == kDbTimeout && attempts < 4) continue;
        return ReportError(true);
    }
}

DbStatus CSqlCursor::Read(const char* text, SqlRow& row) {
    const DbStatus executed = ExecuteStatement(text);
    if (executed != kDbOk) return executed;
    static_cast<void>(CommitWithRetry());  // see the header: the rows are read either way
    // A failed bind is the row's to report: its Fetch gives the status.
    static_cast<void>(row.Bind(handle, kRowCalls));
    return executed;
}

DbStatus CSqlCursor::ReportError(bool show) {
    char errorText[kErrorTextSize] = {};
    if (ownErrorText != nullptr) {
        std::snprintf(errorText, sizeof errorText, "%s", ownErrorText);
    } else {
        // A text that could not be had stays empty; the number is shown anyway.
        static_cast<void>(::DbErrorText(status, errorText, sizeof errorText));
        errorText[sizeof errorText - 1] = '\0';
    }
    std::string message;
    char head[64];
    switch (status) {
    case kDbLoginFailed:
        // Database and user only: the password is never shown or traced.
        std::snprintf(head, sizeof head, "Database Error #%i\n", status);
        message = head + std::string(errorText) + "\n" + Login().database + "/" + Login().user + "\n";
        break;
    case kDbUnknownColumn: message = std::string("Invalid Column in\n") + statement; break;
    case kDbTimeout: message = "Database timeout error,\n"; break;
    default:
        std::snprintf(head, sizeof head, "Database Error #%i\n", status);
        message = head + std::string(errorText) + "\n";
        break;
    }
    message = Hide(message);
    Outage& outage = CurrentOutage();
    const bool unshown = show && OutOfReach(status) && outage.shown;
    if (show && OutOfReach(status)) outage.shown = true;
    if (show && !unshown) win::MessageBox(0, message, "", win::MB_OK);
    win::OutputDebugString(message.c_str());
    win::OutputDebugString(statement);
    win::OutputDebugString("\n");
    if (unshown) win::TraceF("Database out of reach, errors not shown: %i\n", ++outage.unshown);
    return status;
}

void CSqlCursor::KeepStatisticsCurrent() {
    char kind[32] = {};
    if (!connected || DbGetParameter(handle, kParamServerKind, kind, sizeof kind) != kDbOk ||
        kind[0] != sqlclient::kServerKindSqlite)
        return;
    // Rows read per index at most: enough for the planner's figures, and a
    // close that stays quick at any size of the call log.
    constexpr const char* kAnalysisLimit = "PRAGMA analysis_limit=1000";
    if (DbExecute(handle, kAnalysisLimit, 0) != kDbOk || DbExecute(handle, "PRAGMA optimize", 0) != kDbOk ||
        DbCommit(handle) != kDbOk)
        win::OutputDebugString("Statistics Not Updated.\n");
}

std::string CSqlCursor::Hide(std::string text) const {
    if (hidden.empty()) return text;
    // The quoted form goes first: for the secret B' the literal holds B'', and replacing B' first
    // would leave a stray quote.
    for (const std::string& form : {SqlEscapeText(hidden), hidden}) {
        // A secret of NUL characters alone escapes to nothing, and an empty form would match at
        // every position.
        if (form.empty()) continue;
        // The search resumes behind the inserted stars, so a secret such as * cannot match its own
        // replacement forever.
        for (std::size_t at = text.find(form); at != std::string::npos;
             at = text.find(form, at + std::strlen(kHiddenText)))
            text.replace(at, form.size(), kHiddenText);
    }
    return text;
}

std::string CSqlCursor::GetLoginDatabase() { return Login().database; }
std::string CSqlCursor::GetLoginUser() { return Login().user; }
std::string CSqlCursor::GetLoginPassword() { return Login().password; }
bool CSqlCursor::LoginValid() { return Login().valid; }
bool CSqlCursor::LoginGiven() { return Login().given; }

CSqlCursor::KeptLogin::KeptLogin()
    : database(Login().database),
      user(Login().user),
      password(Login().password),
      valid(Login().valid),
      given(Login().given) {}

CSqlCursor::KeptLogin::~KeptLogin() { explicit_bzero(password.data(), password.size()); }

void CSqlCursor::KeptLogin::Restore() const {
    RememberedLogin& login = Login();
    login.database = database;
    login.user = user;
    explicit_bzero(login.password.data(), login.password.size());
    login.password = password;
    login.valid = valid;
    login.given = given;
}

void ForgetCursorLoginForTests() {
    Login() = RememberedLogin{};
    CurrentOutage() = Outage{};
}
