// Fills the formats of the language file ("%s", "%d", "%.Nd", "%%") from a list of arguments.
// The format is only ever a message text or a constant of the plugin; names, paths and other
// texts from outside are arguments and are copied as they stand, never read as a format.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kasset {

class FormatArg {
 public:
  FormatArg(std::string text) : text_(std::move(text)) {}
  FormatArg(std::string_view text) : text_(text) {}
  FormatArg(const char* text) : text_(text ? text : "") {}
  FormatArg(char character) : text_(1, character) {}
  template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
  FormatArg(Number number) : isNumber_(true), number_(static_cast<std::int64_t>(number)) {}

  bool IsNumber() const { return isNumber_; }
  std::int64_t Number() const { return number_; }
  const std::string& Text() const { return text_; }

 private:
  bool isNumber_ = false;
  std::int64_t number_ = 0;
  std::string text_;
};

// Replaces the placeholders of the format by the arguments, in order:
//   %s    the argument's text (a number in decimal);
//   %d    the argument's number in decimal (a text argument as it stands);
//   %.Nd  the number with at least N digits, zero-padded after any minus sign;
//   %%    one "%" (takes no argument).
// A placeholder without an argument gives the empty text; surplus arguments are ignored.
// Any other "%" sequence is copied unchanged.
std::string FormatText(std::string_view format, const std::vector<FormatArg>& args);

// FormatText over the text of a message of the language file.
std::string FormatMsg(int messageNumber, const std::vector<FormatArg>& args);

}  // namespace kasset
