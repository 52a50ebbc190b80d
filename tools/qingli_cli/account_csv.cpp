#include "account_csv.h"

namespace qingli::cli {

std::vector<CsvRecord> ParseCsv(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<CsvRecord> records;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto atLineEnd = [&](std::size_t at) { return at >= n || text[at] == '\n' || text[at] == '\r'; };
    auto skipLineEnd = [&]() {
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
    };

    while (i < n) {
        CsvRecord record;
        for (;;) {
            std::string field;
            if (i < n && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field.push_back('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    field.push_back(text[i++]);
                }
                if (!closed) {
                    record.error = "a quoted field is never closed";
                } else if (!(atLineEnd(i) || text[i] == ',')) {
                    record.error = "text after a closing quote";
                    while (!atLineEnd(i)) ++i;
                }
            } else {
                while (!atLineEnd(i) && text[i] != ',') {
                    if (text[i] == '"' && record.error.empty()) record.error = "a quote inside an unquoted field";
                    field.push_back(text[i++]);
                }
            }
            record.fields.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            skipLineEnd();
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::string FormatCsvRecord(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) line.push_back(',');
        const std::string& field = fields[k];
        const bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
                           (!field.empty() && (field.front() == ' ' || field.back() == ' '));
        if (!quote) {
            line += field;
            continue;
        }
        line.push_back('"');
        for (char c : field) {
            if (c == '"') line.push_back('"');
            line.push_back(c);
        }
        line.push_back('"');
    }
    line += "\r\n";
    return line;
}

}  // namespace qingli::cli
