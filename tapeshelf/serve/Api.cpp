/*
 * Each handler restricts the query to its own parameters, finds the tapes, folder or hits, builds
 * an ordered JSON body and hands it to Answer, which makes the response. Tape and entry objects
 * start as text from the engine's writers, are parsed back and then get their address. A request
 * that cannot be met leaves as a RequestError carrying its status; nothing here catches it, and
 * ApiError only shapes a status and message into the JSON form of an error.
 */
#include "tapeshelf/serve/Api.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tapeshelf/engine/Output.h"
#include "tapeshelf/serve/Pages.h"
#include "tapeshelf/serve/Search.h"

namespace tapeshelf::serve {

namespace {

using Json = nlohmann::ordered_json;

const char* const kJson = "application/json; charset=utf-8";

// The engine writes the objects of `tapeshelf --json` as text; reading them back gives the
// API exactly those fields, in that order, with no second writer to keep in step.
Json FromLine(const std::string& line) { return Json::parse(line); }

Response Answer(const Json& body) {
  // With `replace`, bytes that are not valid UTF-8 become the replacement character; the library's
  // default handler would throw here and lose the whole answer.
  return Response{200, kJson, body.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n", {}};
}

std::size_t PerPage(const Query& query) {
  const auto text = query.Get("per_page");
  if (!text) return kApiPageSize;
  std::size_t value = 0;
  for (char c : *text) {
    // The size test comes before the multiplication, so the value stays at or below 1000 * 10 + 9
    // and cannot overflow, however many digits are sent. Falling back to 0 sends "12x" or "99999"
    // to the same error as an empty text or "0".
    if (c < '0' || c > '9' || value > kApiMaxPageSize) {
      value = 0;
      break;
    }
    value = value * 10 + std::size_t(c - '0');
  }
  if (value == 0 || value > kApiMaxPageSize)
    throw RequestError(400, "invalid per_page '" + *text + "' (1 to " + std::to_string(kApiMaxPageSize) + ")");
  return value;
}

std::string FolderPathOf(const Tape& tape, std::uint32_t folder) {
  return folder == kTapeRoot ? std::string() : tape.Utf8(tape.StoredPath(folder));
}

Json EntryObject(const ShelfTape& slot, std::uint32_t entry, EntryPaths& paths) {
  // Built on the first call and shared by the later ones.
  static const EntryWriter writer(OutputFormat::Json, EntryLine::Found);
  const Tape& tape = slot.Tape();
  std::string line;
  writer.Append(line, tape, entry, paths);
  Json j = FromLine(line);
  // The ordered object keeps insertion order, so the address follows the engine's own fields.
  j["url"] = slot.EntryUrl(entry);
  return j;
}

// Rounds up: 201 entries at 100 a page give (201 + 99) / 100 = 3. Nothing to show still counts as
// one page, so that page 1 of an empty folder is an answer and not a 404.
std::size_t Pages(std::uint64_t count, std::size_t perPage) {
  return count == 0 ? 1 : std::size_t((count + perPage - 1) / perPage);
}

}  // namespace

Response ApiError(int status, std::string_view message) {
  Json j;
  j["error"] = std::string(message);
  j["status"] = status;
  // Answer sets status 200, so the real one has to be put in afterwards.
  Response r = Answer(j);
  r.Status = status;
  return r;
}

Response ApiTapes(const Shelf& shelf, const Query& query) {
  query.AllowOnly({});
  TapeWriter writer(OutputFormat::Json);
  Json tapes = Json::array();
  for (const ShelfTape& slot : shelf.Tapes) {
    std::string line;
    writer.Append(line, slot.Served->Summary);
    Json j = FromLine(line);
    j["id"] = slot.Id;
    j["url"] = slot.FolderUrl(kTapeRoot);
    tapes.push_back(std::move(j));
  }
  std::string totalLine;
  writer.AppendTotal(totalLine, shelf.Total, shelf.TotalFigures);
  Json damaged = Json::array();
  for (const DamagedCatalogue& d : shelf.Damaged)
    damaged.push_back(Json{{"tape", d.Tape}, {"catalogue", d.Catalogue}, {"fault", d.Fault}});
  Json body;
  body["tapes"] = std::move(tapes);
  body["total"] = FromLine(totalLine);
  body["damaged"] = std::move(damaged);
  return Answer(body);
}

Response ApiLs(const Shelf& shelf, const Query& query) {
  query.AllowOnly({"tape", "path", "page", "per_page"});
  const auto id = query.Get("tape");
  if (!id) throw RequestError(400, "which tape? (parameter tape)");
  const ShelfTape* slot = shelf.FindTape(*id);
  if (!slot) throw RequestError(404, "no tape '" + *id + "' on the shelf");
  // Without a path the text is empty, which Find takes as the root.
  const std::string path = query.Get("path").value_or("");
  const std::optional<std::uint32_t> folder = slot->Served->Folders.Find(slot->Tape(), path);
  if (!folder) throw RequestError(404, "no folder '" + path + "' on tape " + slot->Id);
  const std::size_t page = PageNumber(query), perPage = PerPage(query);
  const auto entries = slot->Served->Folders.Entries(slot->Tape(), *folder);
  if (page > Pages(entries.size(), perPage))
    throw RequestError(404, "the folder has " + std::to_string(Pages(entries.size(), perPage)) + " pages, not " +
                                std::to_string(page));
  EntryPaths paths(slot->Tape());
  Json list = Json::array();
  // The page check above keeps this start inside the entries: with 250 entries at 100 a page, page
  // 3 starts at 200 and the loop stops at 250.
  const std::size_t first = (page - 1) * perPage;
  for (std::size_t i = first; i < std::min(entries.size(), first + perPage); ++i)
    list.push_back(EntryObject(*slot, entries[i], paths));
  Json body;
  body["tape"] = slot->Id;
  // Taken from the folder that was found, not echoed from the request.
  body["path"] = FolderPathOf(slot->Tape(), *folder);
  body["url"] = slot->FolderUrl(*folder);
  body["count"] = entries.size();
  body["page"] = page;
  body["pages"] = Pages(entries.size(), perPage);
  body["per_page"] = perPage;
  body["entries"] = std::move(list);
  return Answer(body);
}

Response ApiFind(const Shelf& shelf, const Query& query) {
  query.AllowOnly({"pattern", "path", "description", "type", "larger", "smaller", "newer", "older", "tape", "under",
                   "page", "per_page"});
  const std::optional<Search> search = Search::FromQuery(query);
  if (!search) throw RequestError(400, "a search needs a pattern or a description");
  const std::size_t page = PageNumber(query), perPage = PerPage(query);
  const SearchPage hits = search->Run(shelf, page, perPage, search->ScopeOn(shelf));
  if (page > hits.Pages())
    throw RequestError(404, "the search has " + std::to_string(hits.Pages()) + " pages, not " + std::to_string(page));
  Json list = Json::array();
  std::optional<EntryPaths> paths;
  // SIZE_MAX equals no tape's index, so the first hit always fills `paths` before it is used.
  // Later hits reuse it until the tape changes.
  std::size_t pathsTape = SIZE_MAX;
  for (const SearchHit& hit : hits.Hits) {
    if (hit.Tape != pathsTape) paths.emplace(shelf.Tapes[hit.Tape].Tape()), pathsTape = hit.Tape;
    list.push_back(EntryObject(shelf.Tapes[hit.Tape], hit.Entry, *paths));
  }
  Json body;
  body["matches"] = hits.Matches;
  body["page"] = page;
  body["pages"] = hits.Pages();
  body["per_page"] = perPage;
  body["entries"] = std::move(list);
  return Answer(body);
}

}  // namespace tapeshelf::serve
