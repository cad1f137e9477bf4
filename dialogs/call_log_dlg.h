// SPDX-License-Identifier: GPL-3.0-or-later
// The "Call Log" window: the logged-in user's own calls from calllog, one
// line each (name, number, date and time, duration), sorted by name, date or
// number, narrowed by the Query dialog, refreshed on demand; a double-click
// on a line asks the frame to dial that number again. Modeless, with a
// database cursor of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/sql_cursor.h"
#include "dialogs/modeless_dlg.h"
#include "resources/call_log_ids.h"
#include "resources/resource_ids.h"

// The Query dialog (modal): the four filter texts, all empty when it is made.
class CQueryDlg : public ui::Dialog {
public:
    explicit CQueryDlg(ui::Wnd* parent = nullptr) : ui::Dialog(IDD_QUERY, parent) {}

    std::string dateTo;
    std::string phone;
    std::string name;
    std::string dateFrom;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
};

class CCallLogDlg : public CModelessDlg, private ui::LineSource {
public:
    // Tab stops of the call list, in dialog units: the number, the date and
    // time, the duration stand under their headings.
    static constexpr int kTabStops[3] = {120, 190, 270};
    // Order combo entries.
    enum Order { kByName = 0, kByDate = 1, kByPhone = 2 };

    // Makes the cursor with the remembered log-in and the window (visible),
    // owned by parent, which receives the redial requests. Handle() is 0
    // when no window could be made.
    explicit CCallLogDlg(ui::Wnd* parent);
    ~CCallLogDlg() override;

    void RefreshCallList();
    void ChangeOrder();
    void RunQuery();
    void RedialLine();

    const std::string& WhereClause() const { return whereClause_; }
    const std::string& OrderClause() const { return orderClause_; }

    // What a list line stands for: the name and number as stored (not cut
    // to the list's columns).
    struct Call {
        std::string name;
        std::string number;
    };
    // The call of a list line (read now if need be); empty past the end.
    Call CallAt(int row);
    // The lines of the list: the rows the statement gives, as far as they
    // are counted. The window shows its first page at once; when that page
    // is full, the rest of the rows are counted afterwards, a step at a time
    // between the window's other work, and the list grows as they are.
    int CallCount() const { return count_; }
    // The counting is over: every row is a line of the list (or a statement
    // failed, and said so, and the list keeps the lines counted until then).
    bool CallsCounted() const { return counting_.done; }
    // The first step counts the rows among the user's next kFirstCountStep
    // calls, newest first, each later step twice as many as the one before,
    // up to kLastCountStep: the list's length soon shows how long it is,
    // and no step keeps the window from answering for long.
    static constexpr int kFirstCountStep = 1024;
    static constexpr int kLastCountStep = 32768;

    // The list holds the lines of at most kPagesKept pages of kPageRows
    // calls: the pages on the screen, read as they are scrolled to.
    static constexpr int kPageRows = 128;
    static constexpr int kPagesKept = 4;

    // The dial request for a call: "~~~number~~~name~~" (fields 3 and 6 of
    // a dial request). A "~" inside the name or number is dropped, since it
    // would move the texts after it into other fields of the request.
    static std::string RedialRequest(const Call& call);

protected:
    bool OnInitDialog() override;
    bool OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void InitCallLog();
    std::string UserClause() const;

    // The lines of the list, given to it as it shows them.
    std::string Line(int row) override;
    bool LineAtHand(int row, std::string* line) override;

    // kPageRows rows of the statement from `first` on, as lines and calls.
    struct Page {
        int first = -1;  // -1: none
        unsigned used = 0;
        std::vector<std::string> lines;
        std::vector<Call> calls;
    };
    // The page that holds the row, read if need be (in place of the one
    // used longest ago); nullptr when it cannot be read.
    const Page* PageOf(int row);
    const Page* PageAtHand(int row) const;
    bool ReadPage(int first, Page* page);

    // The rows are counted by spans of call dates, newest first: a step
    // finds the date of the user's call `step` calls before `before` (or
    // from the newest call), and counts the statement's rows from that
    // date on and before `before`, reading only that part of the user's
    // date index.
    struct Counting {
        bool done = true;
        int rows = 0;
        int step = kFirstCountStep;
        std::string before;  // empty: no step yet
        unsigned run = 0;    // the refresh the steps belong to
    };
    void PostCountStep();
    void CountStep();

    CSqlCursor cursor_;
    std::string whereClause_;
    std::string orderClause_;
    std::string statement_;  // the list's, as of the last refresh
    bool floatLength_ = false;
    bool readFailed_ = false;  // the statement failed: nothing more is read until a refresh
    int count_ = 0;
    unsigned uses_ = 0;
    Page pages_[kPagesKept];
    Counting counting_;
    // Lives with the window: a counting step posted before it closed finds
    // it gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
