/*
 * Matches names against shell patterns and looks for plain texts, ignoring case through
 * SearchFold. A Glob is parsed once into elements and can match UTF-8 directly, or be turned by
 * ForCodePage into a ByteGlob that tests stored bytes without decoding them. TextNeedle offers the
 * same two ways for a substring. The constructors throw std::invalid_argument on malformed input,
 * so matching has no error to report.
 */
#include "tapeshelf/engine/Glob.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "tapeshelf/engine/Unicode.h"

namespace tapeshelf {

namespace {

std::u32string DecodeAll(std::string_view utf8) {
  std::u32string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = DecodeUtf8(utf8, at);
    if (!c) throw std::invalid_argument("the pattern is not valid UTF-8");
    out += *c;
  }
  return out;
}

// The code points of a text to match; a byte that is no UTF-8 stands for a character that no
// letter of a pattern matches.
void DecodeText(std::string_view utf8, std::vector<char32_t>& out) {
  out.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    if (const std::optional<char32_t> c = DecodeUtf8(utf8, at)) {
      out.push_back(*c);
    } else {
      out.push_back(0xFFFD);
      ++at;
    }
  }
}

// The matching of shell patterns: the last "*" is the one point to go back to, which is
// enough, as a later "*" can take whatever an earlier one would have.
template <typename Units, typename IsRun, typename Accepts>
bool MatchUnits(std::size_t patternLength, const Units& text, std::size_t textLength, IsRun&& isRun,
                Accepts&& accepts) {
  std::size_t p = 0, t = 0;
  // The last run seen and the text position where its taking ends. With "a*bc" on "abbc", the run
  // first takes nothing, "c" fails on the second "b", and the run then takes one "b" so that "bc"
  // fits the rest.
  std::size_t starP = std::string::npos, starT = 0;
  while (t < textLength) {
    if (p < patternLength && isRun(p)) {
      starP = p++;
      starT = t;
      continue;
    }
    if (p < patternLength && accepts(p, text[t])) {
      ++p;
      ++t;
      continue;
    }
    if (starP == std::string::npos) return false;
    p = starP + 1;
    t = ++starT;
  }
  while (p < patternLength && isRun(p)) ++p;
  // The text is used up, so whatever remains of the pattern must have been runs, which can take
  // nothing.
  return p == patternLength;
}

}  // namespace

bool Glob::Element::Accepts(char32_t c) const {
  switch (What) {
    case AnyOne:
      return true;
    case Literal:
      // Char was folded when the pattern was parsed, so only the text's side is folded here.
      return SearchFold(c) == Char;
    case Set: {
      // The character in either case; Е and Ё each stand for both.
      char32_t forms[6] = {c, LowerCase(c), UpperCase(c)};
      // Ranges are kept as written, so the character is tried in each case instead: "q" is inside
      // [A-Z] through its form "Q".
      std::size_t count = 3;
      if (SearchFold(c) == U'\u0435') {
        forms[0] = U'\u0435', forms[1] = U'\u0415', forms[2] = U'\u0451', forms[3] = U'\u0401';
        count = 4;
      }
      bool inside = false;
      for (const Range& r : Ranges)
        for (std::size_t f = 0; f < count && !inside; ++f) inside = forms[f] >= r.First && forms[f] <= r.Last;
      // Negation applies after all forms were tried, so [!a] refuses "A" as well as "a".
      return inside != Negated;
    }
    case AnyRun:
      // MatchUnits tests for a run before it asks whether an element accepts a unit, so a run is
      // not matched here.
      break;
  }
  return false;
}

Glob::Glob(std::string_view pattern) {
  const std::u32string chars = DecodeAll(pattern);
  for (std::size_t i = 0; i < chars.size();) {
    const char32_t c = chars[i++];
    Element e{};
    if (c == U'*') {
      e.What = Element::AnyRun;
      // Neighbouring runs become one, which keeps "**a" as simple a shape as "*a" in ForCodePage.
      if (!elements_.empty() && elements_.back().What == Element::AnyRun) continue;
    } else if (c == U'?') {
      e.What = Element::AnyOne;
    } else if (c == U'\\') {
      if (i == chars.size()) throw std::invalid_argument("the pattern ends in a lone \"\\\"");
      e.What = Element::Literal;
      e.Char = SearchFold(chars[i++]);
    } else if (c == U'[') {
      e.What = Element::Set;
      if (i < chars.size() && (chars[i] == U'!' || chars[i] == U'^')) {
        e.Negated = true;
        ++i;
      }
      bool closed = false;
      // A "]" in first place, also after "!" or "^", is a member and not the end: "[]a]" accepts
      // "]" and "a".
      for (bool first = true; i < chars.size(); first = false) {
        char32_t from = chars[i++];
        if (from == U']' && !first) {
          closed = true;
          break;
        }
        if (from == U'\\' && i < chars.size()) from = chars[i++];
        char32_t to = from;
        // A "-" right before "]" is a plain member, so "[a-]" accepts "a" and "-".
        if (i + 1 < chars.size() && chars[i] == U'-' && chars[i + 1] != U']') {
          to = chars[i + 1];
          i += 2;
          if (to == U'\\' && i < chars.size()) to = chars[i++];
          if (to < from) throw std::invalid_argument("a range of the pattern runs backwards");
        }
        e.Ranges.push_back({from, to});
      }
      if (!closed) throw std::invalid_argument("a \"[\" of the pattern has no \"]\"");
    } else {
      e.What = Element::Literal;
      e.Char = SearchFold(c);
    }
    elements_.push_back(std::move(e));
  }
}

bool Glob::MatchesAll() const {
  // The empty pattern matches the empty name only, as any glob does.
  return !elements_.empty() && std::all_of(elements_.begin(), elements_.end(),
                     [](const Element& e) { return e.What == Element::AnyRun; });
}

std::vector<std::u32string> Glob::LiteralRuns(std::size_t least) const {
  std::vector<std::u32string> runs;
  std::u32string run;
  // Goes one step past the last element so that a run reaching the end is stored too. For
  // "ab?c*def" and a least of 2 the runs are "ab" and "def".
  for (std::size_t i = 0; i <= elements_.size(); ++i) {
    if (i < elements_.size() && elements_[i].What == Element::Literal) {
      run += elements_[i].Char;
      continue;
    }
    if (run.size() >= least) runs.push_back(run);
    run.clear();
  }
  return runs;
}

bool Glob::Matches(std::string_view utf8) const {
  // Kept per thread so that its memory is reused from one name to the next.
  thread_local std::vector<char32_t> chars;
  DecodeText(utf8, chars);
  return MatchUnits(
      elements_.size(), chars, chars.size(), [&](std::size_t p) { return elements_[p].What == Element::AnyRun; },
      [&](std::size_t p, char32_t c) { return elements_[p].Accepts(c); });
}

ByteGlob Glob::ForCodePage(const CodePageTable& table) const {
  ByteGlob glob;
  for (const Element& e : elements_) {
    // Each element is tried on all 256 bytes once, here. A literal that the code page lacks gets
    // an empty set and so matches no byte.
    ByteGlob::Element b{e.What == Element::AnyRun, {}};
    if (!b.AnyRun)
      for (unsigned byte = 0; byte < 256; ++byte)
        if (e.Accepts(table[byte])) b.Bytes.Add(static_cast<unsigned char>(byte));
    glob.elements_.push_back(b);
  }
  glob.matchesAll_ = MatchesAll();
  const auto& e = glob.elements_;
  std::size_t first = 0, last = e.size();
  // A lone "*" counts as leading only, so that first does not pass last.
  const bool leadingRun = !e.empty() && e.front().AnyRun, trailingRun = e.size() > 1 && e.back().AnyRun;
  if (leadingRun) ++first;
  if (trailingRun) --last;
  bool simple = true;
  // A run left between the ends makes the pattern General, as in "a*b"; otherwise "ab" is Whole,
  // "ab*" Prefix, "*ab" Suffix and "*ab*" Inside.
  for (std::size_t i = first; i < last; ++i) {
    if (e[i].AnyRun) simple = false;
    else glob.fixed_.push_back(e[i].Bytes);
  }
  if (glob.matchesAll_) glob.shape_ = ByteGlob::Shape::All;
  else if (!simple) glob.shape_ = ByteGlob::Shape::General;
  else if (leadingRun && trailingRun) glob.shape_ = ByteGlob::Shape::Inside;
  else if (leadingRun) glob.shape_ = ByteGlob::Shape::Suffix;
  else if (trailingRun) glob.shape_ = ByteGlob::Shape::Prefix;
  else glob.shape_ = ByteGlob::Shape::Whole;
  const std::size_t n = glob.fixed_.size();
  // Skips are stored in one byte each, hence the limit of 255 places.
  if (glob.shape_ == ByteGlob::Shape::Inside && n != 0 && n <= 255) {
    // How far the window may move, by the byte under its last place. For "*abc*" that is 2 for
    // "a", 1 for "b" and 3 for the rest. Later places overwrite earlier ones with shorter moves,
    // and the last place is left out, as its distance of 0 would stop the search from advancing.
    glob.insideSkip_.fill(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (unsigned byte = 0; byte < 256; ++byte)
        if (glob.fixed_[i].Has(static_cast<unsigned char>(byte))) glob.insideSkip_[byte] = static_cast<std::uint8_t>(n - 1 - i);
    glob.skips_ = true;
  }
  return glob;
}

bool ByteGlob::FixedAt(std::string_view bytes, std::size_t at) const {
  // The caller must make sure that at + fixed_.size() does not exceed the size of the bytes.
  for (std::size_t i = 0; i < fixed_.size(); ++i)
    if (!fixed_[i].Has(static_cast<unsigned char>(bytes[at + i]))) return false;
  return true;
}

bool ByteGlob::Matches(std::string_view bytes) const {
  const std::size_t n = fixed_.size();
  switch (shape_) {
    case Shape::All:
      return true;
    case Shape::Whole:
      return bytes.size() == n && FixedAt(bytes, 0);
    case Shape::Prefix:
      return bytes.size() >= n && FixedAt(bytes, 0);
    case Shape::Suffix:
      return bytes.size() >= n && FixedAt(bytes, bytes.size() - n);
    case Shape::Inside:
      if (bytes.size() < n) return false;
      if (skips_) {
        const ByteSet& lastSet = fixed_[n - 1];
        for (std::size_t at = 0; at + n <= bytes.size();) {
          // Looking for "abc" in "xxabc", the window at 0 has "a" under its last place and moves
          // by 2, straight onto the match.
          const auto under = static_cast<unsigned char>(bytes[at + n - 1]);
          if (lastSet.Has(under) && FixedAt(bytes, at)) return true;
          at += insideSkip_[under];
        }
        return false;
      }
      // Taken for more than 255 places. An Inside shape has at least one, since neighbouring runs
      // were joined, so fixed_[0] exists.
      for (std::size_t at = 0; at + n <= bytes.size(); ++at)
        if (fixed_[0].Has(static_cast<unsigned char>(bytes[at])) && FixedAt(bytes, at)) return true;
      return false;
    case Shape::General:
      break;
  }
  return MatchUnits(
      elements_.size(), bytes, bytes.size(), [&](std::size_t p) { return elements_[p].AnyRun; },
      [&](std::size_t p, char b) { return elements_[p].Bytes.Has(static_cast<unsigned char>(b)); });
}

TextNeedle::TextNeedle(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = DecodeUtf8(utf8, at);
    if (!c) throw std::invalid_argument("the text is not valid UTF-8");
    folded_ += SearchFold(*c);
  }
}

bool TextNeedle::FoundIn(std::string_view utf8) const {
  if (folded_.empty()) return true;
  std::u32string text;
  for (std::size_t at = 0; at < utf8.size();) {
    if (const std::optional<char32_t> c = DecodeUtf8(utf8, at)) {
      text += SearchFold(*c);
    } else {
      text += char32_t{0xFFFD};
      ++at;
    }
  }
  return text.find(folded_) != std::u32string::npos;
}

TextNeedle::Bytes TextNeedle::ForCodePage(const CodePageTable& table) const {
  Bytes bytes;
  for (unsigned b = 0; b < 256; ++b) {
    // A byte folds to itself unless the code page also holds its folded character; then it takes
    // that character's byte.
    bytes.fold_[b] = static_cast<unsigned char>(b);
    const char32_t lower = SearchFold(table[b]);
    if (lower == table[b]) continue;
    for (unsigned other = 0; other < 256; ++other)
      if (table[other] == lower) {
        bytes.fold_[b] = static_cast<unsigned char>(other);
        break;
      }
  }
  for (const char32_t c : folded_) {
    const auto* found = std::find(table.begin(), table.end(), c);
    // A character without a byte in this code page cannot occur in its texts. U+FFFD is refused
    // too, since it marks bytes without a character of their own.
    if (found == table.end() || c == 0xFFFD) {
      bytes.impossible_ = true;
      break;
    }
    bytes.needle_ += static_cast<char>(bytes.fold_[static_cast<std::size_t>(found - table.begin())]);
  }
  return bytes;
}

bool TextNeedle::Bytes::FoundIn(std::string_view text) const {
  // Must come before the test for an empty needle: when the first character has no byte, needle_
  // is still empty and would be found everywhere.
  if (impossible_) return false;
  if (needle_.empty()) return true;
  if (text.size() < needle_.size()) return false;
  // Only the text's byte is folded, as needle_ already is; std::search passes the text's element
  // first.
  const auto equal = [this](char a, char b) { return fold_[static_cast<unsigned char>(a)] == static_cast<unsigned char>(b); };
  return std::search(text.begin(), text.end(), needle_.begin(), needle_.end(), equal) != text.end();
}

}  // namespace tapeshelf
