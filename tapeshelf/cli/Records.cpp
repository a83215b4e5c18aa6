/*
 * Turns one result into one line of output in the chosen format, appended to the caller's buffer;
 * in CSV the header and the records follow the same column list, so that values stay under their
 * headings.
 */
#include "tapeshelf/cli/Records.h"

namespace tapeshelf::cli {

namespace {

// A string comes out without JSON quotes, and an array by recursion on its items: ["a", 2] gives
// a;2.
std::string CsvText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_array()) {
    std::string joined;
    for (const Json& item : value) {
      if (!joined.empty()) joined += ';';
      joined += CsvText(item);
    }
    return joined;
  }
  return value.dump();
}

void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) out += ',';
    AppendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

}  // namespace

std::string RecordWriter::Header() const {
  std::string out;
  if (format_ == OutputFormat::Csv) AppendCsvRecord(out, columns_);
  return out;
}

void RecordWriter::Append(std::string& out, const std::string& text, const Json& object) const {
  switch (format_) {
    case OutputFormat::Text:
      out += text;
      out += '\n';
      return;
    case OutputFormat::Json:
      // Names on disk may be any bytes: what is no UTF-8 is shown with U+FFFD.
      out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
      out += '\n';
      return;
    case OutputFormat::Csv: {
      std::vector<std::string> fields;
      // Each key is tested first, as operator[] on a const Json requires the key to exist; an
      // absent one still takes its empty field, which keeps later fields in place.
      for (const std::string& column : columns_)
        fields.push_back(object.contains(column) ? CsvText(object[column]) : std::string());
      AppendCsvRecord(out, fields);
      return;
    }
  }
}

}  // namespace tapeshelf::cli
