// SPDX-License-Identifier: GPL-3.0-or-later
// The user's calling card and number-format pieces, from their dfltphone row.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "database/sql_text.h"
#include "frame/main_frame.h"
#include "platform/win/win.h"
#include "platform/win/win_memory.h"
#include "platform/win/win_text.h"
#include "telephony/basic_tapi.h"

namespace {

// The dfltphone columns' lengths, in characters: the card's access and
// card numbers, and its prefixes and the number-format pieces.
constexpr std::size_t kCardNumberLimit = 254;
constexpr std::size_t kPieceLimit = 15;

// A text column read into a buffer of that many characters.
template <std::size_t Limit>
struct TextColumn {
    char buffer[win::BufferSizeFor(Limit)] = {};
    std::string Text() const { return win::BufferText(buffer, sizeof buffer, Limit); }
};

}  // namespace

void CMainFrame::DefaultNumberFormat() {
    numberFormat = records::NumberFormat{"+", " ", "(", ") ", "-", 3, 1, "x", "/"};
}

int CMainFrame::LoadDialingConfig() {
    tapi->SetCallingCard("", "", "", "", 11, 0);
    DefaultNumberFormat();
    if (!cursor) return 0;

    char statement[CSqlCursor::kStatementSize];
    const int n = std::snprintf(statement, sizeof statement,
                                "select ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse, "
                                "countrylead, countrytrail, arealead, areatrail, basepunc, basedigitsoffset, "
                                "offsetfromleft, extlead, desclead from dfltphone where staff_rep = %s",
                                SqlQuoteText(CSqlCursor::GetLoginUser()).c_str());
    // The reading usage: after the statement, bind and fetch whatever the
    // commit gave (a lock answered No still leaves the row that was read).
    if (n > 0 && static_cast<std::size_t>(n) < sizeof statement && cursor->ExecuteStatement(statement) == kDbOk) {
        cursor->CommitWithRetry();
        TextColumn<kCardNumberLimit> accessCode, cardNumber;
        TextColumn<kPieceLimit> intlPrefix, ldPrefix;
        std::int32_t dialSeq = 0, cardUse = 0, digitsOffset = 0, fromLeft = 0;
        TextColumn<kPieceLimit> cLead, cTrail, aLead, aTrail, punc, eLead, dLead;
        const DbHandle h = cursor->Handle();
        int column = 1;
        // A column that could not be bound would be fetched as zeros: then
        // nothing of the row is taken.
        bool bound = true;
        auto check = [&](DbStatus status) {
            if (status != kDbOk && bound) {
                win::TraceF("Dialing configuration not read: column %i not bound (%i).\n", column, status);
                bound = false;
            }
            ++column;
        };
        auto text = [&](auto& c) {
            check(DbBindColumn(h, column, kBindText, c.buffer, static_cast<int>(sizeof c.buffer), 0, nullptr, nullptr));
        };
        auto integer = [&](std::int32_t* value) {
            check(DbBindColumn(h, column, kBindInteger, value, 0, 0, nullptr, nullptr));
        };
        text(accessCode);
        text(cardNumber);
        text(intlPrefix);
        text(ldPrefix);
        integer(&dialSeq);
        integer(&cardUse);
        text(cLead);
        text(cTrail);
        text(aLead);
        text(aTrail);
        text(punc);
        integer(&digitsOffset);
        integer(&fromLeft);
        text(eLead);
        text(dLead);
        if (bound && DbFetch(h) == kDbOk) {
            std::string access = accessCode.Text(), card = cardNumber.Text();
            tapi->SetCallingCard(access, card, intlPrefix.Text(), ldPrefix.Text(), dialSeq, cardUse);
            win::SecureZeroText(access);
            win::SecureZeroText(card);
            numberFormat = records::NumberFormat{cLead.Text(), cTrail.Text(), aLead.Text(), aTrail.Text(), punc.Text(),
                                                 digitsOffset, fromLeft,      eLead.Text(), dLead.Text()};
        }
        win::SecureZeroMemory(accessCode.buffer, sizeof accessCode.buffer);
        win::SecureZeroMemory(cardNumber.buffer, sizeof cardNumber.buffer);
    }
    LoadProfileSettings();
    return 1;
}

void CMainFrame::ResetDialingConfig() {
    userName.clear();
    tapi->cardAccessCode.clear();
    win::SecureZeroText(tapi->cardNumber);
    tapi->cardNumber.clear();
    tapi->cardIntlPrefix.clear();
    tapi->cardLdPrefix.clear();
    DefaultNumberFormat();
}
