#include "text/Utf8.h"

namespace text {

namespace {

// Capital letters from First to Last; each one's small letter is Delta above it. Alternating
// ranges hold capital and small letter in turn (First is a capital, First + 1 its small letter).
struct CaseRange {
  char32_t First;
  char32_t Last;
  char32_t Delta;
  bool Alternating;
};

constexpr CaseRange kRanges[] = {
    {0x0041, 0x005A, 0x20, false},  // A..Z
    {0x00C0, 0x00D6, 0x20, false},  // À..Ö
    {0x00D8, 0x00DE, 0x20, false},  // Ø..Þ
    {0x0100, 0x012E, 1, true},      // Ā..Į
    {0x0132, 0x0136, 1, true},      // Ĳ..Ķ
    {0x0139, 0x0147, 1, true},      // Ĺ..Ň
    {0x014A, 0x0176, 1, true},      // Ŋ..Ŷ
    {0x0179, 0x017D, 1, true},      // Ź..Ž
    {0x1E00, 0x1E94, 1, true},      // Ḁ..Ẕ
    {0x1EA0, 0x1EFE, 1, true},      // Ạ..Ỿ
    {0x0400, 0x040F, 0x50, false},  // Ѐ..Џ (Ё among them)
    {0x0410, 0x042F, 0x20, false},  // А..Я
    {0x0460, 0x0480, 1, true},      // Ѡ..Ҁ
    {0x048A, 0x04BE, 1, true},      // Ҋ..Ҿ
    {0x04C1, 0x04CD, 1, true},      // Ӂ..Ӎ
    {0x04D0, 0x052E, 1, true},      // Ӑ..Ԯ
};

// Pairs outside the ranges: capital, small letter.
constexpr char32_t kPairs[][2] = {{0x0178, 0x00FF}, {0x04C0, 0x04CF}};  // Ÿ ÿ, Ӏ ӏ

constexpr char32_t kLongS = 0x017F;  // ſ: folds to s, in capitals S

// The letters whose case the catalogues' code pages can show; their mappings lie among them.
constexpr bool InCodePages(char32_t c) { return c < 0x80 || (c >= 0x0400 && c <= 0x045F) || c == 0x0490 || c == 0x0491; }

// The text with every well-formed character mapped; other bytes copied.
template <typename Map>
std::string MapCharacters(std::string_view text, Map map) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::optional<char32_t> c = DecodeUtf8(text, at))
      AppendUtf8(result, map(*c));
    else
      result += text[at++];
  }
  return result;
}

}  // namespace

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length;
  char32_t c;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (next & 0x3F);
  }
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += length;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();)
    if (!DecodeUtf8(text, at)) return false;
  return true;
}

char32_t SmallLetter(char32_t c, Letters letters) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
  if (letters == Letters::OfCodePages && !InCodePages(c)) return c;
  for (const CaseRange& r : kRanges)
    if (c >= r.First && c <= r.Last && (!r.Alternating || (c - r.First) % 2 == 0)) return c + r.Delta;
  for (const auto& pair : kPairs)
    if (c == pair[0]) return pair[1];
  if (c == kLongS) return U's';
  return c;
}

char32_t CapitalLetter(char32_t c, Letters letters) {
  if (c < 0x80) return c >= U'a' && c <= U'z' ? c - 0x20 : c;
  if (letters == Letters::OfCodePages && !InCodePages(c)) return c;
  for (const CaseRange& r : kRanges) {
    if (c < r.First + r.Delta || c > r.Last + r.Delta) continue;
    const char32_t capital = c - r.Delta;
    if (!r.Alternating || (capital - r.First) % 2 == 0) return capital;
  }
  for (const auto& pair : kPairs)
    if (c == pair[1]) return pair[0];
  if (c == kLongS) return U'S';
  return c;
}

std::string FoldCase(std::string_view text) {
  return MapCharacters(text, [](char32_t c) { return SmallLetter(c); });
}

std::string UpperCaseUtf8(std::string_view text, Letters letters) {
  return MapCharacters(text, [letters](char32_t c) { return CapitalLetter(c, letters); });
}

}  // namespace text
