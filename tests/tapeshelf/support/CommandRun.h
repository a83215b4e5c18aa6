// Runs tapeshelf's commands inside the test process, and reads their output back.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fixture {

struct CommandResult {
  int ExitCode;
  std::string Out;
  std::string Err;
};

// The command line as the program gets it (without the program's name); a usage error gives
// exit code 2 and its message on Err.
CommandResult RunTapeshelf(const std::vector<std::string>& arguments);

// The lines of a text, without their line ends ("\n").
std::vector<std::string> Lines(const std::string& text);
// JSON Lines: one value per line; fails the test on a line that is no JSON.
std::vector<nlohmann::ordered_json> JsonLines(const std::string& text);
// RFC 4180: records ended by CR LF, fields quoted with doubled quotes inside. Fails the test
// on a malformed text.
std::vector<std::vector<std::string>> CsvRecords(const std::string& text);

}  // namespace fixture
