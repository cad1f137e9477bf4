// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/call_log_dlg.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <malloc.h>

#include "database/sql_library.h"
#include "database/sql_row.h"
#include "database/sql_text.h"
#include "platform/win/win_text.h"
#include "resources/app_messages.h"

namespace {

constexpr const char* kOrderByName = " order by name";
constexpr const char* kOrderByDate = " order by calldate desc, calltime desc";
constexpr const char* kOrderByPhone = " order by phnum";
constexpr const char* kNoName = "Name Unavailable";
// Between a logged number and its extension ("5550100x12").
constexpr char kExtensionMark = 'x';

// The list statement's texts are read as at most 63 characters each.
constexpr std::size_t kTextLimit = 63;
constexpr int kTextBufferSize = static_cast<int>(win::BufferSizeFor(kTextLimit));
constexpr int kFormattedDateSize = static_cast<int>(SqlRow::kDateTextSize);
// The name and number columns of a line: 16 characters, cut or padded.
constexpr int kColumnWidth = 16;
// Room for the duration "%i:%02i" of any 32-bit number of seconds.
constexpr int kDurationSize = 32;
// A line: two columns (each at most the whole text of its buffer and the
// padding), a date and a time, the duration and the separators between them.
constexpr int kLineSize = 2 * (kTextBufferSize + kColumnWidth) + 2 * kFormattedDateSize + kDurationSize;

// The filter texts of a LIKE pattern: quotes doubled by the literal rule,
// every "%" doubled (which still matches as the wildcard) and every "\"
// doubled. A backslash is LIKE's escape on PostgreSQL unless the pattern
// names another, and SQLite has none unless it names one: the pattern names
// the backslash (kLikeEscape) on both, and a typed one matches itself.
constexpr const char* kLikeEscape = " escape '\\'";
std::string LikeText(const std::string& typed) {
    std::string out;
    for (char c : SqlEscapeText(typed)) {
        out += c;
        if (c == '%' || c == '\\') out += c;
    }
    return out;
}

// A column of the line: the text cut to 16 characters (UTF-8 characters,
// never a part of one) and padded with blanks to 16.
char* PutColumn(char* out, const std::string& text) {
    std::size_t end = 0;
    int characters = 0;
    while (end < text.size() && characters < kColumnWidth) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    std::memcpy(out, text.data(), end);
    std::memset(out + end, ' ', static_cast<std::size_t>(kColumnWidth - characters));
    return out + end + (kColumnWidth - characters);
}

char* PutText(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// The duration "%i:%02i" of whole minutes and the seconds left; out has
// room for kDurationSize characters.
char* PutDuration(char* out, int seconds) {
    if (seconds < 0) return out + std::snprintf(out, kDurationSize, "%i:%02i", seconds / 60, seconds % 60);
    char digits[12];
    int n = 0;
    for (int minutes = seconds / 60; n == 0 || minutes > 0; minutes /= 10)
        digits[n++] = static_cast<char>('0' + minutes % 10);
    while (n > 0) *out++ = digits[--n];
    *out++ = ':';
    *out++ = static_cast<char>('0' + seconds % 60 / 10);
    *out++ = static_cast<char>('0' + seconds % 10);
    return out;
}

std::string WithoutTildes(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '~') out += c;
    return out;
}

// The widest date typed into the Query's date fields.
constexpr const char* kWidestDate = "12/31/2026";

}  // namespace

bool CQueryDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The date fields show a whole date in the font used here.
    for (int id : {IDC_QUERY_DATE_FROM, IDC_QUERY_DATE_TO})
        if (auto* field = Item<ui::Edit>(id)) field->FitText(kWidestDate);
    return true;
}

void CQueryDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_QUERY_DATE_TO, dateTo);
    dx.Text(IDC_QUERY_PHONE, phone);
    dx.Text(IDC_QUERY_NAME, name);
    dx.Text(IDC_QUERY_DATE_FROM, dateFrom);
}

CCallLogDlg::CCallLogDlg(ui::Wnd* parent) : CModelessDlg(IDD_CALL_LOG, parent) { Create(parent); }

// The list lets go of its lines (it goes later than this object), and what
// the window's statements and lines took goes back to the system: the
// allocator would keep it for the dialer's next use, and the dialer would
// stay as large as the Call Log made it.
CCallLogDlg::~CCallLogDlg() {
    if (auto* list = Item<ui::ListBox>(IDC_CALL_LIST)) {
        list->SetLineSource(nullptr);
        list->SetCount(0);
    }
    for (Page& page : pages_) page = Page{};
    ::malloc_trim(0);
}

bool CCallLogDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    InitCallLog();
    return true;
}

std::string CCallLogDlg::UserClause() const {
    return " where staff_rep = '" + SqlEscapeText(CSqlCursor::GetLoginUser()) + "'";
}

void CCallLogDlg::InitCallLog() {
    whereClause_ = UserClause();
    orderClause_ = kOrderByDate;
    if (auto* list = Item<ui::ListBox>(IDC_CALL_LIST))
        list->SetTabStops(std::vector<int>(std::begin(kTabStops), std::end(kTabStops)));
    if (auto* order = Item<ui::ComboBox>(IDC_ORDER_BY)) {
        order->ResetContent();
        order->InsertString(kByName, "Name");
        order->InsertString(kByDate, "Date");
        order->InsertString(kByPhone, "Phone");
        order->SetCurSel(kByDate);
    }
    RefreshCallList();
}

bool CCallLogDlg::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
    const unsigned id = win::LOWORD(wParam);
    const unsigned code = win::HIWORD(wParam);
    if (id == IDC_REFRESH && code == ui::BN_CLICKED) {
        RefreshCallList();
        return true;
    }
    if (id == IDC_QUERY && code == ui::BN_CLICKED) {
        RunQuery();
        return true;
    }
    if (id == IDC_ORDER_BY && code == ui::CBN_SELCHANGE) {
        ChangeOrder();
        return true;
    }
    if (id == IDC_CALL_LIST && code == ui::LBN_DBLCLK) {
        RedialLine();
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

// Counts the user's calls and shows as many lines; the lines are read as
// the list shows them, a page of rows at a time, from the same statement
// in the same order (the page's rows given by "limit" and "offset"), so
// the window costs the same at any size of the log. The first page is read
// here, so that the window shows its lines at once.
void CCallLogDlg::RefreshCallList() {
    auto* list = Item<ui::ListBox>(IDC_CALL_LIST);
    if (list == nullptr) return;
    list->SetLineSource(this);
    count_ = 0;
    readFailed_ = false;
    for (Page& page : pages_) page = Page{};
    list->SetCount(0);
    if (!cursor_.IsConnected()) return;
    ui::WaitCursor wait;

    const DbHandle h = cursor_.Handle();
    // An area the library did not fill stays cleared: no special kind.
    char kind[32] = {};
    static_cast<void>(DbGetParameter(h, kParamServerKind, kind, sizeof kind));
    floatLength_ = static_cast<unsigned char>(kind[0]) == kServerKindSpecial;
    statement_ = "select name, phnum, calldate, calltime, calllen from calllog " + whereClause_ + " " + orderClause_;

    const std::string count = "select count(*) from calllog " + whereClause_;
    SqlRow counted({SqlColumn::Integer()});
    if (cursor_.Read(count.c_str(), counted) != kDbOk || counted.Fetch() != kDbOk) return;
    const std::int32_t rows = counted.Integer(1);
    if (rows <= 0) return;
    count_ = rows;
    if (PageOf(0) == nullptr) count_ = 0;  // the statement failed (and said so): the list stays empty
    list->SetCount(count_);
}

const CCallLogDlg::Page* CCallLogDlg::PageAtHand(int row) const {
    for (const Page& page : pages_)
        if (page.first >= 0 && row >= page.first && row < page.first + kPageRows) return &page;
    return nullptr;
}

const CCallLogDlg::Page* CCallLogDlg::PageOf(int row) {
    if (row < 0 || row >= count_) return nullptr;
    const int first = row / kPageRows * kPageRows;
    Page* page = nullptr;
    for (Page& p : pages_)
        if (p.first == first) page = &p;
    if (page == nullptr) {
        if (readFailed_) return nullptr;
        page = &pages_[0];
        for (Page& p : pages_)
            if (p.used < page->used) page = &p;
        if (!ReadPage(first, page)) return nullptr;
    }
    page->used = ++uses_;
    return page;
}

// The reading usage for one page: the list statement and its page.
bool CCallLogDlg::ReadPage(int first, Page* page) {
    *page = Page{};
    const std::string statement =
        statement_ + " limit " + std::to_string(kPageRows) + " offset " + std::to_string(first);
    enum { kName = 1, kPhnum, kDate, kTime, kLength };
    SqlRow row({SqlColumn::Text(kTextLimit), SqlColumn::Text(kTextLimit), SqlColumn::DateTime(), SqlColumn::DateTime(),
                floatLength_ ? SqlColumn::Float() : SqlColumn::Integer()});
    if (cursor_.Read(statement.c_str(), row) != kDbOk) {
        readFailed_ = true;
        return false;
    }

    page->first = first;
    page->lines.reserve(kPageRows);
    page->calls.reserve(kPageRows);
    while (row.Fetch() == kDbOk) {
        const std::string day = row.Date(kDate, "mm/dd/yy");
        const std::string clock = row.Date(kTime, "hh:mi");
        std::string name = row.Text(kName);
        Call call{name.empty() ? std::string(kNoName) : std::move(name), row.Text(kPhnum)};
        // "%-16.16s\t%-16.16s\t%s %s\t%s" of name, number, date, time and
        // duration, written directly.
        char line[kLineSize];
        char* p = PutColumn(line, call.name);
        *p++ = '\t';
        p = PutColumn(p, call.number);
        *p++ = '\t';
        p = PutText(p, day.c_str());
        *p++ = ' ';
        p = PutText(p, clock.c_str());
        *p++ = '\t';
        // A floating-point length is truncated toward zero.
        p = PutDuration(p,
                        floatLength_ ? static_cast<int>(row.Float(kLength)) : static_cast<int>(row.Integer(kLength)));
        page->lines.emplace_back(line, static_cast<std::size_t>(p - line));
        page->calls.push_back(std::move(call));
    }
    return true;
}

// A row the statement no longer gives (calls are never deleted, so only
// the count could have been wrong) is an empty line.
std::string CCallLogDlg::Line(int row) {
    const Page* page = PageOf(row);
    const std::size_t at = page ? static_cast<std::size_t>(row - page->first) : 0;
    return page && at < page->lines.size() ? page->lines[at] : std::string();
}

bool CCallLogDlg::LineAtHand(int row, std::string* line) {
    const Page* page = PageAtHand(row);
    if (page == nullptr) return readFailed_;  // after a failure the line stays empty
    const std::size_t at = static_cast<std::size_t>(row - page->first);
    *line = at < page->lines.size() ? page->lines[at] : std::string();
    return true;
}

CCallLogDlg::Call CCallLogDlg::CallAt(int row) {
    const Page* page = PageOf(row);
    const std::size_t at = page ? static_cast<std::size_t>(row - page->first) : 0;
    return page && at < page->calls.size() ? page->calls[at] : Call{};
}

void CCallLogDlg::ChangeOrder() {
    UpdateData(true);
    auto* order = Item<ui::ComboBox>(IDC_ORDER_BY);
    switch (order ? order->GetCurSel() : -1) {
    case kByName: orderClause_ = kOrderByName; break;
    case kByDate: orderClause_ = kOrderByDate; break;
    case kByPhone: orderClause_ = kOrderByPhone; break;
    default: break;  // no selection: the order stays
    }
    RefreshCallList();
}

void CCallLogDlg::RunQuery() {
    CQueryDlg query(this);
    if (query.DoModal() != win::IDOK) return;
    whereClause_ = UserClause();
    if (!query.name.empty()) whereClause_ += " and name like '" + LikeText(query.name) + "%'" + kLikeEscape;
    if (!query.phone.empty()) whereClause_ += " and phnum like '" + LikeText(query.phone) + "%'" + kLikeEscape;
    if (!query.dateFrom.empty()) whereClause_ += " and calldate >= '" + SqlEscapeText(query.dateFrom) + "'";
    if (!query.dateTo.empty()) whereClause_ += "  and calldate <= '" + SqlEscapeText(query.dateTo) + "'";
    RefreshCallList();
}

// A number logged with an extension ("5550100x12") goes as the number and
// the extension, so that the extension is dialed after the pauses. A call
// logged without a number (a caller who gave none) gives no request.
std::string CCallLogDlg::RedialRequest(const Call& call) {
    const std::size_t x = call.number.find(kExtensionMark);
    const std::string number = call.number.substr(0, x);
    const std::string extension = x == std::string::npos ? std::string() : call.number.substr(x + 1);
    if (number.find_first_not_of(' ') == std::string::npos) return {};
    return "~~~" + WithoutTildes(number) + "~" + WithoutTildes(extension) + "~~" + WithoutTildes(call.name) + "~~";
}

// The list line shows the name and number cut to 16 characters; the request
// carries them as stored.
void CCallLogDlg::RedialLine() {
    UpdateData(true);
    auto* list = Item<ui::ListBox>(IDC_CALL_LIST);
    const int selected = list ? list->GetCurSel() : -1;
    if (selected < 0 || selected >= count_) return;
    const std::string request = RedialRequest(CallAt(selected));
    if (request.empty()) return;
    const win::ATOM atom = win::GlobalAddAtom(request.c_str());
    if (atom == 0) return;
    ui::Wnd* frame = ParentWnd();
    win::SendMessage(frame ? frame->Handle() : 0, UWM_DIAL_REQUEST, atom, 0);
    win::GlobalDeleteAtom(atom);
}
