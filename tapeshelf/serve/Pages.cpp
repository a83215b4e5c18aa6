/*
 * Builds the pages for the shelf, a folder and a search, and the downloads of the latter two. Each
 * page function reads and checks its query parameters, throws RequestError for a bad one, then
 * appends HTML to a body that RenderPage frames. The cell and label helpers return finished HTML,
 * whereas NameOf and FolderPath return plain text that still needs escaping. Addresses made by the
 * callbacks for pagers and downloads are escaped where they enter a link. Entries and folders are
 * passed around as indexes into the tape's Entries, with kTapeRoot for the root.
 */
#include "tapeshelf/serve/Pages.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <span>
#include <variant>

#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/Unicode.h"
#include "tapeshelf/serve/Addresses.h"
#include "tapeshelf/serve/Downloads.h"
#include "tapeshelf/serve/Layout.h"
#include "tapeshelf/serve/Search.h"
#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

namespace {

const char* const kHtml = "text/html; charset=utf-8";

// ---- cells ---------------------------------------------------------------------------------

std::string Count(std::uint64_t n) { return GroupDigits(n); }

// Returns HTML with the short figure as text and the exact one in the title, so it must not be
// escaped again.
std::string Bytes(std::uint64_t n) {
  return "<span title=\"" + GroupDigits(n) + (n == 1 ? " byte\">" : " bytes\">") + EscapeHtml(HumanBytes(n)) + "</span>";
}

std::optional<std::string> DateOf(std::uint32_t dosTime) {
  const std::optional<Moment> m = DosMoment(dosTime);
  return m ? std::optional<std::string>(IsoText(*m)) : std::nullopt;
}

// "2026-12-03 09:06", the seconds in the title; a dash for no date.
std::string DateTime(std::uint32_t dosTime) {
  const std::optional<std::string> date = DateOf(dosTime);
  if (!date) return "\u2014";
  // Relies on IsoText putting the date in its first ten characters and the hour and minute in the
  // five from index 11, with one separator between them.
  return "<time datetime=\"" + *date + "\" title=\"" + *date + "\">" + date->substr(0, 10) + " " +
         date->substr(11, 5) + "</time>";
}

// "2026-12-03"; a dash when there is no date.
std::string Day(bool has, std::uint32_t dosTime) {
  // The raw time is not decoded when `has` is false; FigureCells passes whether the statistics
  // hold a key for that date.
  const std::optional<std::string> date = has ? DateOf(dosTime) : std::nullopt;
  if (!date) return "\u2014";
  return "<time datetime=\"" + *date + "\" title=\"" + *date + "\">" + date->substr(0, 10) + "</time>";
}

// A description of several lines keeps its lines.
std::string Description(const std::string& text) {
  std::string out;
  std::size_t from = 0;
  // The test is <= so that text ending in a line break yields a last empty line. For "a\nb", of
  // size 3, `from` goes 0, 2, 4 and the loop ends.
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (from > 0) out += "<br>";
    out += EscapeHtml(line);
    from = end + 1;
  }
  return out;
}

// A figure that may be negative (a damaged head's), with a true minus sign.
std::string Signed(std::int64_t n) { return n < 0 ? "\u2212" + Count(std::uint64_t(-(n + 1)) + 1) : Count(std::uint64_t(n)); }

// The recorded and free space of a TDR tape as a bar with its figures.
std::string TapeSpace(const std::optional<TdrTapeFigures>& f) {
  if (!f) return "<span class=\"muted\">\u2014</span>";
  // A damaged head can give figures that do not add up; the bar then shows what it can.
  const std::int64_t used = std::max<std::int64_t>(f->UsedMB, 0);
  // With 100 MB in total but 120 used, the bar spans 120. The 1 keeps its maximum above its
  // minimum of 0 when the figures are all zero.
  const std::int64_t total = std::max<std::int64_t>({f->TotalMB, used, 1});
  std::string out = "<meter min=\"0\" max=\"" + std::to_string(total) + "\" value=\"" + std::to_string(used) +
                    "\" title=\"" + std::to_string(f->UsedMB) + " MB used, " + std::to_string(f->FreeMB) +
                    " MB free of " + std::to_string(f->TotalMB) + " MB\"></meter> ";
  out += "<span class=\"figures\">" + Signed(f->UsedMB) + " MB used, " + Signed(f->FreeMB) + " MB free<br>" +
         Signed(f->RecordedMinutes) + " of " + Signed(f->TapeMinutes) + " min recorded</span>";
  return out;
}

// ---- shelf ---------------------------------------------------------------------------------

struct Column {
  // Key is the value of the sort parameter, the heading's CSS class and the name SortKey tests
  // for, so a new column needs a branch there as well.
  std::string_view Key, Title;
  // Numeric and Wide add the classes "num" and "wide" to the heading; DescendingFirst is the order
  // used when the column is chosen without one.
  bool Numeric, Wide, DescendingFirst;
};

// The order here has to match the cells written by ShelfRow, ShelfTotalRow and FigureCells, since
// nothing else ties a heading to its cells.
constexpr Column kColumns[] = {
    {"tape", "Tape", false, false, false},         {"catalogue", "Catalogue", false, true, false},
    {"format", "Format", false, true, false},      {"entries", "Entries", true, false, true},
    {"files", "Files", true, true, true},          {"folders", "Folders", true, true, true},
    {"bytes", "Bytes", true, false, true},         {"oldest", "Oldest", false, true, false},
    {"newest", "Newest", false, true, true},      {"free", "Recorded / free", false, false, true},
};

// A row's value in a column; nothing for a row without one (a tape without dates or tape
// figures, an entry without a date or a description), which goes last in either order.
using Key = std::optional<std::variant<std::uint64_t, std::int64_t, std::string>>;

// The positions of the rows sorted by their keys; rows of equal keys keep their order.
std::vector<std::size_t> OrderByKeys(const std::vector<Key>& keys, bool descending) {
  std::vector<std::size_t> rows(keys.size());
  std::iota(rows.begin(), rows.end(), 0);
  // Stable, so that rows with equal keys, or with none, stay in the order they came in.
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    // Settled before the direction is looked at, which puts rows without a key last in both
    // orders. Two rows without keys count as equal, as a sort's comparison requires.
    if (!keys[a] || !keys[b]) return keys[a].has_value() && !keys[b].has_value();
    // Descending swaps the operands instead of negating the result: a negated "less" would be true
    // for equal keys and break the sort.
    return descending ? *keys[b] < *keys[a] : *keys[a] < *keys[b];
  });
  return rows;
}

// A variant compares by the type it holds before the value. Each column gives the same type for
// every row, so the values decide.
Key SortKey(const ShelfTape& slot, std::string_view column) {
  const TapeSummary& t = slot.Served->Summary;
  if (column == "tape") return slot.Id;
  if (column == "catalogue") return t.Catalogue;
  if (column == "format") return std::string(FormatName(t.Format));
  if (column == "entries") return t.Stats.Entries;
  if (column == "files") return t.Stats.Files;
  if (column == "folders") return t.Stats.Folders;
  if (column == "bytes") return t.Stats.Bytes;
  if (column == "oldest") return t.Stats.OldestKey ? Key(*t.Stats.OldestKey) : Key();
  if (column == "newest") return t.Stats.NewestKey ? Key(*t.Stats.NewestKey) : Key();
  if (column == "free") return t.Figures ? Key(t.Figures->FreeMB) : Key();
  return Key();
}

std::string ShelfHead(std::string_view sorted, bool descending) {
  std::string out = "<thead><tr>";
  for (const Column& c : kColumns) {
    const bool current = c.Key == sorted;
    // The link of the current column turns its order round, while another column starts in its own
    // first order. With "bytes" sorted descending, its link asks for ascending.
    const bool nextDescending = current ? !descending : c.DescendingFirst;
    out += "<th class=\"" + std::string(c.Key) + (c.Numeric ? " num" : "") + (c.Wide ? " wide" : "") +
           (current ? std::string(" sorted") + (descending ? " desc" : "") : "") + "\"";
    if (current) out += descending ? " aria-sort=\"descending\"" : " aria-sort=\"ascending\"";
    out += "><a href=\"/?sort=" + std::string(c.Key) + "&amp;order=" + (nextDescending ? "desc" : "asc") + "\">" +
           std::string(c.Title) + "</a></th>";
  }
  return out + "</tr></thead>\n";
}

// The cells after the first of a tape's row and of the total row.
std::string FigureCells(const TapeStats& s, const std::optional<TdrTapeFigures>& figures) {
  // The tape rows and the total row share these cells so that both stay in line with the headings.
  return "<td class=\"entries num\">" + Count(s.Entries) + "</td><td class=\"files num wide\">" + Count(s.Files) +
         "</td><td class=\"folders num wide\">" + Count(s.Folders) + "</td><td class=\"bytes num\">" + Bytes(s.Bytes) +
         "</td><td class=\"oldest date wide\">" + Day(s.OldestKey.has_value(), s.Oldest) +
         "</td><td class=\"newest date wide\">" + Day(s.NewestKey.has_value(), s.Newest) + "</td><td class=\"free\">" +
         TapeSpace(figures) + "</td>";
}

std::string ShelfRow(const ShelfTape& slot) {
  const TapeSummary& t = slot.Served->Summary;
  return "<tr><td class=\"tape\"><a href=\"" + FolderAddress(slot.Id, "") + "\">" + EscapeHtml(slot.Id) +
         "</a></td><td class=\"catalogue wide\">" + EscapeHtml(t.Catalogue) + "</td><td class=\"format wide\">" +
         FormatName(t.Format) + "</td>" + FigureCells(t.Stats, t.Figures) + "</tr>\n";
}

std::string ShelfTotalRow(const Shelf& shelf) {
  const std::size_t tapes = shelf.Tapes.size();
  // The catalogue and format cells are left empty but present, or the figures would slide under
  // the wrong headings.
  return "<tfoot><tr><td class=\"tape\">Total: " + Count(tapes) + (tapes == 1 ? " tape" : " tapes") +
         "</td><td class=\"catalogue wide\"></td><td class=\"format wide\"></td>" +
         FigureCells(shelf.Total, shelf.TotalFigures) + "</tr></tfoot>\n";
}

// ---- folders -------------------------------------------------------------------------------

// A folder's path in UTF-8, "" for the root.
std::string FolderPath(const ShelfTape& slot, std::uint32_t folder) {
  return folder == kTapeRoot ? std::string() : slot.Tape().Utf8(slot.Tape().StoredPath(folder));
}

std::string NameOf(const Tape& tape, std::uint32_t entry) { return tape.Utf8(tape.EntryName(tape.Entries[entry])); }

// A folder's name for a link's text; folders of one name side by side show their number.
std::string FolderLabel(const ShelfTape& slot, std::uint32_t folder) {
  std::string label = EscapeHtml(NameOf(slot.Tape(), folder));
  if (const auto n = slot.Served->Folders.Repeat(folder)) label += " <span class=\"repeat\">(" + std::to_string(*n) + ")</span>";
  return label;
}

// A folder's path as the pages show it: "/" and its folders' labels, each with its number
// when it shares its name with folders beside it.
std::string FolderPathLabel(const ShelfTape& slot, std::uint32_t folder) {
  std::vector<std::uint32_t> chain;
  // Climbing by Parent collects the innermost folder first, so the labels are joined from the
  // back: a chain of b, a gives "/a/b". The root has an empty chain and gives just "/".
  for (std::uint32_t at = folder; at != kTapeRoot; at = slot.Tape().Entries[at].Parent) chain.push_back(at);
  std::string out = "/";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += (it == chain.rbegin() ? "" : "/") + FolderLabel(slot, *it);
  return out;
}

// The folders from the root (kTapeRoot) down to `folder`.
std::vector<std::uint32_t> Ancestry(const Tape& tape, std::uint32_t folder) {
  // For the root the chain is kTapeRoot alone. Otherwise the root is at index 0 and `folder` at
  // the end, so an index in the chain is a depth, which TreeBranch and Breadcrumb rely on.
  std::vector<std::uint32_t> chain{folder};
  while (chain.back() != kTapeRoot) chain.push_back(tape.Entries[chain.back()].Parent);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::string Breadcrumb(const ShelfTape& slot, const std::vector<std::uint32_t>& chain) {
  std::string out = "<nav class=\"crumbs\" id=\"crumbs\" aria-label=\"Folder path\">";
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // The root has no entry to take a name from, so the tape's Id stands in its place.
    const std::string label = i == 0 ? EscapeHtml(slot.Id) : FolderLabel(slot, chain[i]);
    if (i > 0) out += "<span class=\"sep\">/</span>";
    // The last crumb is the folder being shown, so it is marked as the current page instead of
    // linking to itself.
    if (i + 1 == chain.size()) out += "<span class=\"here\" aria-current=\"page\">" + label + "</span>";
    else out += "<a href=\"" + slot.FolderUrl(chain[i]) + "\">" + label + "</a>";
  }
  return out + "</nav>\n";
}

// The tree: the root's folders, and below each folder on the way to the current one its own.
constexpr std::size_t kTreeBranchLimit = 300;

// Appends the list of the folders in `folder`, which has to be chain[depth]. It goes down only
// into the folder that comes next in the chain, so the recursion is no deeper than the chain, and
// folders beside the way stay closed.
void TreeBranch(const ShelfTape& slot, std::uint32_t folder, const std::vector<std::uint32_t>& chain,
                std::size_t depth, std::string& out) {
  const std::vector<std::uint32_t> subs = slot.Served->Folders.SubFolders(slot.Tape(), folder);
  if (subs.empty()) return;
  out += "<ul>";
  std::size_t shown = 0;
  for (std::uint32_t sub : subs) {
    // The bound comes first because, inside the current folder itself, the chain has no further
    // element to compare with.
    const bool onWay = depth + 1 < chain.size() && chain[depth + 1] == sub;
    // Past the limit just the folder on the way is still drawn, so the tree still reaches the
    // current folder. The loop goes on instead of stopping because that folder may come later.
    if (shown == kTreeBranchLimit && !onWay) continue;
    const bool current = onWay && depth + 2 == chain.size();
    out += current ? "<li class=\"current\">" : "<li>";
    out += "<a href=\"" + slot.FolderUrl(sub) + "\"" +
           (current ? " aria-current=\"page\"" : "") + ">" + FolderLabel(slot, sub) + "</a>";
    if (onWay) TreeBranch(slot, sub, chain, depth + 1, out);
    out += "</li>";
    // Held at the limit: were the folder on the way counted as number 301, the equality test above
    // would no longer hold and the rest would be listed too.
    if (shown < kTreeBranchLimit) ++shown;
  }
  if (subs.size() > kTreeBranchLimit)
    out += "<li class=\"muted\">\u2026 " + Count(subs.size() - kTreeBranchLimit) + " more in the listing</li>";
  out += "</ul>";
}

std::string Tree(const ShelfTape& slot, const std::vector<std::uint32_t>& chain) {
  std::string out = "<nav class=\"tree\" id=\"tree\" aria-label=\"Folders\"><details open><summary>Folders</summary>";
  // A chain of one element means that the tape's root is the current folder.
  out += chain.size() == 1 ? "<ul><li class=\"current\">" : "<ul><li>";
  out += "<a href=\"" + FolderAddress(slot.Id, "") + "\">" + EscapeHtml(slot.Id) + "</a>";
  TreeBranch(slot, kTapeRoot, chain, 0, out);
  out += "</li></ul></details></nav>\n";
  return out;
}

// The way through pages: Previous and Next, the numbers of the first and the last page and of
// those near the current one, an ellipsis for the pages left out between them. `address`
// gives a page's address (not yet escaped for HTML).
constexpr std::size_t kPagesNear = 2;

// `page` counts from 1 and should not exceed `pages`; both callers refuse a page past the end
// before they call. A single page needs no pager, so the result is then empty.
std::string Pager(std::size_t page, std::size_t pages, const std::function<std::string(std::size_t)>& address) {
  if (pages <= 1) return {};
  const auto link = [&](std::size_t p) { return "href=\"" + EscapeHtml(address(p)) + "\""; };
  std::string out = "<nav class=\"pager\" aria-label=\"Pages\">";
  if (page > 1) out += "<a rel=\"prev\" " + link(page - 1) + ">\u2039 Previous</a>";
  out += "<span class=\"pages\">";
  std::vector<std::size_t> shown{1};
  // The test before the subtraction matters because the type is unsigned: on page 1, page - 2
  // would wrap to a huge number and leave out the near pages.
  for (std::size_t p = page > kPagesNear ? page - kPagesNear : 1; p <= std::min(pages, page + kPagesNear); ++p) shown.push_back(p);
  shown.push_back(pages);
  const auto draw = [&](std::size_t n) {
    out += n == page ? "<span class=\"page current\" aria-current=\"page\">" + Count(n) + "</span>"
                     : "<a class=\"page\" " + link(n) + " aria-label=\"Page " + Count(n) + "\">" + Count(n) + "</a>";
  };
  std::size_t last = 0;
  for (const std::size_t p : shown) {
    // The first and last page may also be among the near ones. The numbers never decrease, so a
    // repeat is one not above the last drawn.
    if (p <= last) continue;
    // On page 5 of 20 the numbers are 1, 3 to 7 and 20: page 2 is drawn in the first gap, and an
    // ellipsis stands before 20.
    if (p == last + 2) draw(last + 1);  // one page left out is shown itself: no shorter as "..."
    else if (p > last + 2) out += "<span class=\"gap\">\u2026</span>";
    draw(p);
    last = p;
  }
  out += "</span><span class=\"of muted\">Page " + Count(page) + " of " + Count(pages) + "</span>";
  if (page < pages) out += "<a rel=\"next\" " + link(page + 1) + ">Next \u203A</a>";
  return out + "</nav>\n";
}

// ---- a folder's listing ---------------------------------------------------------------------

struct ListingColumn {
  // Key is the value of the sort parameter; Class holds the heading's CSS classes, which may be
  // several.
  std::string_view Key, Title, Class;
  bool DescendingFirst;
};

// The name column has to stay first, since ListingSort takes element 0 as its default, and the
// order has to match the cells FolderPage writes.
constexpr ListingColumn kListingColumns[] = {
    {"name", "Name", "name", false},
    {"size", "Size", "size num", true},
    {"date", "Date", "date", true},
    {"description", "Description", "desc", false},
};

// The order of a listing: by name is the lister's order (folders that hold something first),
// the default; the other columns sort by their value, entries of equal value in that order.
struct ListingSort {
  // Points into the constant table, so it stays valid when the sort is copied, and ListingHead can
  // tell the current column by its address.
  const ListingColumn* Column = &kListingColumns[0];
  bool Descending = false;
  bool Given = false;  // asked for by the address, which then carries it to other pages
};

ListingSort ListingSortOf(const Query& query) {
  ListingSort sort;
  const std::optional<std::string> column = query.Get("sort");
  const std::optional<std::string> order = query.Get("order");
  if (column) {
    const auto it = std::find_if(std::begin(kListingColumns), std::end(kListingColumns),
                                 [&](const ListingColumn& c) { return c.Key == *column; });
    if (it == std::end(kListingColumns)) throw RequestError(400, "unknown column \"" + *column + "\" to sort by");
    sort.Column = &*it;
  }
  if (order && *order != "asc" && *order != "desc") throw RequestError(400, "bad order \"" + *order + "\": asc or desc");
  // An order without a column applies to the name, so "order=desc" alone lists the names
  // backwards. A column without an order uses its own first direction.
  sort.Descending = order ? *order == "desc" : sort.Column->DescendingFirst;
  sort.Given = column || order;
  return sort;
}

std::vector<std::uint32_t> SortedEntries(const ShelfTape& slot, std::uint32_t folder, const ListingSort& sort) {
  const Tape& tape = slot.Tape();
  const std::span<const std::uint32_t> listed = slot.Served->Folders.Entries(tape, folder);
  // Copied because the lister's sequence is read-only here and the entries are about to be
  // reordered.
  std::vector<std::uint32_t> entries(listed.begin(), listed.end());
  const std::string_view column = sort.Column->Key;
  if (column == "name") {
    // The lister's order is turned round as a whole, so the folders that lead it come last when
    // names descend.
    if (sort.Descending) std::reverse(entries.begin(), entries.end());
    return entries;
  }
  std::vector<Key> values(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = tape.Entries[entries[i]];
    if (column == "size") values[i] = e.Size;
    else if (column == "date") {
      // An entry whose time gives no valid moment keeps an empty key and so goes last in either
      // direction.
      if (const std::optional<Moment> m = DosMoment(e.DosTime)) values[i] = MomentKey(*m);
    } else if (e.DescriptionLength != 0) {
      // Upper case makes descriptions that differ only in case sort as equal.
      values[i] = UpperCaseUtf8(tape.Utf8(tape.EntryDescription(e)));
    }
  }
  std::vector<std::uint32_t> sorted;
  sorted.reserve(entries.size());
  // OrderByKeys returns positions in `values`, which has to run parallel to `entries`; they are
  // turned back into entry numbers here.
  for (std::size_t i : OrderByKeys(values, sort.Descending)) sorted.push_back(entries[i]);
  return sorted;
}

// The listing's head: each column's title a link that sorts by it, the current one marked.
std::string ListingHead(const std::string& self, const ListingSort& sort) {
  std::string out = "<thead><tr>";
  for (const ListingColumn& c : kListingColumns) {
    const bool current = &c == sort.Column;
    const bool nextDescending = current ? !sort.Descending : c.DescendingFirst;
    out += "<th class=\"" + std::string(c.Class) + (current ? std::string(" sorted") + (sort.Descending ? " desc" : "") : "") + "\"";
    if (current) out += sort.Descending ? " aria-sort=\"descending\"" : " aria-sort=\"ascending\"";
    // The link carries neither page nor mark, so a newly chosen order starts on its first page.
    out += "><a href=\"" + EscapeHtml(self + "?sort=" + std::string(c.Key) + "&order=" + (nextDescending ? "desc" : "asc")) +
           "\">" + std::string(c.Title) + "</a></th>";
  }
  return out + "</tr></thead>\n";
}

// The links to a page's downloads; `address` gives each format's address (not yet escaped).
std::string DownloadLinks(const std::function<std::string(DownloadFormat)>& address) {
  return " <span class=\"downloads\">\u00B7 Download <a id=\"download-csv\" download href=\"" +
         EscapeHtml(address(DownloadFormat::Csv)) + "\">CSV</a>, <a id=\"download-jsonl\" download href=\"" +
         EscapeHtml(address(DownloadFormat::JsonLines)) + "\">JSON Lines</a></span>";
}

// A search of one tape (from its root) or of a folder and everything below it.
std::string ScopedSearchForm(const ShelfTape& slot, std::uint32_t folder) {
  // A form sent with GET replaces the query of its address with its own fields, so the tape and
  // the folder have to travel as hidden inputs.
  std::string out = "<form class=\"scoped\" id=\"scoped-search\" action=\"/find\" method=\"get\" role=\"search\">"
                    "<input type=\"hidden\" name=\"tape\" value=\"" + EscapeHtml(slot.Id) + "\">";
  if (folder != kTapeRoot)
    out += "<input type=\"hidden\" name=\"under\" value=\"" + EscapeHtml(slot.Served->Folders.AddressPath(slot.Tape(), folder)) + "\">";
  const char* const what = folder == kTapeRoot ? "Find on this tape" : "Find in this folder and below";
  out += std::string("<input type=\"search\" name=\"pattern\" placeholder=\"") + what + ": *.txt\" aria-label=\"" + what +
         "\"><button type=\"submit\">Find here</button></form>\n";
  return out;
}

}  // namespace

std::size_t PageNumber(const Query& query) {
  const auto text = query.Get("page");
  if (!text) return 1;
  std::size_t value = 0;
  for (char c : *text) {
    // The size is tested before the next digit is added, so the value cannot pass 1000000009,
    // which fits even 32 bits. Signs and spaces are refused as non-digits.
    if (c < '0' || c > '9' || value > 100000000) throw RequestError(400, "bad page number \"" + *text + "\"");
    value = value * 10 + std::size_t(c - '0');
  }
  // This also catches an empty text, for which the loop never runs.
  if (value == 0) throw RequestError(400, "bad page number \"" + *text + "\": pages count from 1");
  return value;
}

Response ShelfPage(const Shelf& shelf, const Query& query) {
  query.AllowOnly({"sort", "order"});
  // An empty parameter counts here as an absent one.
  const std::string sorted = query.Get("sort").value_or("");
  const std::string order = query.Get("order").value_or("");
  if (!sorted.empty() && std::none_of(std::begin(kColumns), std::end(kColumns), [&](const Column& c) { return c.Key == sorted; }))
    throw RequestError(400, "unknown column \"" + sorted + "\" to sort by");
  if (!order.empty() && order != "asc" && order != "desc")
    throw RequestError(400, "bad order \"" + order + "\": asc or desc");
  const auto column = std::find_if(std::begin(kColumns), std::end(kColumns), [&](const Column& c) { return c.Key == sorted; });
  // Without a sort column the search above ends at the table's end, which must not be
  // dereferenced; the order is then ascending.
  const bool descending = order.empty() ? (column != std::end(kColumns) && column->DescendingFirst) : order == "desc";

  std::vector<Key> keys;
  // With no column chosen the keys are all empty, and the stable sort leaves the tapes in the
  // shelf's order.
  for (const auto& t : shelf.Tapes) keys.push_back(sorted.empty() ? Key() : SortKey(t, sorted));
  const std::vector<std::size_t> rows = OrderByKeys(keys, descending);

  std::string body = "<h1>Shelf</h1>\n<p class=\"muted\">" + Count(shelf.Tapes.size()) +
                     (shelf.Tapes.size() == 1 ? " tape, " : " tapes, ") + Count(shelf.Total.Entries) + " entries";
  if (!shelf.Damaged.empty())
    body += ", " + Count(shelf.Damaged.size()) + (shelf.Damaged.size() == 1 ? " catalogue" : " catalogues") +
            " damaged (below)";
  body += "</p>\n<div class=\"scroll\"><table id=\"shelf\" class=\"stack\">\n" + ShelfHead(sorted, descending) + "<tbody>\n";
  for (std::size_t r : rows) body += ShelfRow(shelf.Tapes[r]);
  body += "</tbody>\n" + ShelfTotalRow(shelf) + "</table></div>\n";
  if (!shelf.Damaged.empty()) {
    body += "<h2 id=\"damaged-heading\">Catalogues that could not be read</h2>\n<div class=\"scroll\"><table id=\"damaged\">"
            "<thead><tr><th>Tape</th><th>Catalogue</th><th>Fault</th></tr></thead><tbody>\n";
    for (const auto& d : shelf.Damaged)
      body += "<tr class=\"damaged\"><td class=\"tape\">" + EscapeHtml(d.Tape) + "</td><td class=\"catalogue\">" +
              EscapeHtml(d.Catalogue) + "</td><td class=\"fault\">" + EscapeHtml(d.Fault) + "</td></tr>\n";
    body += "</tbody></table></div>\n";
  }
  return Response{200, kHtml, RenderPage("Shelf", body), {}};
}

Response FolderPage(const ShelfTape& slot, std::uint32_t folder, const Query& query) {
  query.AllowOnly({"mark", "page", "sort", "order", "format"});
  const Tape& tape = slot.Tape();
  const std::optional<DownloadFormat> download = DownloadFormatOf(query);
  const ListingSort sort = ListingSortOf(query);
  // Sorted before the download branch, so a file lists the entries in the same order as the page.
  const std::vector<std::uint32_t> entries = SortedEntries(slot, folder, sort);
  const std::string path = FolderPath(slot, folder);
  const std::string self = slot.FolderUrl(folder);

  if (download) {
    // A larger folder is refused outright instead of being cut short, so a file that is sent holds
    // the whole listing.
    if (entries.size() > kMaxDownloadEntries)
      throw RequestError(400, "This folder has " + std::to_string(entries.size()) + " entries; a download holds at most " +
                                  std::to_string(kMaxDownloadEntries) + ".");
    Download file(*download);
    for (std::uint32_t e : entries) file.Add(tape, e);
    std::string name = slot.Id;
    if (!path.empty()) name += "-" + slot.Served->Folders.AddressPath(tape, folder);
    // The name becomes a file's name, so slashes turn into dashes: "T1-a/b" becomes "T1-a-b".
    std::replace(name.begin(), name.end(), '/', '-');
    return file.Finish(name);
  }

  const std::optional<std::string> mark = query.Get("mark");
  // Division rounded up: at 100 a page, 250 entries give (250 + 99) / 100 = 3. An empty folder
  // still has one page, so page 1 of it is answered.
  const std::size_t pages = std::max<std::size_t>(1, (entries.size() + kFolderPageSize - 1) / kFolderPageSize);
  std::size_t page = PageNumber(query);
  std::optional<std::size_t> markedAt;
  if (mark) {
    // Searched in the order shown, because the page that holds the name depends on the sort. The
    // first entry of that name is the one kept.
    for (std::size_t i = 0; i < entries.size() && !markedAt; ++i)
      if (NameOf(tape, entries[i]) == *mark) markedAt = i;
    // A page asked for by number wins over the marked entry's page. At 100 a page, index 250 is on
    // page 250 / 100 + 1 = 3.
    if (markedAt && !query.Get("page")) page = *markedAt / kFolderPageSize + 1;
  }
  if (page > pages)
    throw RequestError(404, "This folder has " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
                                " of entries, not " + std::to_string(page) + ".");

  const std::vector<std::uint32_t> chain = Ancestry(tape, folder);
  const std::string title = slot.Id + ":/" + path;
  std::uint64_t size = 0;
  // Adds up the folder's whole listing, not just the entries on this page.
  for (std::uint32_t e : entries) size += tape.Entries[e].Size;
  // The addresses of this folder in the order shown, with more parameters.
  const std::string sorted = sort.Given ? "sort=" + std::string(sort.Column->Key) + "&order=" + (sort.Descending ? "desc" : "asc") : "";
  // Puts the order, if one was asked for, before further parameters, as in
  // "?sort=size&order=desc&page=2". The result is raw, so the users of this callback escape it.
  const auto address = [&](const std::string& more) {
    const std::string query = sorted.empty() ? more : more.empty() ? sorted : sorted + "&" + more;
    return query.empty() ? self : self + "?" + query;
  };

  std::string body = "<h1>" + EscapeHtml(title) + "</h1>\n" + Breadcrumb(slot, chain);
  body += "<p class=\"muted\" id=\"folder-summary\">" + Count(entries.size()) +
          (entries.size() == 1 ? " entry, " : " entries, ") + Bytes(size) + " \u00B7 " + FormatName(tape.Format) +
          " catalogue <span class=\"wide\">" + EscapeHtml(tape.Catalogue) + "</span>";
  if (!entries.empty() && entries.size() <= kMaxDownloadEntries)
    body += DownloadLinks([&](DownloadFormat f) { return address("format=" + std::string(DownloadParameter(f))); });
  body += "</p>\n";
  body += ScopedSearchForm(slot, folder);
  if (mark && !markedAt)
    body += "<p class=\"error\">No entry named \u201C" + EscapeHtml(*mark) + "\u201D in this folder.</p>\n";
  body += "<div class=\"tape-layout\">\n" + Tree(slot, chain) + "<div class=\"listing\">\n";
  const std::string pager = Pager(page, pages, [&](std::size_t p) { return address("page=" + std::to_string(p)); });
  body += pager + "<div class=\"scroll\"><table id=\"listing\" class=\"stack\">\n" + ListingHead(self, sort) + "<tbody>\n";
  // The root has no entry and so no parent to link to.
  if (folder != kTapeRoot)
    body += "<tr class=\"up\"><td class=\"name\"><a href=\"" + slot.FolderUrl(tape.Entries[folder].Parent) +
            "\" title=\"Up one folder\">..</a></td><td class=\"size\"></td><td class=\"date\"></td><td class=\"desc\"></td></tr>\n";
  const std::size_t first = (page - 1) * kFolderPageSize;
  // At 100 a page, page 3 covers indexes 200 to 299; the minimum stops a last page that is not
  // full at the end of the entries.
  for (std::size_t i = first; i < std::min(entries.size(), first + kFolderPageSize); ++i) {
    const std::uint32_t e = entries[i];
    const Entry& entry = tape.Entries[e];
    const std::string name = NameOf(tape, e);
    const bool isFolder = entry.Kind == EntryKind::Folder;
    // Several entries in a folder can share the marked name. Each of them is highlighted, but just
    // the one at markedAt gets the id, since an id may occur once in a document.
    const bool marked = mark && name == *mark;
    std::string classes = isFolder ? "folder" : "file";
    if (marked) classes += " marked";
    body += "<tr class=\"" + classes + "\"" + (marked && markedAt == i ? " id=\"marked\"" : "") + ">";
    if (isFolder)
      body += "<td class=\"name\"><a href=\"" + slot.FolderUrl(e) + "\">" + FolderLabel(slot, e) + "</a></td>";
    else
      body += "<td class=\"name\">" + EscapeHtml(name) + "</td>";
    body += "<td class=\"size num\">" + Bytes(entry.Size) + "</td><td class=\"date\">" + DateTime(entry.DosTime) +
            "</td><td class=\"desc\">" + Description(tape.Utf8(tape.EntryDescription(entry))) + "</td></tr>\n";
  }
  body += "</tbody></table></div>\n";
  if (entries.empty())
    body += std::string("<p class=\"empty\" id=\"empty\">") +
            (folder == kTapeRoot ? "This tape holds no entries." : "This folder is empty.") + "</p>\n";
  body += pager + "</div>\n</div>\n";
  return Response{200, kHtml, RenderPage(title, body), {}};
}

Response FindPage(const Shelf& shelf, const Query& query) {
  query.AllowOnly({"pattern", "path", "description", "type", "larger", "smaller", "newer", "older", "tape", "under",
                   "page", "format"});
  // Holds nothing when the query asks for no search; the page then shows the open form and some
  // help.
  const std::optional<Search> search = Search::FromQuery(query);
  const std::optional<DownloadFormat> download = DownloadFormatOf(query);
  // Escaped already, so the result goes straight into an attribute of the form.
  const auto value = [&](std::string_view name) { return EscapeHtml(query.Get(std::string(name)).value_or("")); };
  const std::string type = query.Get("type").value_or("");
  const SearchScope scope = search ? search->ScopeOn(shelf) : SearchScope{};

  if (download) {
    if (!search) throw RequestError(400, "a download of a search needs a pattern or a description");
    if (query.Get("page")) throw RequestError(400, "a download holds every hit of a search, not a page of them");
    // A page size equal to the limit puts every permitted hit on page 1. Matches counts the hits
    // beyond it too, which is how a search that is too large is noticed below.
    const SearchPage all = search->Run(shelf, 1, kMaxDownloadEntries, scope);
    if (all.Matches > kMaxDownloadEntries)
      throw RequestError(400, "This search has " + std::to_string(all.Matches) + " hits; a download holds at most " +
                                  std::to_string(kMaxDownloadEntries) + ". Narrow the search.");
    Download file(*download);
    // A hit names its tape by position in shelf.Tapes and its entry by index within that tape.
    for (const SearchHit& hit : all.Hits) file.Add(shelf.Tapes[hit.Tape].Tape(), hit.Entry);
    return file.Finish("search");
  }

  // The form folds away once there are hits to show, so that they start on the first screen.
  std::string body = "<h1>Search</h1>\n";
  if (scope.Tape) {
    const ShelfTape& slot = shelf.Tapes[*scope.Tape];
    // The second link repeats the search without its tape and folder, which widens it to the whole
    // shelf.
    body += "<p id=\"scope\">Within <a href=\"" + slot.FolderUrl(scope.Folder) + "\">" + EscapeHtml(slot.Id) + ":" +
            FolderPathLabel(slot, scope.Folder) + "</a>" + (scope.Folder == kTapeRoot ? "" : " and below") +
            " \u00B7 <a href=\"" + EscapeHtml("/find?" + search->QueryString({"tape", "under"})) +
            "\">the whole shelf</a></p>\n";
  }
  body += std::string("<details class=\"options\" id=\"search-options\"") + (search ? "" : " open") +
          "><summary>Search options</summary>\n<form class=\"search\" id=\"search-form\" action=\"/find\" method=\"get\">\n";
  body += "<label>Name pattern<input type=\"text\" name=\"pattern\" value=\"" + value("pattern") +
          "\" placeholder=\"*.txt, \u0434\u043e\u043a*, [ab]??.*\"></label>\n";
  body += "<label>Description holds<input type=\"text\" name=\"description\" value=\"" + value("description") +
          "\"></label>\n";
  body += "<label>Kind<select name=\"type\"><option value=\"\">files and folders</option><option value=\"f\"" +
          std::string(type == "f" ? " selected" : "") + ">files</option><option value=\"d\"" +
          std::string(type == "d" ? " selected" : "") + ">folders</option></select></label>\n";
  body += "<label>Larger than<input type=\"text\" name=\"larger\" value=\"" + value("larger") +
          "\" placeholder=\"100K, 2M, 1G\"></label>\n";
  body += "<label>Smaller than<input type=\"text\" name=\"smaller\" value=\"" + value("smaller") + "\"></label>\n";
  body += "<label>Dated from<input type=\"text\" name=\"newer\" value=\"" + value("newer") +
          "\" placeholder=\"YYYY-MM-DD\"></label>\n";
  body += "<label>Dated before<input type=\"text\" name=\"older\" value=\"" + value("older") +
          "\" placeholder=\"YYYY-MM-DD\"></label>\n";
  body += "<label class=\"check\"><input type=\"checkbox\" name=\"path\" value=\"1\"" +
          std::string(query.Get("path") ? " checked" : "") + ">Match the whole path (* also matches /)</label>\n";
  // Without these the scope would be lost when the form is sent again with other options.
  for (const char* hidden : {"tape", "under"})
    if (query.Get(hidden)) body += std::string("<input type=\"hidden\" name=\"") + hidden + "\" value=\"" + value(hidden) + "\">\n";
  body += "<div class=\"actions\"><button type=\"submit\">Find</button><a href=\"/find\">Clear</a></div>\n</form></details>\n";

  if (!search) {
    if (query.Get("page")) throw RequestError(400, "a page of a search needs a pattern or a description");
    body += "<p class=\"muted\">Patterns: <code>*</code> any text, <code>?</code> one character, <code>[abc]</code> "
            "one of them; Latin and Cyrillic letters match in either case.</p>\n";
    return Response{200, kHtml, RenderPage("Search", body), {}};
  }
  const std::size_t page = PageNumber(query);
  const SearchPage hits = search->Run(shelf, page, kSearchPageSize, scope);
  // Can be checked only after the run, which is what finds out how many pages there are.
  if (page > hits.Pages())
    throw RequestError(404, "This search has " + std::to_string(hits.Pages()) + (hits.Pages() == 1 ? " page" : " pages") +
                                " of hits, not " + std::to_string(page) + ".");

  // Built from the parsed search, without page or format, because the pager and the download links
  // each append their own.
  const std::string base = "/find?" + search->QueryString();
  body += "<p id=\"summary\">" + Count(hits.Matches) + (hits.Matches == 1 ? " hit" : " hits");
  if (hits.Matches > 0) {
    // With 50 hits a page, page 2 holding 7 hits reads "51–57 shown": (2 - 1) * 50 + 1 and (2 - 1)
    // * 50 + 7.
    body += ", " + Count((page - 1) * kSearchPageSize + 1) + "\u2013" +
            Count((page - 1) * kSearchPageSize + hits.Hits.size()) + " shown";
    // Past this limit the download branch above would refuse the request, so no link is offered.
    if (hits.Matches <= kMaxDownloadEntries)
      body += DownloadLinks([&](DownloadFormat f) { return base + "&format=" + std::string(DownloadParameter(f)); });
  }
  body += "</p>\n";
  const std::string pager = Pager(page, hits.Pages(), [&](std::size_t p) { return base + "&page=" + std::to_string(p); });
  if (!hits.Hits.empty()) {
    body += pager + "<div class=\"scroll\"><table id=\"hits\" class=\"stack\">\n<thead><tr><th class=\"tape\">Tape</th>"
                    "<th class=\"name\">Name</th><th class=\"folder\">Folder</th><th class=\"size num\">Size</th>"
                    "<th class=\"date\">Date</th><th class=\"desc\">Description</th></tr></thead>\n<tbody>\n";
    for (const SearchHit& hit : hits.Hits) {
      const ShelfTape& slot = shelf.Tapes[hit.Tape];
      const Tape& tape = slot.Tape();
      const Entry& entry = tape.Entries[hit.Entry];
      const std::string name = NameOf(tape, hit.Entry);
      body += std::string("<tr class=\"") + (entry.Kind == EntryKind::Folder ? "folder" : "file") + "\">";
      body += "<td class=\"tape\"><a href=\"" + FolderAddress(slot.Id, "") + "\">" + EscapeHtml(slot.Id) + "</a></td>";
      body += "<td class=\"name\"><a href=\"" + EscapeHtml(slot.EntryUrl(hit.Entry)) + "\">" +
              (entry.Kind == EntryKind::Folder ? FolderLabel(slot, hit.Entry) : EscapeHtml(name)) + "</a></td>";
      // For an entry at the top of a tape the parent is kTapeRoot, and the label is then a plain
      // "/".
      body += "<td class=\"folder\"><a href=\"" + slot.FolderUrl(entry.Parent) + "\">" +
              FolderPathLabel(slot, entry.Parent) + "</a></td>";
      body += "<td class=\"size num\">" + Bytes(entry.Size) + "</td><td class=\"date\">" + DateTime(entry.DosTime) +
              "</td><td class=\"desc\">" + Description(tape.Utf8(tape.EntryDescription(entry))) + "</td></tr>\n";
    }
    body += "</tbody></table></div>\n" + pager;
  }
  // The pattern is handed on so that the search field in the top bar shows it as well.
  return Response{200, kHtml, RenderPage("Search", body, search->Value("pattern")), {}};
}

}  // namespace tapeshelf::serve
