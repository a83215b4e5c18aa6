#include "tapeshelf/serve/Search.h"

#include <algorithm>
#include <memory>

#include "tapeshelf/serve/FolderIndex.h"
#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

// PROVISIONAL: matching of the shelf engine takes this place when it lands.
struct Search::Matcher {
  std::u32string Pattern;
  bool WholePath = false;
  std::u32string Description;
  std::optional<bool> Folders;
  std::optional<std::uint64_t> Larger, Smaller;
  std::optional<std::string> Newer, Older;

  static std::u32string Fold(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < length && i + std::size_t(k) < text.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
      i += std::size_t(length);
      if (code >= U'A' && code <= U'Z') code += 32;
      else if (code >= 0x410 && code <= 0x42F) code += 32;
      else if (code >= 0x400 && code <= 0x40F) code += 80;
      out += code;
    }
    return out;
  }

  static bool Glob(const char32_t* p, const char32_t* pe, const char32_t* s, const char32_t* se, bool slashStar) {
    const char32_t *starP = nullptr, *starS = nullptr;
    while (s < se) {
      if (p < pe && *p == U'*') {
        starP = ++p;
        starS = s;
        continue;
      }
      if (p < pe && (*p == U'?' || *p == *s)) {
        ++p;
        ++s;
        continue;
      }
      if (p < pe && *p == U'[') {
        const char32_t* q = p + 1;
        bool negate = q < pe && (*q == U'!' || *q == U'^');
        if (negate) ++q;
        bool hit = false;
        bool first = true;
        while (q < pe && (first || *q != U']')) {
          first = false;
          if (q + 2 < pe && q[1] == U'-' && q[2] != U']') {
            hit = hit || (*s >= q[0] && *s <= q[2]);
            q += 3;
          } else {
            hit = hit || *s == *q;
            ++q;
          }
        }
        if (q < pe && hit != negate) {
          p = q + 1;
          ++s;
          continue;
        }
      }
      if (starP && (slashStar || *starS != U'/')) {
        p = starP;
        s = ++starS;
        continue;
      }
      return false;
    }
    while (p < pe && *p == U'*') ++p;
    return p == pe;
  }

  bool Matches(const EntryData& e) const {
    if (Folders && *Folders != e.Folder) return false;
    if (Larger && !(e.Size > *Larger)) return false;
    if (Smaller && !(e.Size < *Smaller)) return false;
    if (Newer && (!e.Date || *e.Date < *Newer)) return false;
    if (Older && (!e.Date || !(*e.Date < *Older))) return false;
    if (!Description.empty() && Fold(e.Description).find(Description) == std::u32string::npos) return false;
    const std::u32string subject = Fold(WholePath ? std::string_view(e.Path) : EntryName(e.Path));
    return Glob(Pattern.data(), Pattern.data() + Pattern.size(), subject.data(), subject.data() + subject.size(), true);
  }
};

namespace {

std::uint64_t ParseSize(const std::string& text, const char* option) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + std::uint64_t(text[i] - '0');
  std::uint64_t unit = 1;
  if (i + 1 == text.size()) {
    const char s = text[i];
    unit = (s == 'K' || s == 'k') ? 1024 : (s == 'M' || s == 'm') ? 1024 * 1024 : (s == 'G' || s == 'g') ? 1024ull * 1024 * 1024 : 0;
    ++i;
  }
  if (i == 0 || i != text.size() || unit == 0)
    throw RequestError(400, std::string("bad size for ") + option + ": \"" + text + "\" (a number, optionally K, M or G)");
  return value * unit;
}

std::string ParseDate(const std::string& text, const char* option) {
  const auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t k = from; k < from + count; ++k)
      if (k >= text.size() || text[k] < '0' || text[k] > '9') return false;
    return true;
  };
  const bool day = text.size() == 10 && digits(0, 4) && text[4] == '-' && digits(5, 2) && text[7] == '-' && digits(8, 2);
  const bool full = text.size() == 19 && digits(0, 4) && text[4] == '-' && digits(5, 2) && text[7] == '-' &&
                    digits(8, 2) && text[10] == 'T' && digits(11, 2) && text[13] == ':' && digits(14, 2) &&
                    text[16] == ':' && digits(17, 2);
  if ((!day && !full) || std::stoi(text.substr(5, 2)) < 1 || std::stoi(text.substr(5, 2)) > 12 ||
      std::stoi(text.substr(8, 2)) < 1 || std::stoi(text.substr(8, 2)) > 31)
    throw RequestError(400, std::string("bad date for ") + option + ": \"" + text + "\" (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
  return day ? text + "T00:00:00" : text;
}

}  // namespace

std::optional<Search> Search::FromQuery(const Query& query) {
  auto matcher = std::make_shared<Matcher>();
  Search search;
  for (std::string_view name : kSearchParameters)
    if (auto value = query.Get(std::string(name))) search.given_.emplace_back(std::string(name), *value);
  const auto pattern = query.Get("pattern");
  const auto description = query.Get("description");
  if (!pattern && !description) return std::nullopt;
  matcher->Pattern = Matcher::Fold(pattern.value_or("*"));
  {
    int depth = 0;
    for (char32_t c : matcher->Pattern) {
      if (c == U'[') ++depth;
      else if (c == U']' && depth > 0) --depth;
    }
    if (depth > 0) throw RequestError(400, "bad pattern \"" + *pattern + "\": a \"[\" without its \"]\"");
  }
  matcher->WholePath = query.Get("path").has_value();
  if (description) matcher->Description = Matcher::Fold(*description);
  if (const auto type = query.Get("type")) {
    if (*type != "f" && *type != "d") throw RequestError(400, "bad type \"" + *type + "\": f (files) or d (folders)");
    matcher->Folders = *type == "d";
  }
  if (const auto v = query.Get("larger")) matcher->Larger = ParseSize(*v, "larger");
  if (const auto v = query.Get("smaller")) matcher->Smaller = ParseSize(*v, "smaller");
  if (const auto v = query.Get("newer")) matcher->Newer = ParseDate(*v, "newer");
  if (const auto v = query.Get("older")) matcher->Older = ParseDate(*v, "older");
  search.matcher_ = std::move(matcher);
  return search;
}

SearchPage Search::Run(const Shelf& shelf, std::size_t page, std::size_t perPage) const {
  SearchPage result;
  result.Page = page;
  result.PerPage = perPage;
  const std::uint64_t first = std::uint64_t(page - 1) * perPage, end = first + perPage;
  for (std::size_t t = 0; t < shelf.Tapes.size(); ++t) {
    const auto& entries = shelf.Tapes[t].Tape().Entries;
    for (std::uint32_t e = 0; e < entries.size(); ++e) {
      if (!matcher_->Matches(entries[e])) continue;
      if (result.Matches >= first && result.Matches < end) result.Hits.push_back({t, e});
      ++result.Matches;
    }
  }
  return result;
}

std::string Search::QueryString() const {
  std::string out;
  for (const auto& [name, value] : given_) {
    if (!out.empty()) out += '&';
    out += name + "=" + EncodeComponent(value);
  }
  return out;
}

const std::string& Search::Value(std::string_view name) const {
  static const std::string kNone;
  for (const auto& [n, v] : given_)
    if (n == name) return v;
  return kNone;
}

}  // namespace tapeshelf::serve
