#pragma once
// Accounts as CSV (RFC 4180: comma separated, fields with a comma, quote or
// line break in double quotes, a quote inside doubled), UTF-8, with the
// header row site,user,password,question,answer,enabled.

#include <string>
#include <string_view>
#include <vector>

namespace qingli::cli {

inline const std::vector<std::string> kAccountCsvColumns = {"site", "user", "password", "question", "answer", "enabled"};

struct CsvRecord {
    std::vector<std::string> fields;
    std::string error;  // not empty when the record is malformed
};

// Splits the whole text into records. A malformed record (text after a
// closing quote, a quote that is never closed) carries an error and the
// parse goes on with the next line. A trailing line end gives no record;
// a leading UTF-8 byte-order mark is skipped.
std::vector<CsvRecord> ParseCsv(std::string_view text);

// One record with its line end ("\r\n").
std::string FormatCsvRecord(const std::vector<std::string>& fields);

}  // namespace qingli::cli
