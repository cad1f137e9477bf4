// SPDX-License-Identifier: GPL-3.0-or-later
// The user's calling card and number-format pieces, from their dfltphone row.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "database/sql_row.h"
#include "database/sql_text.h"
#include "frame/main_frame.h"
#include "platform/win/win.h"
#include "platform/win/win_memory.h"
#include "platform/win/win_text.h"
#include "telephony/basic_tapi.h"
#include "telephony/dial_sequence.h"

namespace {

// The dfltphone columns' lengths, in characters: the card's access and
// card numbers, and its prefixes and the number-format pieces.
constexpr std::size_t kCardNumberLimit = 254;
constexpr std::size_t kPieceLimit = 15;

}  // namespace

// The format in force whenever no row is taken: no cursor, a failed statement, bind or fetch, or a
// cancelled log-in at start-up.
void CMainFrame::DefaultNumberFormat() {
    countrylead = "+";
    countrytrail = " ";
    arealead = "(";
    areatrail = ") ";
    basepunc = "-";
    basedigitsoffset = 3;
    offsetfromleft = 1;
    extlead = "x";
    desclead = "/";
}

int CMainFrame::LoadDialingConfig() {
    tapi->SetCallingCard("", "", "", "", dialseq::kDefault, 0);
    DefaultNumberFormat();
    if (!cursor) return 0;

    char statement[CSqlCursor::kStatementSize];
    const int n = std::snprintf(statement, sizeof statement,
                                "select ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse, "
                                "countrylead, countrytrail, arealead, areatrail, basepunc, basedigitsoffset, "
                                "offsetfromleft, extlead, desclead from dfltphone where staff_rep = %s",
                                SqlQuoteText(CSqlCursor::GetLoginUser()).c_str());
    // The select list's columns, in order.
    enum {
        kAccessCode = 1,
        kCardNumber,
        kIntlPrefix,
        kLdPrefix,
        kDialSeq,
        kCardUse,
        kCountryLead,
        kCountryTrail,
        kAreaLead,
        kAreaTrail,
        kBasePunc,
        kDigitsOffset,
        kFromLeft,
        kExtLead,
        kDescLead
    };
    const SqlColumn card = SqlColumn::Text(kCardNumberLimit), piece = SqlColumn::Text(kPieceLimit),
                    integer = SqlColumn::Integer();
    // The row wipes its buffers, the calling card's with them, when it goes.
    SqlRow row({card, card, piece, piece, integer, integer, piece, piece, piece, piece, piece, integer, integer, piece,
                piece});
    // The reading usage; a lock answered No at the commit still leaves the
    // row that was read. A column that could not be bound would be fetched
    // as zeros: then nothing of the row is taken.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof statement && cursor->Read(statement, row) == kDbOk) {
        if (row.FailedColumn() != 0) {
            win::TraceF("Dialing configuration not read: column %i not bound (%i).\n", row.FailedColumn(),
                        row.BindStatus());
        } else if (row.Fetch() == kDbOk) {
            std::string access = row.Text(kAccessCode), number = row.Text(kCardNumber);
            tapi->SetCallingCard(access, number, row.Text(kIntlPrefix), row.Text(kLdPrefix), row.Integer(kDialSeq),
                                 row.Integer(kCardUse));
            win::SecureZeroText(access);
            win::SecureZeroText(number);
            countrylead = row.Text(kCountryLead);
            countrytrail = row.Text(kCountryTrail);
            arealead = row.Text(kAreaLead);
            areatrail = row.Text(kAreaTrail);
            basepunc = row.Text(kBasePunc);
            basedigitsoffset = row.Integer(kDigitsOffset);
            offsetfromleft = row.Integer(kFromLeft);
            extlead = row.Text(kExtLead);
            desclead = row.Text(kDescLead);
        }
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
