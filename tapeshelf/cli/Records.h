// The lines of verify, check and copies in the three formats: a line for reading, a JSON
// object per line, or a CSV record of fixed columns taken from the same object.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tapeshelf/engine/Output.h"

namespace tapeshelf::cli {

using Json = nlohmann::ordered_json;

class RecordWriter {
 public:
  RecordWriter(OutputFormat format, std::vector<std::string> columns)
      : format_(format), columns_(std::move(columns)) {}
  OutputFormat Format() const { return format_; }
  // The CSV header; nothing for the other formats.
  std::string Header() const;
  // The record: `text` for reading (a line end is added), else `object` (CSV: its values of
  // the columns, empty for those it has not; arrays joined by ";").
  void Append(std::string& out, const std::string& text, const Json& object) const;

 private:
  OutputFormat format_;
  std::vector<std::string> columns_;
};

}  // namespace tapeshelf::cli
