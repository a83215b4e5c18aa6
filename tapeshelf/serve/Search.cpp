#include "tapeshelf/serve/Search.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/Output.h"
#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

namespace {

// A search over a shelf of this many entries or more runs on several threads when cores are
// idle, at most this many.
constexpr std::uint64_t kEntriesForThreads = 200000;
constexpr std::size_t kMaxSearchThreads = 8;

// Helper threads of searches, taken only while cores are idle: one user's search of a large
// shelf runs on several cores, while many searches at once each run on their own thread
// instead of crowding the cores with more threads than they have.
class HelperLease {
 public:
  explicit HelperLease(std::size_t wanted) {
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t busy = busy_.load();
    do {
      count_ = std::min(wanted, cores > busy + 1 ? cores - busy - 1 : 0);
    } while (count_ > 0 && !busy_.compare_exchange_weak(busy, busy + count_));
  }
  ~HelperLease() { busy_ -= count_; }
  HelperLease(const HelperLease&) = delete;
  HelperLease& operator=(const HelperLease&) = delete;
  std::size_t Count() const { return count_; }

 private:
  static inline std::atomic<std::size_t> busy_{0};
  std::size_t count_ = 0;
};

// The longest pattern or description text taken: far beyond any name, short enough that no
// request makes matching slow.
constexpr std::size_t kMaxText = 1024;

std::uint64_t SizeValue(const std::string& name, const std::string& text) {
  const std::optional<std::uint64_t> size = ParseSize(text);
  if (!size) throw RequestError(400, "invalid size '" + text + "' for " + name + " (digits, then K, M or G)");
  return *size;
}

Moment DateValue(const std::string& name, const std::string& text) {
  const std::optional<Moment> m = ParseMoment(text);
  if (!m) throw RequestError(400, "invalid date '" + text + "' for " + name + " (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
  return *m;
}

}  // namespace

std::optional<Search> Search::FromQuery(const Query& query) {
  Search search;
  for (std::string_view name : kSearchParameters)
    if (auto value = query.Get(std::string(name))) search.given_.emplace_back(std::string(name), *value);
  const std::optional<std::string> pattern = query.Get("pattern");
  const std::optional<std::string> description = query.Get("description");
  if (!pattern && !description) return std::nullopt;

  EntryQuery q;
  for (const auto* text : {&pattern, &description})
    if (*text && (*text)->size() > kMaxText)
      throw RequestError(400, "the " + std::string(text == &pattern ? "pattern" : "description text") +
                                  " is longer than " + std::to_string(kMaxText) + " bytes");
  try {
    q.Pattern.emplace(pattern.value_or("*"));
    if (description) q.Description.emplace(*description);
  } catch (const std::invalid_argument& e) {
    throw RequestError(400, std::string("bad pattern or text: ") + e.what());
  }
  if (const auto path = query.Get("path")) {
    if (*path != "1" && *path != "on") throw RequestError(400, "invalid value '" + *path + "' for path (1 to match whole paths)");
    q.WholePath = true;
  }
  if (const auto type = query.Get("type")) {
    if (*type == "f") q.Kind = EntryKind::File;
    else if (*type == "d") q.Kind = EntryKind::Folder;
    else throw RequestError(400, "invalid type '" + *type + "' (f or d)");
  }
  if (const auto v = query.Get("larger")) q.Larger = SizeValue("larger", *v);
  if (const auto v = query.Get("smaller")) q.Smaller = SizeValue("smaller", *v);
  if (const auto v = query.Get("newer")) q.Newer = DateValue("newer", *v);
  if (const auto v = query.Get("older")) q.Older = DateValue("older", *v);
  if (q.Pattern) search.lookedUp_ = q.Pattern->LiteralRuns(3);
  search.wholePath_ = q.WholePath;
  search.query_ = std::make_shared<const ShelfQuery>(std::move(q));
  return search;
}

SearchScope Search::ScopeOn(const Shelf& shelf) const {
  SearchScope scope;
  const std::string& id = Value("tape");
  const std::string& under = Value("under");
  if (id.empty()) {
    if (!under.empty()) throw RequestError(400, "under needs a tape (parameter tape)");
    return scope;
  }
  const ShelfTape* slot = shelf.FindTape(id);
  if (!slot) throw RequestError(404, "There is no tape \u201C" + id + "\u201D on the shelf.");
  scope.Tape = std::size_t(slot - shelf.Tapes.data());
  if (!under.empty()) {
    const std::optional<std::uint32_t> folder = slot->Served->Folders.Find(slot->Tape(), under);
    if (!folder) throw RequestError(404, "There is no folder \u201C/" + under + "\u201D on tape " + slot->Id + ".");
    scope.Folder = *folder;
  }
  return scope;
}

namespace {

// Whether the entry lies in `folder` or below it; a walk up that cannot end (a damaged parent
// chain) counts as outside.
bool IsUnder(const Tape& tape, std::uint32_t entry, std::uint32_t folder) {
  if (folder == kTapeRoot) return true;
  std::uint32_t at = tape.Entries[entry].Parent;
  for (std::size_t steps = 0; at != kTapeRoot && at < tape.Entries.size() && steps <= tape.Entries.size(); ++steps) {
    if (at == folder) return true;
    at = tape.Entries[at].Parent;
  }
  return false;
}

}  // namespace

SearchPage Search::Run(const Shelf& shelf, std::size_t page, std::size_t perPage, const SearchScope& scope) const {
  SearchPage result;
  result.Page = page;
  result.PerPage = perPage;
  const std::uint64_t first = std::uint64_t(page - 1) * perPage, end = first + perPage;

  // Each tape on its own: its number of hits and its first `end` hits (those of the page can
  // be no others). Large shelves are searched on several threads, a tape at a time.
  struct TapeHits {
    std::uint64_t Count = 0;
    std::vector<std::uint32_t> First;
  };
  std::vector<TapeHits> perTape(shelf.Tapes.size());
  const auto searchTape = [&](std::size_t t) {
    if (scope.Tape && *scope.Tape != t) return;
    const Tape& tape = shelf.Tapes[t].Tape();
    const CompiledQuery& compiled = query_->For(tape);
    EntryPaths paths(tape);
    TapeHits& hits = perTape[t];
    const auto check = [&](std::uint32_t e) {
      if (!compiled.Matches(tape, e, paths) || !IsUnder(tape, e, scope.Folder)) return;
      if (hits.Count < end) hits.First.push_back(e);
      ++hits.Count;
    };
    const NameIndex& names = shelf.Tapes[t].Served->Names;
    if (const auto candidates =
            wholePath_ ? names.PathCandidates(tape, lookedUp_) : names.Candidates(tape, lookedUp_)) {
      for (const std::uint32_t e : *candidates) check(e);
      return;
    }
    const auto count = static_cast<std::uint32_t>(tape.Entries.size());
    for (std::uint32_t e = 0; e < count; ++e) check(e);
  };
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t t; (t = next.fetch_add(1)) < shelf.Tapes.size();) searchTape(t);
  };
  const std::size_t wanted = shelf.Total.Entries < kEntriesForThreads
                                 ? 0
                                 : std::min(kMaxSearchThreads, shelf.Tapes.size()) - 1;
  const HelperLease helpers(wanted);
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < helpers.Count(); ++w) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();

  for (std::size_t t = 0; t < perTape.size(); ++t) {
    const TapeHits& hits = perTape[t];
    for (std::size_t i = 0; i < hits.First.size(); ++i) {
      const std::uint64_t at = result.Matches + i;
      if (at >= first && at < end) result.Hits.push_back({t, hits.First[i]});
    }
    result.Matches += hits.Count;
  }
  return result;
}

std::string Search::QueryString(std::initializer_list<std::string_view> without) const {
  std::string out;
  for (const auto& [name, value] : given_) {
    if (std::find(without.begin(), without.end(), name) != without.end()) continue;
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
