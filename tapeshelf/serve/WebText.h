// Text for the web: HTML escaping, percent-encoding of addresses and their strict decoding.
// Every text that reaches a page passes through EscapeHtml; every name that reaches an
// address passes through EncodeComponent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tapeshelf::serve {

// & < > " ' as character references. Control characters (C0 and DEL), which a name or a
// description may hold but a page may not, become their visible symbols of the Control
// Pictures block (0x01 -> U+2401); a byte that is not part of well-formed UTF-8 becomes U+FFFD.
std::string EscapeHtml(std::string_view text);

// The text with every byte that is not part of well-formed UTF-8 as U+FFFD.
std::string ValidUtf8(std::string_view text);

// Every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX.
std::string EncodeComponent(std::string_view text);
// The same, but "/" and ":" stay: a path inside a tape as part of an address.
std::string EncodePath(std::string_view path);

// Percent-decoding of one part of an address; "+" is a space when `plusIsSpace` (query
// values). Nothing when a "%" is not followed by two hexadecimal digits, when the result is
// not valid UTF-8 or when it holds a NUL.
std::optional<std::string> DecodeComponent(std::string_view text, bool plusIsSpace);

// Digits grouped in threes with a thin space: 1234567 -> "1 234 567" (U+202F between groups).
std::string GroupDigits(std::uint64_t value);
// A byte count for people: "912 B", "1.4 KiB", "23.0 MiB", "1.2 GiB".
std::string HumanBytes(std::uint64_t bytes);

}  // namespace tapeshelf::serve
