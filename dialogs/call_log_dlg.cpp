#include "dialogs/call_log_dlg.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "database/sql_library.h"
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

// Result buffers of the list statement: the texts hold at most 63
// characters (of up to four bytes each), the dates and times are the
// library's date/time values.
constexpr std::size_t kTextLimit = 63;
constexpr int kTextBufferSize = static_cast<int>(win::BufferSizeFor(kTextLimit));
constexpr int kFormattedDateSize = 16;
// The name and number columns of a line: 16 characters, cut or padded.
constexpr int kColumnWidth = 16;
// Room for the duration "%i:%02i" of any 32-bit number of seconds.
constexpr int kDurationSize = 32;
// A line: two columns (each at most the whole text of its buffer and the
// padding), a date and a time, the duration and the separators between them.
constexpr int kLineSize = 2 * (kTextBufferSize + kColumnWidth) + 2 * kFormattedDateSize + kDurationSize;

// The filter texts of a LIKE pattern: quotes doubled by the literal rule and
// every "%" doubled (which still matches as the wildcard).
std::string LikeText(const std::string& typed) {
    std::string out;
    for (char c : SqlEscapeText(typed)) {
        out += c;
        if (c == '%') out += '%';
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

}  // namespace

void CQueryDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_QUERY_DATE_TO, dateTo);
    dx.Text(IDC_QUERY_PHONE, phone);
    dx.Text(IDC_QUERY_NAME, name);
    dx.Text(IDC_QUERY_DATE_FROM, dateFrom);
}

CCallLogDlg::CCallLogDlg(ui::Wnd* parent) : CModelessDlg(IDD_CALL_LOG, parent) { Create(parent); }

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

// Reads the user's calls by the reading usage and fills the list with one
// line per row, in the order the rows arrive. The lines are added in one go
// at the end: a list of many thousand calls fills at once.
void CCallLogDlg::RefreshCallList() {
    auto* list = Item<ui::ListBox>(IDC_CALL_LIST);
    if (list == nullptr) return;
    list->ResetContent();
    calls_.clear();
    if (!cursor_.IsConnected()) return;
    ui::WaitCursor wait;

    const DbHandle h = cursor_.Handle();
    char kind[32] = {};
    DbGetParameter(h, kParamServerKind, kind, sizeof kind);
    const bool floatLength = static_cast<unsigned char>(kind[0]) == kServerKindSpecial;

    const std::string statement =
        "select name, phnum, calldate, calltime, calllen from calllog " + whereClause_ + " " + orderClause_;
    cursor_.ExecuteStatement(statement.c_str());
    cursor_.CommitWithRetry();

    char name[kTextBufferSize] = {};
    char phnum[kTextBufferSize] = {};
    unsigned char date[kDateTimeSize] = {};
    unsigned char time[kDateTimeSize] = {};
    std::int16_t dateLength = 0, timeLength = 0;
    std::int32_t seconds = 0;
    float fseconds = 0;
    DbBindColumn(h, 1, kBindText, name, sizeof name, 0, nullptr, nullptr);
    DbBindColumn(h, 2, kBindText, phnum, sizeof phnum, 0, nullptr, nullptr);
    DbBindColumn(h, 3, kBindDateTime, date, sizeof date, 0, &dateLength, nullptr);
    DbBindColumn(h, 4, kBindDateTime, time, sizeof time, 0, &timeLength, nullptr);
    if (floatLength)
        DbBindColumn(h, 5, kBindFloat, &fseconds, 0, 0, nullptr, nullptr);
    else
        DbBindColumn(h, 5, kBindInteger, &seconds, 0, 0, nullptr, nullptr);

    std::vector<std::string> lines;
    while (DbFetch(h) == 0) {
        char day[kFormattedDateSize] = {};
        char clock[kFormattedDateSize] = {};
        DbFormatDate(day, sizeof day, date, dateLength, "mm/dd/yy", 0);
        DbFormatDate(clock, sizeof clock, time, timeLength, "hh:mi", 0);
        Call call{name[0] == '\0' ? std::string(kNoName) : win::BufferText(name, sizeof name, kTextLimit),
                  win::BufferText(phnum, sizeof phnum, kTextLimit)};
        // "%-16.16s\t%-16.16s\t%s %s\t%s" of name, number, date, time and
        // duration, written directly: a long list is made of these.
        char line[kLineSize];
        char* p = PutColumn(line, call.name);
        *p++ = '\t';
        p = PutColumn(p, call.number);
        *p++ = '\t';
        p = PutText(p, day);
        *p++ = ' ';
        p = PutText(p, clock);
        *p++ = '\t';
        // A floating-point length is truncated toward zero.
        p = PutDuration(p, floatLength ? static_cast<int>(fseconds) : static_cast<int>(seconds));
        lines.emplace_back(line, static_cast<std::size_t>(p - line));
        calls_.push_back(std::move(call));
        std::memset(name, 0, sizeof name);
        std::memset(phnum, 0, sizeof phnum);
        std::memset(date, 0, sizeof date);
        std::memset(time, 0, sizeof time);
        seconds = 0;
        fseconds = 0;
    }
    list->AddStrings(lines);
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
    if (!query.name.empty()) whereClause_ += " and name like '" + LikeText(query.name) + "%'";
    if (!query.phone.empty()) whereClause_ += " and phnum like '" + LikeText(query.phone) + "%'";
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
    if (selected < 0 || static_cast<std::size_t>(selected) >= calls_.size()) return;
    const std::string request = RedialRequest(calls_[static_cast<std::size_t>(selected)]);
    if (request.empty()) return;
    const win::ATOM atom = win::GlobalAddAtom(request.c_str());
    if (atom == 0) return;
    ui::Wnd* frame = ParentWnd();
    win::SendMessage(frame ? frame->Handle() : 0, UWM_DIAL_REQUEST, atom, 0);
    win::GlobalDeleteAtom(atom);
}
