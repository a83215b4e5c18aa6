/*
 * Commands run inside the test process against a console that gathers both output streams in
 * strings, so a test sees the exit code and the texts together. RunTapeshelf parses and runs; the
 * three readers then turn captured text back into values. They report malformed text through
 * ADD_FAILURE, which marks the test as failed without leaving the function, so they still return
 * what they could read.
 */
#include "tests/tapeshelf/support/CommandRun.h"

#include <gtest/gtest.h>

#include "tapeshelf/cli/Commands.h"

namespace fixture {

namespace {

class CapturingConsole : public tapeshelf::cli::Console {
 public:
  void Out(const std::string& text) override { out += text; }
  void Err(const std::string& text) override { err += text; }
  // Commands run here are always told that the output works.
  bool Good() const override { return true; }
  std::string out, err;
};

}  // namespace

CommandResult RunTapeshelf(const std::vector<std::string>& arguments) {
  CapturingConsole console;
  // A UsageError from parsing or from running ends up in the same handler, which keeps what was
  // written before it. Other exceptions go on to the test.
  try {
    const tapeshelf::cli::CommandLine line = tapeshelf::cli::ParseCommandLine(arguments);
    const int code = tapeshelf::cli::RunCommand(line, console);
    return {code, console.out, console.err};
  } catch (const tapeshelf::cli::UsageError& e) {
    return {2, console.out, console.err + "usage: " + e.what() + "\n"};
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // An empty text has no lines, while two line ends in a row give an empty line between them.
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the text does not end with a line end: " << text.substr(at);
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<nlohmann::ordered_json> JsonLines(const std::string& text) {
  std::vector<nlohmann::ordered_json> values;
  for (const std::string& line : Lines(text)) {
    try {
      values.push_back(nlohmann::ordered_json::parse(line));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
    }
  }
  return values;
}

std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  std::size_t at = 0;
  // Each pass reads one field and what ends it. A line holding only CR LF gives a record with one
  // empty field.
  while (at < text.size()) {
    if (text[at] == '"') {
      ++at;
      for (;;) {
        if (at >= text.size()) {
          ADD_FAILURE() << "a quoted field does not end";
          return records;
        }
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
        if (text[at] == '"') ADD_FAILURE() << "a double quote inside an unquoted field";
        field += text[at++];
      }
    }
    if (at < text.size() && text[at] == ',') {
      record.push_back(std::move(field));
      // A moved-from string has an unspecified value, so it is cleared before the next field is
      // gathered.
      field.clear();
      ++at;
    } else if (text.compare(at, 2, "\r\n") == 0) {
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
      at += 2;
    } else {
      ADD_FAILURE() << "a record does not end with CR LF at byte " << at;
      return records;
    }
  }
  // Only a text that ends right behind a comma gets here with a record still open.
  if (!record.empty() || !field.empty()) ADD_FAILURE() << "the last record has no CR LF";
  return records;
}

}  // namespace fixture
