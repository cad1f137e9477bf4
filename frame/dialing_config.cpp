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
#include "telephony/basic_tapi.h"

namespace {

template <std::size_t N>
std::string Column(const char (&buffer)[N]) {
    return std::string(buffer, strnlen(buffer, N - 1));
}

}  // namespace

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
        char accessCode[255] = {}, cardNumber[255] = {};
        char intlPrefix[16] = {}, ldPrefix[16] = {};
        std::int32_t dialSeq = 0, cardUse = 0, digitsOffset = 0, fromLeft = 0;
        char cLead[16] = {}, cTrail[16] = {}, aLead[16] = {}, aTrail[16] = {}, punc[16] = {};
        char eLead[16] = {}, dLead[16] = {};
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
        auto text = [&](char* buffer, int size) {
            check(DbBindColumn(h, column, kBindText, buffer, size, 0, nullptr, nullptr));
        };
        auto integer = [&](std::int32_t* value) {
            check(DbBindColumn(h, column, kBindInteger, value, 0, 0, nullptr, nullptr));
        };
        text(accessCode, sizeof accessCode);
        text(cardNumber, sizeof cardNumber);
        text(intlPrefix, sizeof intlPrefix);
        text(ldPrefix, sizeof ldPrefix);
        integer(&dialSeq);
        integer(&cardUse);
        text(cLead, sizeof cLead);
        text(cTrail, sizeof cTrail);
        text(aLead, sizeof aLead);
        text(aTrail, sizeof aTrail);
        text(punc, sizeof punc);
        integer(&digitsOffset);
        integer(&fromLeft);
        text(eLead, sizeof eLead);
        text(dLead, sizeof dLead);
        if (bound && DbFetch(h) == kDbOk) {
            std::string access = Column(accessCode), card = Column(cardNumber);
            tapi->SetCallingCard(access, card, Column(intlPrefix), Column(ldPrefix), dialSeq, cardUse);
            win::SecureZeroText(access);
            win::SecureZeroText(card);
            countrylead = Column(cLead);
            countrytrail = Column(cTrail);
            arealead = Column(aLead);
            areatrail = Column(aTrail);
            basepunc = Column(punc);
            basedigitsoffset = digitsOffset;
            offsetfromleft = fromLeft;
            extlead = Column(eLead);
            desclead = Column(dLead);
        }
        win::SecureZeroMemory(accessCode, sizeof accessCode);
        win::SecureZeroMemory(cardNumber, sizeof cardNumber);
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
