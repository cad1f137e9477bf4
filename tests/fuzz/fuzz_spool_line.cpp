// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of the call-log spool: any line is read or refused without harm,
// and a row written to a line reads back as the same row.
#include <fuzzer/FuzzedDataProvider.h>

#include <limits>

#include "records/records.h"
#include "records/spool_testing.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool Same(const records::CallLogRow& a, const records::CallLogRow& b) {
    return a.database == b.database && a.staffRep == b.staffRep && a.name == b.name && a.phnum == b.phnum &&
           a.calldate == b.calldate && a.calltime == b.calltime && a.entityType == b.entityType &&
           a.entityId == b.entityId && a.origin == b.origin && a.calllen == b.calllen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input as a line the spool file might hold.
    std::string id;
    records::CallLogRow read;
    const std::string line(qdfuzz::Text(data, size));
    if (records::ParseSpoolLine(line, &id, &read)) {
        // What was read is written back as a line that reads the same.
        std::string again = records::SpoolLine(id, read);
        QD_FUZZ_CHECK(!again.empty() && again.back() == '\n');
        again.pop_back();
        std::string id2;
        records::CallLogRow read2;
        QD_FUZZ_CHECK(records::ParseSpoolLine(again, &id2, &read2) && id2 == id && Same(read, read2));
    }

    // The input as a row: every text of it survives the line.
    FuzzedDataProvider in(data, size);
    records::CallLogRow row;
    for (std::string* text :
         {&row.database, &row.staffRep, &row.name, &row.phnum, &row.calldate, &row.calltime, &row.entityType})
        *text = in.ConsumeRandomLengthString(64);
    // The numbers a row of the dialer can hold: an id read as a whole
    // number (never below -INT64_MAX), a length that is never negative.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    row.entityId = in.ConsumeIntegralInRange<std::int64_t>(-kMax, kMax);
    row.origin = in.ConsumeIntegral<int>();
    row.calllen = in.ConsumeIntegralInRange<std::int64_t>(0, kMax);
    const std::string written = records::SpoolLine("1-2-3", row);
    QD_FUZZ_CHECK(written.find('\n') == written.size() - 1);
    records::CallLogRow back;
    QD_FUZZ_CHECK(records::ParseSpoolLine(written.substr(0, written.size() - 1), &id, &back));
    QD_FUZZ_CHECK(id == "1-2-3" && Same(row, back));
    return 0;
}
