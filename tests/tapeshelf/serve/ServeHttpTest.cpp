// `tapeshelf serve` over HTTP: the program started on a free loopback port over a shelf built
// by code, every page and API call, the table of bad requests, and catalogues changing on
// disk while it serves.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <thread>
#include <tuple>

#include "tapeshelf/serve/WebText.h"
#include "tests/support/AvtBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TdrBuilder.h"
#include "tests/tapeshelf/serve/ServerProcess.h"
#include "tests/tapeshelf/support/CommandRun.h"

namespace {

using fixture::TdrDate;
using fixture::TdrFile;
using fixture::TdrFolder;
using fixture::TdrTape;
using fixture::TdrTime;
using Json = nlohmann::ordered_json;

// Code page 866 of the Cyrillic texts used here.
const std::string kGames866 = "\x88\x83\x90\x9B.LST";                    // ИГРЫ.LST
const std::string kReport866 = "\x8E\x92\x97\xF0\x92.DOC";               // ОТЧЁТ.DOC
const std::string kYearly866 = "\x83\xAE\xA4\xAE\xA2\xAE\xA9 \xAE\xE2\xE7\xF1\xE2";  // Годовой отчёт

// TAPE01.TDR, in the catalogue's own order (sub-folders first, then files):
//   ARCHIVE/OLD/OLD.ZIP 5000      DOCS/ОТЧЁТ.DOC 20000 "Годовой отчёт", DOCS/README.TXT 1500
//   EMPTY/ (nothing)              BIG/F0000.DAT .. F1199.DAT (size 100 + j)
//   ZETA.TXT 100, ALPHA.TXT 200 "<b>bold</b> & \"quoted\"", ИГРЫ.LST 300
TdrTape Tape01() {
  TdrTape tape;
  std::vector<fixture::TdrFileRow> big;
  for (int j = 0; j < 1200; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.DAT", j);
    big.push_back(TdrFile(name, std::uint32_t(100 + j)));
  }
  tape.Root = TdrFolder("",
                        {TdrFile("ZETA.TXT", 100), TdrFile("ALPHA.TXT", 200).Described("<b>bold</b> & \"quoted\""),
                         TdrFile(kGames866, 300)},
                        {TdrFolder("ARCHIVE", {}, {TdrFolder("OLD", {TdrFile("OLD.ZIP", 5000)})}),
                         TdrFolder("DOCS", {TdrFile(kReport866, 20000).Described(kYearly866), TdrFile("README.TXT", 1500)}),
                         TdrFolder("EMPTY"), TdrFolder("BIG", big)});
  return tape;
}

// TAPE02.TDR: MOVIE.AVI 700,000,000 (2003-02-01), MUSIC/SONG.MP3 4096, and two folders named
// SAME (SAME/ONE.TXT, SAME/TWO.TXT), as a TDR folder table may list them.
TdrTape Tape02() {
  TdrTape tape;
  tape.RecordedSeconds = 7200;
  tape.Root = TdrFolder("", {TdrFile("MOVIE.AVI", 700000000).Dated(TdrDate(2003, 2, 1), TdrTime(10, 0, 0))},
                        {TdrFolder("MUSIC", {TdrFile("SONG.MP3", 4096)}), TdrFolder("SAME", {TdrFile("ONE.TXT", 1)}),
                         TdrFolder("SAME", {TdrFile("TWO.TXT", 2)})});
  return tape;
}

struct Answer {
  int Status = -1;
  std::string ContentType, Location, Body, Disposition;
};

Answer Get(const fixture::ServerProcess& server, const std::string& target, const std::string& method = "GET") {
  httplib::Client client(server.Host(), server.Port());
  client.set_read_timeout(30);
  client.set_url_encode(false);  // the targets are written as they are to be sent
  httplib::Request request;
  request.method = method;
  request.path = target;
  const auto result = client.send(request);
  if (!result) return {};
  return {result->status, result->get_header_value("Content-Type"), result->get_header_value("Location"), result->body,
          result->get_header_value("Content-Disposition")};
}

// Positions of the texts in the body, in order; fails when one is missing or out of order.
void ExpectInOrder(const std::string& body, const std::vector<std::string>& texts, const std::string& where) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    const std::size_t found = body.find(text, at);
    ASSERT_NE(found, std::string::npos) << where << ": \"" << text << "\" missing or out of order in\n"
                                        << body.substr(body.find("<main>"), 3000);
    at = found + text.size();
  }
}

// A page and texts of its body, in order.
struct PageCase {
  std::string Target;
  std::vector<std::string> InOrder;
};

void ExpectPages(const fixture::ServerProcess& server, std::span<const PageCase> cases) {
  for (const PageCase& c : cases) {
    const Answer a = Get(server, c.Target);
    ASSERT_EQ(a.Status, 200) << c.Target << "\n" << a.Body;
    ExpectInOrder(a.Body, c.InOrder, c.Target);
  }
}

class ServeHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fixture::TempFolder;
    fixture::WriteTdr(folder_->File("shelf/TAPE01.TDR"), Tape01());
    fixture::WriteTdr(folder_->File("shelf/more/TAPE02.TDR"), Tape02());
    fixture::WriteText(folder_->File("shelf/JUNK.AVT"), "JUNK");
    server_ = new fixture::ServerProcess(fixture::ProgramPath("tapeshelf"), {folder_->File("shelf")});
  }
  static void TearDownTestSuite() {
    delete server_;
    delete folder_;
  }
  static std::string Shelf() { return folder_->File("shelf"); }

  static fixture::TempFolder* folder_;
  static fixture::ServerProcess* server_;
};

fixture::TempFolder* ServeHttp::folder_ = nullptr;
fixture::ServerProcess* ServeHttp::server_ = nullptr;

TEST_F(ServeHttp, PrintsTheAddressToOpen) {
  EXPECT_NE(server_->Banner().find("2 tapes, 1218 entries, 1 damaged"), std::string::npos) << server_->Banner();
  EXPECT_NE(server_->Banner().find("Open http://127.0.0.1:" + std::to_string(server_->Port()) + "/ in a browser"),
            std::string::npos)
      << server_->Banner();
}

TEST_F(ServeHttp, PagesShowTheShelfTapesFoldersAndSearches) {
  struct Case {
    std::string Target;
    std::vector<std::string> InOrder;  // texts of the body, in this order
  } cases[] = {
      // The shelf: both tapes, the total row, the damaged catalogue with its fault.
      {"/", {"<a href=\"/tape/TAPE01/\">TAPE01</a>", "<a href=\"/tape/TAPE02/\">TAPE02</a>", "Total: 2 tapes",
             "<td class=\"entries num\">1\u202F218</td>", "Catalogues that could not be read", "JUNK.AVT",
             "not a catalogue"}},
      {"/?sort=entries&order=asc", {"aria-sort=\"ascending\"", ">TAPE02<", ">TAPE01<"}},
      {"/?sort=entries&order=desc", {"aria-sort=\"descending\"", ">TAPE01<", ">TAPE02<"}},
      {"/?sort=bytes", {"aria-sort=\"descending\"", ">TAPE02<", ">TAPE01<"}},
      {"/?sort=tape", {"aria-sort=\"ascending\"", ">TAPE01<", ">TAPE02<"}},
      // The TDR figures: a bar and its numbers.
      {"/", {"<meter min=\"0\"", "MB used", "MB free", "min recorded"}},
      // The root in the lister's order: folders that hold something by name, then files and
      // the empty folder by name, Cyrillic after Latin.
      {"/tape/TAPE01/",
       {"<span class=\"here\" aria-current=\"page\">TAPE01</span>", "id=\"listing\"", ">ARCHIVE</a>", ">BIG</a>",
        ">DOCS</a>", ">ALPHA.TXT<", ">EMPTY</a>", ">ZETA.TXT<", ">ИГРЫ.LST<"}},
      {"/tape/TAPE01/", {"&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;"}},
      // A folder: breadcrumb, the way up, its entries with sizes; its size is its subtree's.
      {"/tape/TAPE01/ARCHIVE/OLD/",
       {"<a href=\"/tape/TAPE01/\">TAPE01</a>", "<a href=\"/tape/TAPE01/ARCHIVE/\">ARCHIVE</a>",
        "<span class=\"here\" aria-current=\"page\">OLD</span>", "<tr class=\"up\"><td class=\"name\"><a href=\"/tape/TAPE01/ARCHIVE/\"",
        ">OLD.ZIP<", "5\u202F000 bytes"}},
      {"/tape/TAPE01/", {">ARCHIVE</a>", "5\u202F000 bytes"}},
      {"/tape/TAPE01/DOCS/", {">README.TXT<", ">ОТЧЁТ.DOC<", "Годовой отчёт"}},
      // A large folder in pages; a marked entry opens its page.
      {"/tape/TAPE01/BIG/", {"Page 1 of 3", ">F0000.DAT<", ">F0499.DAT<", "rel=\"next\" href=\"/tape/TAPE01/BIG/?page=2\""}},
      {"/tape/TAPE01/BIG/?page=3", {"rel=\"prev\"", ">F1000.DAT<", ">F1199.DAT<"}},
      {"/tape/TAPE01/BIG/?mark=F0777.DAT", {"Page 2 of 3", "<tr class=\"file marked\" id=\"marked\"><td class=\"name\">F0777.DAT<"}},
      {"/tape/TAPE01/DOCS/?mark=NOTHERE.TXT", {"No entry named \u201CNOTHERE.TXT\u201D"}},
      // The tree shows the way down to the current folder.
      {"/tape/TAPE01/ARCHIVE/OLD/", {"id=\"tree\"", ">ARCHIVE</a><ul><li class=\"current\"><a href=\"/tape/TAPE01/ARCHIVE/OLD/\""}},
      // Searches: hits link to their folder with the entry marked.
      {"/find?pattern=*.txt",
       {"5 hits", "<a href=\"/tape/TAPE01/?mark=ZETA.TXT#marked\">ZETA.TXT</a>", ">ALPHA.TXT<",
        "<a href=\"/tape/TAPE01/DOCS/?mark=README.TXT#marked\">README.TXT</a>"}},
      {"/find?pattern=%D0%BE%D1%82%D1%87%D1%91%D1%82*", {"1 hit", ">ОТЧЁТ.DOC<"}},  // отчёт*
      {"/find?description=%D0%93%D0%9E%D0%94%D0%9E%D0%92%D0%9E%D0%99", {"1 hit", ">ОТЧЁТ.DOC<"}},  // ГОДОВОЙ
      {"/find?pattern=*/old/*&path=1", {"checked", "1 hit", ">OLD.ZIP<"}},
      {"/find?pattern=*.lst", {"1 hit", "<a href=\"/tape/TAPE01/?mark=%D0%98%D0%93%D0%A0%D0%AB.LST#marked\">ИГРЫ.LST</a>"}},
      {"/find?pattern=*&type=d", {"8 hits"}},
      // Folders of one name: the second and later in listing order are NAME:2, NAME:3; the
      // lister shows equal names in the reverse of the catalogue's order.
      {"/tape/TAPE02/", {"<a href=\"/tape/TAPE02/SAME/\">SAME</a>", "<a href=\"/tape/TAPE02/SAME:2/\">SAME <span class=\"repeat\">(2)</span></a>"}},
      {"/tape/TAPE02/SAME/", {"<span class=\"here\" aria-current=\"page\">SAME</span>", ">TWO.TXT<"}},
      {"/tape/TAPE02/SAME:2/", {"<span class=\"here\" aria-current=\"page\">SAME <span class=\"repeat\">(2)</span></span>", ">ONE.TXT<"}},
      {"/find?pattern=ONE.TXT", {"<a href=\"/tape/TAPE02/SAME:2/?mark=ONE.TXT#marked\">ONE.TXT</a>"}},
      {"/find?pattern=F*&larger=1000&smaller=1100", {"99 hits", ">F0901.DAT<", ">F0999.DAT<"}},
      {"/find?pattern=*&newer=2003-02-01&older=2003-02-01T10:00:01", {"1 hit", ">MOVIE.AVI<"}},
      {"/find?pattern=F*&type=f&page=2",
       {"1\u202F200 hits, 101\u2013200 shown", "Page 2 of 12", ">F0100.DAT<", ">F0199.DAT<",
        "href=\"/find?pattern=F%2A&amp;type=f&amp;page=3\""}},
      {"/find?pattern=NOTHING*", {"0 hits"}},
      {"/find", {"id=\"search-form\"", "name=\"pattern\"", "name=\"description\"", "name=\"type\"", "name=\"larger\"",
                 "name=\"smaller\"", "name=\"newer\"", "name=\"older\"", "name=\"path\""}},
      {"/style.css", {"body", "@media (max-width: 640px)"}},
  };
  for (const Case& c : cases) {
    const Answer a = Get(*server_, c.Target);
    ASSERT_EQ(a.Status, 200) << c.Target << "\n" << a.Body;
    EXPECT_EQ(a.ContentType, c.Target == "/style.css" ? "text/css; charset=utf-8" : "text/html; charset=utf-8") << c.Target;
    ExpectInOrder(a.Body, c.InOrder, c.Target);
  }
  // A search's first page shows no more than a page of hits.
  const Answer all = Get(*server_, "/find?pattern=*");
  EXPECT_NE(all.Body.find("1\u202F218 hits, 1\u2013100 shown"), std::string::npos);
}

// Page numbers: the first, the last and two on either side of the current page; a gap of
// one page shows that page, a longer one an ellipsis.
std::string PageLink(const std::string& base, int page) {
  return "<a class=\"page\" href=\"" + base + "page=" + std::to_string(page) + "\" aria-label=\"Page " +
         std::to_string(page) + "\">" + std::to_string(page) + "</a>";
}
std::string CurrentPage(int page) {
  return "<span class=\"page current\" aria-current=\"page\">" + std::to_string(page) + "</span>";
}
const std::string kGap = "<span class=\"gap\">\u2026</span>";

TEST_F(ServeHttp, PagersShowTheFirstTheLastAndNearbyPageNumbers) {
  const std::string search = "/find?pattern=F%2A&amp;type=f&amp;";  // 12 pages of hits
  const std::string big = "/tape/TAPE01/BIG/?";                     // 3 pages of entries
  struct Case {
    std::string Target;
    std::vector<std::string> Pages;  // the pager's numbers, all of them, in order
  } cases[] = {
      {"/find?pattern=F*&type=f", {CurrentPage(1), PageLink(search, 2), PageLink(search, 3), kGap, PageLink(search, 12)}},
      {"/find?pattern=F*&type=f&page=5",
       {PageLink(search, 1), PageLink(search, 2), PageLink(search, 3), PageLink(search, 4), CurrentPage(5),
        PageLink(search, 6), PageLink(search, 7), kGap, PageLink(search, 12)}},
      {"/find?pattern=F*&type=f&page=6",
       {PageLink(search, 1), kGap, PageLink(search, 4), PageLink(search, 5), CurrentPage(6), PageLink(search, 7),
        PageLink(search, 8), kGap, PageLink(search, 12)}},
      {"/find?pattern=F*&type=f&page=12",
       {PageLink(search, 1), kGap, PageLink(search, 10), PageLink(search, 11), CurrentPage(12)}},
      {"/tape/TAPE01/BIG/?page=2", {PageLink(big, 1), CurrentPage(2), PageLink(big, 3)}},
      // Sorted pages keep their order in the addresses of the others.
      {"/tape/TAPE01/BIG/?sort=size&order=desc",
       {CurrentPage(1), PageLink(big + "sort=size&amp;order=desc&amp;", 2), PageLink(big + "sort=size&amp;order=desc&amp;", 3)}},
  };
  for (const Case& c : cases) {
    const Answer a = Get(*server_, c.Target);
    ASSERT_EQ(a.Status, 200) << c.Target;
    const std::size_t from = a.Body.find("<span class=\"pages\">"), to = a.Body.find("</span><span class=\"of muted\">");
    ASSERT_NE(from, std::string::npos) << c.Target;
    std::string expected;
    for (const std::string& p : c.Pages) expected += p;
    EXPECT_EQ(a.Body.substr(from + 20, to - from - 20), expected) << c.Target;
  }
}

TEST_F(ServeHttp, FoldersSortByTheirColumnsAndSayWhenEmpty) {
  const PageCase cases[] = {
      // By size, the largest first (a folder's size is its subtree's); the heading marks it and
      // its next click turns the order.
      {"/tape/TAPE01/?sort=size",
       {"aria-sort=\"descending\"><a href=\"/tape/TAPE01/?sort=size&amp;order=asc\">Size</a>", ">BIG</a>", ">DOCS</a>",
        ">ARCHIVE</a>", ">ИГРЫ.LST<", ">ALPHA.TXT<", ">ZETA.TXT<", ">EMPTY</a>"}},
      {"/tape/TAPE01/?sort=size&order=asc", {">EMPTY</a>", ">ZETA.TXT<", ">ALPHA.TXT<", ">ИГРЫ.LST<", ">ARCHIVE</a>", ">DOCS</a>", ">BIG</a>"}},
      // By name is the lister's order; its reverse the other way round.
      {"/tape/TAPE01/",
       {"<th class=\"name sorted\" aria-sort=\"ascending\"><a href=\"/tape/TAPE01/?sort=name&amp;order=desc\">Name</a>",
        "<a href=\"/tape/TAPE01/?sort=size&amp;order=desc\">Size</a>", "<a href=\"/tape/TAPE01/?sort=date&amp;order=desc\">Date</a>",
        "<a href=\"/tape/TAPE01/?sort=description&amp;order=asc\">Description</a>"}},
      {"/tape/TAPE01/?sort=name&order=desc", {">ИГРЫ.LST<", ">ZETA.TXT<", ">EMPTY</a>", ">ALPHA.TXT<", ">DOCS</a>", ">BIG</a>", ">ARCHIVE</a>"}},
      // Entries without a date or a description go last in either order.
      {"/tape/TAPE02/?sort=date", {"aria-sort=\"descending\"", ">MOVIE.AVI<", ">MUSIC</a>"}},
      {"/tape/TAPE02/?sort=date&order=asc", {">MUSIC</a>", ">MOVIE.AVI<"}},
      {"/tape/TAPE01/?sort=description&order=desc", {">ALPHA.TXT<", ">ARCHIVE</a>", ">BIG</a>"}},
      // The way up stays first; a marked entry is found on its page of the sorted listing.
      {"/tape/TAPE01/BIG/?sort=size&order=desc", {"<tr class=\"up\">", ">F1199.DAT<", ">F0700.DAT<"}},
      {"/tape/TAPE01/BIG/?sort=size&order=desc&mark=F0100.DAT", {"Page 3 of 3", "id=\"marked\"><td class=\"name\">F0100.DAT<"}},
      // An empty folder says so.
      {"/tape/TAPE01/EMPTY/", {"0 entries", "<tr class=\"up\">", "<p class=\"empty\" id=\"empty\">This folder is empty.</p>"}},
  };
  ExpectPages(*server_, cases);
  EXPECT_EQ(Get(*server_, "/tape/TAPE01/DOCS/").Body.find("id=\"empty\""), std::string::npos);
}

TEST_F(ServeHttp, SearchesKeepToATapeOrAFolderAndBelow) {
  const PageCase cases[] = {
      // The tape's and the folder's own search forms.
      {"/tape/TAPE01/",
       {"id=\"scoped-search\" action=\"/find\"", "<input type=\"hidden\" name=\"tape\" value=\"TAPE01\"><input type=\"search\""}},
      {"/tape/TAPE02/SAME:2/",
       {"id=\"scoped-search\"", "<input type=\"hidden\" name=\"tape\" value=\"TAPE02\"><input type=\"hidden\" name=\"under\" value=\"SAME:2\">"}},
      // What they find: *.txt is 5 hits on the shelf.
      {"/find?pattern=*.txt&tape=TAPE01",
       {"<p id=\"scope\">Within <a href=\"/tape/TAPE01/\">TAPE01:/</a> \u00B7 <a href=\"/find?pattern=%2A.txt\">the whole shelf</a>",
        "<input type=\"hidden\" name=\"tape\" value=\"TAPE01\">", "3 hits", ">ZETA.TXT<", ">ALPHA.TXT<", ">README.TXT<"}},
      {"/find?pattern=*.txt&tape=TAPE01&under=DOCS", {"Within <a href=\"/tape/TAPE01/DOCS/\">TAPE01:/DOCS</a> and below", "1 hit", ">README.TXT<"}},
      {"/find?pattern=*&tape=TAPE01&under=ARCHIVE", {"2 hits", ">OLD</a>", ">OLD.ZIP<"}},
      {"/find?pattern=*.txt&tape=TAPE02&under=SAME:2",
       {"TAPE02:/SAME <span class=\"repeat\">(2)</span></a> and below", "1 hit", ">ONE.TXT<"}},
      // Other pages of a kept search stay kept.
      {"/find?pattern=*&tape=TAPE01&under=BIG", {"1\u202F200 hits", "href=\"/find?pattern=%2A&amp;tape=TAPE01&amp;under=BIG&amp;page=2\""}},
      // A hit in the second of two folders of one name shows its number in the folder column.
      {"/find?pattern=ONE.TXT", {"<td class=\"folder\"><a href=\"/tape/TAPE02/SAME:2/\">/SAME <span class=\"repeat\">(2)</span></a></td>"}},
      {"/find?pattern=TWO.TXT", {"<td class=\"folder\"><a href=\"/tape/TAPE02/SAME/\">/SAME</a></td>"}},
      // The options fold away once a search shows hits.
      {"/find", {"<details class=\"options\" id=\"search-options\" open>"}},
      {"/find?pattern=*.txt", {"<details class=\"options\" id=\"search-options\"><summary>", "5 hits"}},
  };
  ExpectPages(*server_, cases);
  const Json api = Json::parse(Get(*server_, "/api/find?pattern=*&tape=TAPE02&under=SAME").Body);
  EXPECT_EQ(api["matches"], 1);
  EXPECT_EQ(api["entries"][0]["path"], "SAME/TWO.TXT");
}

TEST_F(ServeHttp, SearchesAndFoldersDownloadAsTheCsvAndJsonLinesOfTapeshelf) {
  // A search: every hit, as `tapeshelf find` writes them.
  for (const auto& [format, option, type] :
       {std::tuple{"csv", "--csv", "text/csv; charset=utf-8"}, std::tuple{"jsonl", "--json", "application/jsonl; charset=utf-8"}}) {
    const Answer a = Get(*server_, std::string("/find?pattern=*.t%3Ft&format=") + format);
    ASSERT_EQ(a.Status, 200) << format;
    EXPECT_EQ(a.ContentType, type);
    EXPECT_EQ(a.Disposition, std::string("attachment; filename=\"search.") + format + "\"; filename*=UTF-8''search." + format);
    EXPECT_EQ(a.Body, fixture::RunTapeshelf({"find", option, "*.t?t", Shelf()}).Out) << format;
    const Answer all = Get(*server_, std::string("/find?pattern=*&format=") + format);
    EXPECT_EQ(all.Body, fixture::RunTapeshelf({"find", option, "*", Shelf()}).Out) << format;
  }
  // A folder: its entries as `tapeshelf ls` writes them, in the order the page shows.
  const Answer csv = Get(*server_, "/tape/TAPE01/DOCS/?format=csv");
  EXPECT_EQ(csv.Disposition, "attachment; filename=\"TAPE01-DOCS.csv\"; filename*=UTF-8''TAPE01-DOCS.csv");
  const std::string ls = fixture::RunTapeshelf({"ls", "--csv", Shelf() + "/TAPE01.TDR", "DOCS"}).Out;
  std::vector<std::string> lines;  // the header, ОТЧЁТ.DOC, README.TXT
  for (std::size_t from = 0, end; (end = ls.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(ls.substr(from, end + 2 - from));
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_NE(lines[2].find("DOCS/README.TXT"), std::string::npos);
  EXPECT_EQ(csv.Body, lines[0] + lines[2] + lines[1]);
  const Answer sorted = Get(*server_, "/tape/TAPE01/DOCS/?sort=size&format=jsonl");
  EXPECT_EQ(sorted.Body, fixture::RunTapeshelf({"ls", "--json", Shelf() + "/TAPE01.TDR", "DOCS"}).Out);
  // The pages link to their downloads.
  ExpectInOrder(Get(*server_, "/tape/TAPE02/SAME:2/").Body,
                {"id=\"download-csv\" download href=\"/tape/TAPE02/SAME:2/?format=csv\"",
                 "id=\"download-jsonl\" download href=\"/tape/TAPE02/SAME:2/?format=jsonl\""},
                "folder");
  ExpectInOrder(Get(*server_, "/find?pattern=*.txt&tape=TAPE01").Body,
                {"href=\"/find?pattern=%2A.txt&amp;tape=TAPE01&amp;format=csv\"", "href=\"/find?pattern=%2A.txt&amp;tape=TAPE01&amp;format=jsonl\""},
                "search");
  // (The client shows the header decoded: it is sent as filename*=UTF-8''TAPE02-SAME%3A2.csv.)
  EXPECT_EQ(Get(*server_, "/tape/TAPE02/SAME:2/?format=csv").Disposition,
            "attachment; filename=\"TAPE02-SAME_2.csv\"; filename*=UTF-8''TAPE02-SAME:2.csv");
}

TEST_F(ServeHttp, AddressesWithoutTheirFinalSlashOrInAnotherCaseLeadToTheirPage) {
  struct Case {
    std::string Target, Location;
  } cases[] = {
      {"/tape/TAPE01", "/tape/TAPE01/"},
      {"/tape/TAPE01?mark=ZETA.TXT", "/tape/TAPE01/?mark=ZETA.TXT"},
      {"/tape/TAPE01/DOCS", "/tape/TAPE01/DOCS/"},
      {"/tape/TAPE01/DOCS/README.TXT", "/tape/TAPE01/DOCS/?mark=README.TXT#marked"},
      // (The client shows the Location header decoded; the pages' own links are checked encoded.)
      {"/tape/TAPE01/%D0%98%D0%93%D0%A0%D0%AB.LST", "/tape/TAPE01/?mark=ИГРЫ.LST#marked"},
      {"/tape/", "/"},
      // Typed in another case: to the address of the one tape or folder it can mean.
      {"/tape/tape01/docs/", "/tape/TAPE01/docs/"},
      {"/tape/TAPE01/docs/", "/tape/TAPE01/DOCS/"},
      {"/tape/TAPE01/archive/Old/", "/tape/TAPE01/ARCHIVE/OLD/"},
  };
  for (const Case& c : cases) {
    const Answer a = Get(*server_, c.Target);
    EXPECT_EQ(a.Status, 301) << c.Target;
    EXPECT_EQ(a.Location, c.Location) << c.Target;
  }
}

TEST_F(ServeHttp, BadRequestsGetAClearFourHundredAnswer) {
  const std::string longPattern(1100, 'a');
  struct Case {
    std::string Method, Target;
    int Status;
    std::string Message;  // part of the message shown
  } cases[] = {
      {"GET", "/tape/NOPE/", 404, "no tape \u201CNOPE\u201D"},
      {"GET", "/tape/TAPE01/NOPE/", 404, "no folder \u201C/NOPE\u201D on tape TAPE01"},
      {"GET", "/tape/TAPE01/ZETA.TXT/", 404, "no folder"},
      {"GET", "/tape/TAPE01/NOPE/ZETA.TXT", 404, "no folder"},
      {"GET", "/tape/TAPE01//", 404, "no folder"},
      {"GET", "/tape/TAPE02/SAME:3/", 404, "no folder"},
      {"GET", "/tape/TAPE02/same/", 404, "no folder"},  // two folders SAME: the case cannot tell
      {"GET", "/tape/TAPE01/BIG/?page=4", 404, "3 pages"},
      {"GET", "/tape/TAPE01/?page=0", 400, "page"},
      {"GET", "/tape/TAPE01/?page=x", 400, "page"},
      {"GET", "/tape/TAPE01/?colour=red", 400, "Unknown parameter \"colour\""},
      {"GET", "/tape/TAPE01/?sort=colour", 400, "unknown column \"colour\""},
      {"GET", "/tape/TAPE01/?sort=size&order=up", 400, "bad order"},
      {"GET", "/find?pattern=%5Babc", 400, "bad pattern"},
      {"GET", "/find?pattern=" + longPattern, 400, "longer than 1024"},
      {"GET", "/find?pattern=*&newer=2001-02-30", 400, "invalid date '2001-02-30' for newer"},
      {"GET", "/find?pattern=*&older=yesterday", 400, "invalid date 'yesterday' for older"},
      {"GET", "/find?pattern=*&larger=12Q", 400, "invalid size '12Q' for larger"},
      {"GET", "/find?pattern=*&smaller=-1", 400, "invalid size '-1' for smaller"},
      {"GET", "/find?pattern=*&type=x", 400, "invalid type 'x'"},
      {"GET", "/find?pattern=*&path=yes", 400, "for path"},
      {"GET", "/find?pattern=*&page=99", 404, "13 pages"},
      {"GET", "/find?page=2", 400, "needs a pattern"},
      {"GET", "/find?pattern=a&pattern=b", 400, "more than once"},
      {"GET", "/find?pattern=*&tape=NOPE", 404, "no tape \u201CNOPE\u201D"},
      {"GET", "/find?pattern=*&tape=TAPE01&under=NOPE", 404, "no folder \u201C/NOPE\u201D on tape TAPE01"},
      {"GET", "/find?pattern=*&under=DOCS", 400, "under needs a tape"},
      {"GET", "/find?pattern=*&format=xml", 400, "invalid format 'xml'"},
      {"GET", "/find?format=csv", 400, "needs a pattern"},
      {"GET", "/find?pattern=*&format=csv&page=2", 400, "every hit"},
      {"GET", "/tape/TAPE01/?format=pdf", 400, "invalid format 'pdf'"},
      {"GET", "/api/find?pattern=*&tape=TAPE02&under=SAME:3", 404, "no folder"},
      {"GET", "/?sort=colour", 400, "unknown column \"colour\""},
      {"GET", "/?sort=tape&order=up", 400, "bad order"},
      {"GET", "/?colour=red", 400, "Unknown parameter \"colour\""},
      {"GET", "/%ZZ", 400, "malformed escape"},
      {"GET", "/tape/%C3%28/", 400, "not UTF-8"},
      {"GET", "/find?pattern=%00", 400, "malformed escape"},
      {"GET", "/find?pattern=" + std::string(4100, 'a'), 414, "longer than 4096"},
      {"GET", "/find?pattern=" + std::string(9000, 'a'), 414, "too long"},
      {"GET", "/nothing", 404, "Nothing is at this address"},
      {"GET", "/../../etc/passwd", 404, "Nothing"},
      {"GET", "/tape/TAPE01/../../../etc/passwd", 404, "no folder"},
      {"GET", "/style.css/../../etc/passwd", 404, "Nothing"},
      {"POST", "/", 405, "read-only"},
      {"PUT", "/tape/TAPE01/", 405, "read-only"},
      {"BREW", "/", 400, "malformed"},
      // The API answers in JSON.
      {"DELETE", "/api/tapes", 405, "read-only"},
      {"GET", "/api/nothing", 404, "no such API call"},
      {"GET", "/api/tapes?x=1", 400, "Unknown parameter"},
      {"GET", "/api/ls", 400, "which tape"},
      {"GET", "/api/ls?tape=NOPE", 404, "no tape 'NOPE'"},
      {"GET", "/api/ls?tape=TAPE01&path=NOPE", 404, "no folder 'NOPE'"},
      {"GET", "/api/ls?tape=TAPE01&path=BIG&per_page=100&page=13", 404, "12 pages"},
      {"GET", "/api/find", 400, "needs a pattern"},
      {"GET", "/api/find?pattern=%5B", 400, "bad pattern"},
      {"GET", "/api/find?pattern=*&per_page=0", 400, "per_page"},
      {"GET", "/api/find?pattern=*&per_page=5000", 400, "per_page"},
      {"GET", "/api/find?pattern=*&newer=2020-13-01", 400, "invalid date"},
      {"GET", "/api/find?pattern=%FF", 400, "not UTF-8"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.Method + " " + c.Target.substr(0, 80);
    const Answer a = Get(*server_, c.Target, c.Method);
    EXPECT_EQ(a.Status, c.Status) << shown << "\n" << a.Body.substr(0, 400);
    const bool api = c.Target.rfind("/api/", 0) == 0;
    if (api) {
      EXPECT_EQ(a.ContentType, "application/json; charset=utf-8") << shown;
      const Json error = Json::parse(a.Body, nullptr, false);
      ASSERT_TRUE(error.is_object()) << shown;
      EXPECT_EQ(error["status"], c.Status) << shown;
      EXPECT_NE(error["error"].get<std::string>().find(c.Message), std::string::npos) << shown << ": " << error["error"];
    } else {
      EXPECT_EQ(a.ContentType, "text/html; charset=utf-8") << shown;
      EXPECT_NE(a.Body.find(tapeshelf::serve::EscapeHtml(c.Message)), std::string::npos) << shown << "\n" << a.Body.substr(0, 1200);
      EXPECT_NE(a.Body.find("<p class=\"status\">" + std::to_string(c.Status) + "</p>"), std::string::npos) << shown;
    }
  }
  // Nothing of that stopped the server.
  EXPECT_EQ(Get(*server_, "/").Status, 200);
}

// Addresses made of the pieces that parsing, paging and matching meet, at random: every one
// gets an answer below 500, and the server lives on.
TEST_F(ServeHttp, NoAddressBringsAServerError) {
  const std::vector<std::string> starts = {"/", "/tape/", "/tape/TAPE01/", "/tape/TAPE02/SAME:", "/find?", "/api/find?",
                                           "/api/ls?", "/?", "/api/tapes?", "/style.css"};
  const std::vector<std::string> pieces = {
      "%", "%2", "%ZZ", "%C3", "%FF", "%00", "%2F", "&", "=", "pattern=", "description=", "[", "]", "!", "*", "?",
      "/", "..", ":", "~", "page=", "per_page=", "sort=", "order=", "tape=TAPE01", "path=", "mark=", "newer=",
      "older=", "larger=", "type=", "9999999999999999999999", "0", "-1", "2", "\\", "+", "BIG", "DOCS", "a",
      "%D0%98", "2001-02-29", "T", "K", "format=csv", "format=jsonl", "under=", "tape=TAPE02", "SAME:2", "size",
      "desc"};
  std::uint32_t state = 12345;
  const auto next = [&](std::size_t below) {
    state = state * 1103515245u + 12345u;
    return std::size_t((state >> 8) % below);
  };
  for (int i = 0; i < 400; ++i) {
    std::string target = starts[next(starts.size())];
    for (std::size_t k = next(12); k > 0; --k) target += pieces[next(pieces.size())];
    const Answer a = Get(*server_, target);
    EXPECT_TRUE(a.Status >= 200 && a.Status < 500) << target << " -> " << a.Status;
  }
  EXPECT_EQ(Get(*server_, "/").Status, 200);
}

TEST_F(ServeHttp, HeadAnswersWithoutBody) {
  const Answer a = Get(*server_, "/tape/TAPE01/", "HEAD");
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(a.Body, "");
}

// The API's objects are those of `tapeshelf --json`, with the address of their page added.
Json WithoutUrl(Json j) {
  j.erase("url");
  j.erase("id");
  return j;
}

TEST_F(ServeHttp, ApiTapesCarriesTheFieldsOfStats) {
  const Answer a = Get(*server_, "/api/tapes");
  ASSERT_EQ(a.Status, 200);
  EXPECT_EQ(a.ContentType, "application/json; charset=utf-8");
  const Json body = Json::parse(a.Body);
  const auto stats = fixture::RunTapeshelf({"stats", "--json", Shelf() + "/TAPE01.TDR", Shelf() + "/more/TAPE02.TDR"});
  const auto lines = fixture::JsonLines(stats.Out);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(body["tapes"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(WithoutUrl(body["tapes"][i]), lines[i]);
  EXPECT_EQ(body["total"], lines[2]);
  EXPECT_EQ(body["tapes"][0]["url"], "/tape/TAPE01/");
  EXPECT_EQ(body["tapes"][0]["id"], "TAPE01");
  EXPECT_EQ(body["tapes"][0]["entries"], 1211);
  EXPECT_EQ(body["tapes"][1]["bytes"], 700004099);
  ASSERT_EQ(body["damaged"].size(), 1u);
  EXPECT_EQ(body["damaged"][0]["tape"], "JUNK");
  EXPECT_NE(body["damaged"][0]["fault"].get<std::string>().find("not a catalogue"), std::string::npos);
}

TEST_F(ServeHttp, ApiLsListsAFolderInTheListersOrder) {
  const Json body = Json::parse(Get(*server_, "/api/ls?tape=TAPE01&path=DOCS").Body);
  EXPECT_EQ(body["tape"], "TAPE01");
  EXPECT_EQ(body["path"], "DOCS");
  EXPECT_EQ(body["url"], "/tape/TAPE01/DOCS/");
  EXPECT_EQ(body["count"], 2);
  ASSERT_EQ(body["entries"].size(), 2u);
  // The lister's order (README.TXT before ОТЧЁТ.DOC), not the catalogue's.
  EXPECT_EQ(body["entries"][0]["path"], "DOCS/README.TXT");
  EXPECT_EQ(body["entries"][1]["path"], "DOCS/ОТЧЁТ.DOC");
  EXPECT_EQ(body["entries"][1]["description"], "Годовой отчёт");
  EXPECT_EQ(body["entries"][1]["size"], 20000);
  EXPECT_EQ(body["entries"][0]["url"], "/tape/TAPE01/DOCS/?mark=README.TXT#marked");
  // Field for field what `tapeshelf ls --json` shows of the same folder.
  const auto ls = fixture::JsonLines(fixture::RunTapeshelf({"ls", "--json", Shelf() + "/TAPE01.TDR", "DOCS"}).Out);
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(WithoutUrl(body["entries"][0]), ls[1]);
  EXPECT_EQ(WithoutUrl(body["entries"][1]), ls[0]);

  const Json root = Json::parse(Get(*server_, "/api/ls?tape=TAPE01").Body);
  std::vector<std::string> paths;
  for (const Json& e : root["entries"]) paths.push_back(e["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"ARCHIVE", "BIG", "DOCS", "ALPHA.TXT", "EMPTY", "ZETA.TXT", "ИГРЫ.LST"}));
  EXPECT_EQ(root["entries"][0]["url"], "/tape/TAPE01/ARCHIVE/");
  EXPECT_EQ(root["entries"][0]["kind"], "folder");
  EXPECT_EQ(root["entries"][0]["size"], 5000);

  const Json paged = Json::parse(Get(*server_, "/api/ls?tape=TAPE01&path=BIG/&page=3&per_page=50").Body);
  EXPECT_EQ(paged["count"], 1200);
  EXPECT_EQ(paged["pages"], 24);
  EXPECT_EQ(paged["entries"][0]["path"], "BIG/F0100.DAT");
}

// Е and Ё are one letter to the web search too, and a looked-up name answers as find does.
TEST_F(ServeHttp, SearchesTakeCyrillicEAndYoAsOneLetter) {
  const struct {
    std::string Query;  // encoded
    std::vector<std::string> Paths;
  } cases[] = {
      {"pattern=*%D0%9E%D0%A2%D0%A7%D0%95%D0%A2*", {"DOCS/ОТЧЁТ.DOC"}},          // *ОТЧЕТ*
      {"pattern=%D0%BE%D1%82%D1%87%D1%91%D1%82.doc", {"DOCS/ОТЧЁТ.DOC"}},        // отчёт.doc
      {"description=%D0%B3%D0%BE%D0%B4%D0%BE%D0%B2%D0%BE%D0%B9+%D0%BE%D1%82%D1%87%D0%B5%D1%82",
       {"DOCS/ОТЧЁТ.DOC"}},                                                       // годовой отчет
      {"pattern=*%D0%BE%D1%82%D1%87%D0%B5%D1%82%D1%8B*", {}},                    // *отчеты*
  };
  for (const auto& c : cases) {
    const Json body = Json::parse(Get(*server_, "/api/find?" + c.Query).Body);
    std::vector<std::string> paths;
    for (const Json& e : body["entries"]) paths.push_back(e["path"]);
    EXPECT_EQ(paths, c.Paths) << c.Query;
  }
}

TEST_F(ServeHttp, ApiFindCarriesTheFieldsOfFind) {
  const Json body = Json::parse(Get(*server_, "/api/find?pattern=*.t%3Ft").Body);
  const auto find = fixture::JsonLines(fixture::RunTapeshelf({"find", "--json", "*.t?t", Shelf()}).Out);
  EXPECT_EQ(body["matches"], 5);
  EXPECT_EQ(body["pages"], 1);
  ASSERT_EQ(body["entries"].size(), find.size());
  for (std::size_t i = 0; i < find.size(); ++i) EXPECT_EQ(WithoutUrl(body["entries"][i]), find[i]);

  const Json paged = Json::parse(Get(*server_, "/api/find?pattern=F*&type=f&per_page=50&page=3").Body);
  EXPECT_EQ(paged["matches"], 1200);
  EXPECT_EQ(paged["pages"], 24);
  EXPECT_EQ(paged["per_page"], 50);
  ASSERT_EQ(paged["entries"].size(), 50u);
  EXPECT_EQ(paged["entries"][0]["path"], "BIG/F0100.DAT");
  EXPECT_EQ(paged["entries"][0]["url"], "/tape/TAPE01/BIG/?mark=F0100.DAT#marked");
}

TEST(ServeCommand, RefusesWrongCommandLines) {
  struct Case {
    std::vector<std::string> Args;
    int Exit;
  } cases[] = {
      {{"serve"}, 2},
      {{"serve", "--port", "70000", "."}, 2},
      {{"serve", "--port"}, 2},
      {{"serve", "--colour", "."}, 2},
      {{"serve", "--allow-host", "a b", "."}, 2},
      {{"serve", "--allow-host", "proxy:http", "."}, 2},
      {{"serve", "--bind", "no.such.host.invalid", "--port", "0", "."}, 2},
      {{"serve", "--help"}, 0},
  };
  for (const Case& c : cases) {
    const auto result = fixture::RunProgram(fixture::ProgramPath("tapeshelf"), c.Args);
    EXPECT_EQ(result.ExitCode, c.Exit) << c.Args[1];
  }
}

// ---- an AVT tape ----------------------------------------------------------------------------

// AVT.AVT, texts in code page 1251: zeta.txt, Игры/doom.exe "Игра", empty/, Alpha.TXT,
// MUSIC/a.mp3.
TEST(ServeAvt, FoldersListInTheListersOrderWithTheirTexts) {
  fixture::TempFolder folder;
  fixture::AvtTape tape;
  tape.Root = {fixture::File("zeta.txt", 10, fixture::DosTime(2001, 2, 3, 4, 5, 6)),
               fixture::Dir("\xC8\xE3\xF0\xFB", {fixture::File("doom.exe", 700, 0, "\xC8\xE3\xF0\xE0")}),
               fixture::Dir("empty", {}), fixture::File("Alpha.TXT", 20),
               fixture::Dir("MUSIC", {fixture::File("a.mp3", 3000)})};
  fixture::WriteBytes(folder.File("AVT.AVT"), fixture::BuildAvt(tape));
  fixture::ServerProcess server(fixture::ProgramPath("tapeshelf"), {folder.Path()});

  // Folders that hold something first, by upper-cased name in code page 866 (Latin before
  // Cyrillic), then the files and the empty folder.
  const Answer root = Get(server, "/tape/AVT/");
  ASSERT_EQ(root.Status, 200);
  ExpectInOrder(root.Body, {">MUSIC</a>", ">Игры</a>", ">Alpha.TXT<", ">empty</a>", ">zeta.txt<", "2001-02-03 04:05"},
                "/tape/AVT/");
  const Answer games = Get(server, "/tape/AVT/%D0%98%D0%B3%D1%80%D1%8B/");
  ExpectInOrder(games.Body, {"AVT:/Игры", ">doom.exe<", "Игра"}, "the Cyrillic folder");
  const Answer hits = Get(server, "/find?pattern=*%D0%98%D0%93%D0%A0*");  // *ИГР*
  ExpectInOrder(hits.Body, {"1 hit", "<a href=\"/tape/AVT/%D0%98%D0%B3%D1%80%D1%8B/\">Игры</a>"}, "search");
  const Answer described = Get(server, "/find?description=%D0%B8%D0%B3%D1%80%D0%B0");  // игра
  ExpectInOrder(described.Body, {"1 hit", "<a href=\"/tape/AVT/%D0%98%D0%B3%D1%80%D1%8B/?mark=doom.exe#marked\">"}, "description");

  const Json tapes = Json::parse(Get(server, "/api/tapes").Body);
  EXPECT_EQ(tapes["tapes"][0]["format"], "AVT");
  EXPECT_EQ(tapes["tapes"][0]["entries"], 7);
  EXPECT_TRUE(tapes["tapes"][0]["free_mb"].is_null());
  EXPECT_TRUE(tapes["total"]["free_mb"].is_null());
  EXPECT_NE(Get(server, "/").Body.find("<td class=\"free\"><span class=\"muted\">\u2014</span></td>"), std::string::npos);
}

// A catalogue whose file name is no UTF-8 (written in another code page) still has a tape
// address, with U+FFFD for the stray bytes; a tape name two catalogues share gets "~2".
TEST(ServeNames, EveryTapeHasAnAddress) {
  fixture::TempFolder folder;
  fixture::WriteTdr(folder.File("a/T\xFF.TDR"), Tape02());
  fixture::WriteTdr(folder.File("a/TWIN.TDR"), Tape02());
  fixture::WriteTdr(folder.File("b/twin.tdr"), Tape02());
  fixture::ServerProcess server(fixture::ProgramPath("tapeshelf"), {folder.File("a"), folder.File("b")});
  ExpectInOrder(Get(server, "/").Body,
                {"<a href=\"/tape/TWIN/\">TWIN</a>", "<a href=\"/tape/T%EF%BF%BD/\">T\uFFFD</a>",
                 "<a href=\"/tape/TWIN~2/\">TWIN~2</a>"},
                "the shelf");
  for (const std::string target : {"/tape/T%EF%BF%BD/MUSIC/", "/tape/TWIN/", "/tape/TWIN~2/MUSIC/"})
    EXPECT_EQ(Get(server, target).Status, 200) << target;
}

// ---- catalogues changing while served ----------------------------------------------------

class ServeReload : public ::testing::Test {
 protected:
  // Waits (at most 15 s) until /api/tapes shows what `ready` looks for.
  Json WaitFor(const fixture::ServerProcess& server, const std::function<bool(const Json&)>& ready) {
    Json last;
    for (int i = 0; i < 150; ++i) {
      const Answer a = Get(server, "/api/tapes");
      if (a.Status == 200) {
        last = Json::parse(a.Body);
        if (ready(last)) return last;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the shelf did not change: " << last.dump();
    return last;
  }
  fixture::TempFolder folder_;
};

TEST_F(ServeReload, ChangedAddedDamagedAndRemovedCataloguesAreReadAgain) {
  const std::string tape = folder_.File("shelf/TAPE02.TDR");
  fixture::WriteTdr(tape, Tape02());
  fixture::ServerProcess server(fixture::ProgramPath("tapeshelf"), {folder_.File("shelf")});
  Json shelf = WaitFor(server, [](const Json& j) { return j["tapes"].size() == 1 && j["tapes"][0]["entries"] == 7; });

  // The catalogue grows a file.
  TdrTape grown = Tape02();
  grown.Root.Files.push_back(TdrFile("NEW.TXT", 77));
  fixture::WriteTdr(tape, grown);
  shelf = WaitFor(server, [](const Json& j) { return j["tapes"].size() == 1 && j["tapes"][0]["entries"] == 8; });
  EXPECT_NE(Get(server, "/tape/TAPE02/").Body.find(">NEW.TXT<"), std::string::npos);

  // A second catalogue appears in the folder.
  fixture::WriteTdr(folder_.File("shelf/TAPE01.TDR"), Tape01());
  shelf = WaitFor(server, [](const Json& j) { return j["tapes"].size() == 2; });
  EXPECT_EQ(shelf["tapes"][0]["tape"], "TAPE01");
  EXPECT_EQ(Get(server, "/tape/TAPE01/DOCS/").Status, 200);

  // The first is damaged (cut short): shown as such, the other still served.
  TdrTape cut = grown;
  cut.Damage.CutTo = 150;
  fixture::WriteTdr(tape, cut);
  shelf = WaitFor(server, [](const Json& j) { return j["damaged"].size() == 1; });
  EXPECT_EQ(shelf["tapes"].size(), 1u);
  EXPECT_EQ(shelf["damaged"][0]["tape"], "TAPE02");
  EXPECT_EQ(Get(server, "/tape/TAPE02/").Status, 404);
  EXPECT_NE(Get(server, "/").Body.find("class=\"damaged\""), std::string::npos);

  // It goes away altogether.
  std::filesystem::remove(tape);
  shelf = WaitFor(server, [](const Json& j) { return j["damaged"].empty() && j["tapes"].size() == 1; });
  EXPECT_EQ(shelf["tapes"][0]["tape"], "TAPE01");
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
