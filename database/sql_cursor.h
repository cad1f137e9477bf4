// SPDX-License-Identifier: GPL-3.0-or-later
// CSqlCursor: the dialer's only road to the database. Each object owns one
// connected cursor of the client library, the last statement run on it and
// the status of the last library call made through it.
//
// The log-in (database, user, password) is remembered once for the whole
// program, in upper case, so later cursors are made without arguments; the
// remembered user name is the staff member's identity (staff_rep).
//
// Reading usage: ExecuteStatement; CommitWithRetry; DbBindColumn on Handle()
// for each select-list column from 1; DbFetch while it returns 0. Read runs
// it with a SqlRow (database/sql_row.h), which binds, checks and fetches.
// Writing usage: ExecuteStatement with the change; CommitWithRetry;
// ExecuteStatement("commit"); CommitWithRetry.
// Text values go in by SqlQuoteText (database/sql_text.h).
#pragma once

#include <cstddef>
#include <string>

#include "database/sql_library.h"

class SqlRow;

class CSqlCursor {
public:
    static constexpr std::size_t kStatementSize = 2048;     // at most 2047 characters
    static constexpr std::size_t kConnectTextSize = 128;    // at most 127 characters
    static constexpr std::size_t kConnectionNameSize = 48;  // at most 47 characters
    static constexpr std::size_t kErrorTextSize = 256;

    // A status of the cursor's own: it refused a value too long for its
    // field rather than cut it (a cut statement could do something else).
    static constexpr DbStatus kValueTooLong = -1;

    // Not connected; connects with the remembered log-in when it is valid.
    CSqlCursor();
    // Remembers the values (in upper case) and connects with them; the
    // result is IsConnected(). A value shorter than two characters fails the
    // log-in (status 401, shown) without trying to connect.
    CSqlCursor(const char* database, const char* user, const char* password);
    // Has the client library check, on a thread of its own, the log-in a
    // cursor made with these values would connect with (in upper case), so
    // that its connect does not check the password itself. Values the
    // log-in would refuse (too short, too long) start nothing.
    static void VerifyAhead(const char* database, const char* user, const char* password);
    ~CSqlCursor();
    CSqlCursor(const CSqlCursor&) = delete;
    CSqlCursor& operator=(const CSqlCursor&) = delete;

    [[nodiscard]] bool IsConnected() const { return connected; }
    [[nodiscard]] DbHandle Handle() const { return handle; }
    [[nodiscard]] DbStatus Status() const { return status; }
    [[nodiscard]] const char* Statement() const { return statement; }

    [[nodiscard]] bool Connect(const char* database, const char* user, const char* password);
    [[nodiscard]] bool Disconnect();
    // Runs one statement; 1 without calling anything when not connected.
    [[nodiscard]] DbStatus ExecuteStatement(const char* text);
    // The same for a statement that holds a secret (a calling-card number):
    // the statement kept for errors and traces, and every message about this
    // statement and its commit, show kHiddenText in place of the secret,
    // as written and as quoted in a literal.
    [[nodiscard]] DbStatus ExecuteStatement(const char* text, const std::string& secret);
    static constexpr const char* kHiddenText = "****";
    // Commits after a successful statement: a locked record asks whether to
    // try again, a time-out is retried up to four attempts in all.
    [[nodiscard]] DbStatus CommitWithRetry();
    // The reading usage: the statement, its commit, and the row's columns
    // bound on this cursor; the result is the statement's status. After a
    // failed statement (already shown) the row stays unbound and fetches no
    // rows. The commit's own result does not end the reading: a locked
    // record answered No still leaves the rows the statement read.
    [[nodiscard]] DbStatus Read(const char* statement, SqlRow& row);
    // Builds the message for the current status, shows it if asked, traces
    // it with the statement; returns the status (the one it reported, so
    // callers may drop it). While the database is out
    // of reach (3006, 1805) only the first such message is shown, for every
    // cursor; the rest are traced with their count until a connect,
    // statement or commit succeeds again.
    DbStatus ReportError(bool show);
    // Keeps the planner's statistics of a SQLite database current, as the
    // statements run on this connection would benefit ("PRAGMA optimize",
    // bounded in the rows it reads); the dialer does it as it closes.
    // Nothing is shown, a failure only traced; on a server, which gathers
    // its statistics itself, it does nothing.
    void KeepStatisticsCurrent();

    static std::string GetLoginDatabase();
    static std::string GetLoginUser();
    static std::string GetLoginPassword();
    static bool LoginValid();
    // A log-in has been given to a construction with arguments (the
    // remembered texts are no longer the placeholders).
    static bool LoginGiven();

    // The remembered log-in as it was when this object was made. Restore()
    // puts it back: a log-in that was tried and given up on must not stay
    // the one that later cursors and the call log use. The kept password
    // is wiped when the object goes.
    class KeptLogin {
    public:
        KeptLogin();
        ~KeptLogin();
        KeptLogin(const KeptLogin&) = delete;
        KeptLogin& operator=(const KeptLogin&) = delete;
        void Restore() const;

    private:
        std::string database, user, password;
        bool valid = false;
        bool given = false;
    };

private:
    DbHandle handle = 0;
    DbStatus status = 0;
    bool connected = false;
    char statement[kStatementSize] = {};
    char connectText[kConnectTextSize] = {};
    bool lastStatementSucceeded = false;
    // The error text for a status the cursor set itself (kValueTooLong).
    const char* ownErrorText = nullptr;
    // The secret of the last statement, hidden in every report; empty: none.
    std::string hidden;
    // Every occurrence of the secret (and of its quoted form) replaced.
    [[nodiscard]] std::string Hide(std::string text) const;
};
