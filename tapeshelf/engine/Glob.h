// Shell patterns for names and paths: "*" any run of characters ("/" included), "?" one
// character, "[...]" one character of a set ("[a-z]" ranges, "[!...]" or "[^...]" the
// complement, "]" first stands for itself), "\" takes the next character as it is. Latin and
// Cyrillic letters match without regard to case, also inside sets and ranges.
//
// A pattern is compiled once from UTF-8. It matches UTF-8 texts, and, compiled further for a
// single-byte code page, the texts of a catalogue as stored, byte by byte, with the result
// the UTF-8 text of those bytes would give.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tapeshelf/engine/CodePages.h"

namespace tapeshelf {

// 256 bits: a set of bytes.
struct ByteSet {
  std::array<std::uint64_t, 4> Bits{};
  bool Has(unsigned char b) const { return (Bits[b >> 6] >> (b & 63) & 1) != 0; }
  void Add(unsigned char b) { Bits[b >> 6] |= std::uint64_t{1} << (b & 63); }
};

class ByteGlob;

class Glob {
 public:
  // The compiled pattern, or throws std::invalid_argument with a message for a pattern that is
  // no valid UTF-8, has a "[" without its "]", an empty set, a range running backwards, or
  // ends in a lone "\".
  explicit Glob(std::string_view pattern);

  bool Matches(std::string_view utf8) const;
  // The pattern for texts stored in that code page.
  ByteGlob ForCodePage(const CodePageTable& table) const;
  // True when the pattern is "*" alone (or only stars): everything matches. The empty
  // pattern matches only the empty name.
  bool MatchesAll() const;
  // The runs of at least `least` literal characters in a row, folded as they are matched
  // (lower case, Ё as Е): every text the pattern matches holds each of them.
  std::vector<std::u32string> LiteralRuns(std::size_t least) const;

  struct Range {
    char32_t First, Last;
  };
  struct Element {
    enum Kind : std::uint8_t { Literal, AnyOne, AnyRun, Set } What;
    char32_t Char = 0;           // Literal: its lower-case form
    bool Negated = false;        // Set
    std::vector<Range> Ranges;   // Set
    bool Accepts(char32_t c) const;
  };

 private:
  std::vector<Element> elements_;
};

class ByteGlob {
 public:
  bool Matches(std::string_view bytes) const;
  bool MatchesAll() const { return matchesAll_; }

 private:
  friend class Glob;
  struct Element {
    bool AnyRun;
    ByteSet Bytes;  // the bytes that one character of the pattern accepts
  };
  // Most patterns are a run of characters with at most a "*" at either end ("*.WAD",
  // "DOOM*", "*REPORT*"); those are matched directly, the others by the general rule.
  enum class Shape : std::uint8_t { All, Whole, Prefix, Suffix, Inside, General };
  bool FixedAt(std::string_view bytes, std::size_t at) const;
  std::vector<Element> elements_;
  std::vector<ByteSet> fixed_;  // the characters between the stars of the simple shapes
  // For "*...*": how far the characters may move on along the text when the byte under the
  // last of them is this one (to the nearest earlier character that accepts it, or all the
  // way past), so that most bytes of a text are never looked at.
  std::array<std::uint8_t, 256> insideSkip_{};
  bool skips_ = false;
  Shape shape_ = Shape::General;
  bool matchesAll_ = false;
};

// Finds a text inside others without regard to the case of Latin and Cyrillic letters. An
// empty needle is found in every text.
class TextNeedle {
 public:
  // Throws std::invalid_argument for a text that is no valid UTF-8.
  explicit TextNeedle(std::string_view utf8);
  bool FoundIn(std::string_view utf8) const;
  // For texts stored in that code page.
  class Bytes {
   public:
    bool FoundIn(std::string_view bytes) const;

   private:
    friend class TextNeedle;
    std::array<unsigned char, 256> fold_{};
    std::string needle_;      // folded bytes
    bool impossible_ = false; // a character of the needle is not in the code page
  };
  Bytes ForCodePage(const CodePageTable& table) const;

 private:
  std::u32string folded_;
};

}  // namespace tapeshelf
