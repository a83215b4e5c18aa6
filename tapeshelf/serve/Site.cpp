/*
 * Turns a method and a raw request target into a response, with a failure answered as JSON under
 * /api and as a page elsewhere. Answer checks the method, parses the target and hands path and
 * parameters to Route, which tries the fixed addresses first and then resolves tape and folder.
 * Route reports a missing address by throwing RequestError, which Answer turns into the response.
 * LibraryError is a separate way in, for a status already chosen by the caller. Route asks for the
 * shelf once and holds that pointer to the end, so lookup and rendering see the same shelf.
 */
#include "tapeshelf/serve/Site.h"

#include <exception>
#include <new>

#include "tapeshelf/serve/Addresses.h"
#include "tapeshelf/serve/Api.h"
#include "tapeshelf/serve/Layout.h"
#include "tapeshelf/serve/Pages.h"
#include "tapeshelf/serve/Style.h"
#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

namespace {

// "/api" alone counts, so it gets a JSON 404; "/apix" does not. A path shorter than five
// characters is fine, as substr stops at its end.
bool IsApi(std::string_view path) { return path.substr(0, 5) == "/api/" || path == "/api"; }

// The address goes into the header as given, so it must already be percent-encoded.
Response Redirect(const std::string& to) { return Response{301, "text/plain; charset=utf-8", "Moved to " + to + "\n", {{"Location", to}}}; }

// Keeps the "?" so that the result can be appended as it is: "/tape/T?mark=X" gives "?mark=X", and
// no query gives an empty string.
std::string QueryOf(std::string_view target) {
  const std::size_t question = target.find('?');
  return question == std::string_view::npos ? std::string() : std::string(target.substr(question));
}

}  // namespace

Response Site::Answer(std::string_view method, std::string_view target) const {
  // Cut from the raw target outside the try, because the handlers need it to choose between JSON
  // and page even when parsing throws. Without a "?", find gives npos and the whole target is
  // taken.
  const std::string_view rawPath = target.substr(0, target.find('?'));
  try {
    if (method != "GET" && method != "HEAD") {
      Response r = IsApi(rawPath) ? ApiError(405, "only GET and HEAD are answered: the shelf is read-only")
                                  : ErrorPage(405, "Only GET and HEAD are answered here: the shelf is read-only.");
      r.Headers.emplace_back("Allow", "GET, HEAD");
      return r;
    }
    const Target parsed = Target::Parse(target);
    // A redirect that brings its own query, such as "?mark=A.TXT#marked", is left alone below:
    // text appended there would land in the fragment.
    Response r = Route(parsed.Path, parsed.Parameters);
    // A redirect keeps the query: /tape/T?mark=X leads to /tape/T/?mark=X.
    for (auto& [name, value] : r.Headers)
      if (name == "Location" && value.find('?') == std::string::npos) value += QueryOf(target);
    return r;
  } catch (const RequestError& e) {
    return IsApi(rawPath) ? ApiError(e.Status(), e.what()) : ErrorPage(e.Status(), e.what());
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, from which bad_alloc derives,
    // since the first match wins.
    return IsApi(rawPath) ? ApiError(503, "not enough memory for this request")
                          : ErrorPage(503, "Not enough memory for this request.");
  } catch (const std::exception& e) {
    // A fault of the server's own, not of the request: said as plainly as the others.
    return IsApi(rawPath) ? ApiError(500, std::string("internal error: ") + e.what())
                          : ErrorPage(500, std::string("Internal error: ") + e.what());
  }
}

Response Site::LibraryError(int status, std::string_view path) const {
  std::string message;
  switch (status) {
    case 414: message = "The address is too long."; break;
    case 413: message = "The request is too large."; break;
    case 431: message = "The request's header is too large."; break;
    case 404: message = "Nothing is at this address."; break;
    case 403:
      message = "This server answers only requests for its own address (the one it printed when it "
                "started). To reach it by another name, start it with --allow-host NAME.";
      break;
    case 503: message = "The server has too many connections open; try again in a moment."; break;
    // A status without its own text, such as 400, keeps its number and gets this message.
    default: message = "The request is malformed."; break;
  }
  return IsApi(path) ? ApiError(status, message) : ErrorPage(status, message);
}

Response Site::Route(const std::string& path, const Query& query) const {
  if (path == "/style.css") {
    query.AllowOnly({});
    return Response{200, "text/css; charset=utf-8", std::string(StyleSheet()), {}};
  }
  // Taken after the style sheet is served, so that address does not depend on the shelf source.
  const std::shared_ptr<const Shelf> shelf = shelf_();
  if (path == "/") return ShelfPage(*shelf, query);
  if (path == "/find") return FindPage(*shelf, query);
  if (path == "/api/tapes") return ApiTapes(*shelf, query);
  if (path == "/api/ls") return ApiLs(*shelf, query);
  if (path == "/api/find") return ApiFind(*shelf, query);
  // Must come before the prefix test: "/tape" would fail it, and "/tape/" would pass it with an
  // empty tape id.
  if (path == "/tape" || path == "/tape/") return Redirect("/");
  if (path.compare(0, 6, "/tape/") != 0)
    throw RequestError(404, IsApi(path) ? "no such API call (there are /api/tapes, /api/ls and /api/find)"
                                        : "Nothing is at this address.");

  // "/tape/T1/DOCS/" leaves "T1/DOCS/", with the slash at 2 and the id "T1". With no slash, substr
  // takes all of the rest as the id.
  const std::string rest = path.substr(6);
  const std::size_t slash = rest.find('/');
  const std::string id = rest.substr(0, slash);
  const ShelfTape* slot = shelf->FindTape(id);
  if (!slot) {
    // An address typed in another case leads to the tape's own.
    if (const ShelfTape* other = shelf->FindTapeIgnoringCase(id))
      return Redirect(FolderAddress(other->Id, "") + EncodePath(slash == std::string::npos ? "" : rest.substr(slash + 1)));
    throw RequestError(404, "There is no tape \u201C" + id + "\u201D on the shelf.");
  }
  // Past this line slash is a real position, so slash + 1 is at most the length of rest; "T1/"
  // gives an empty folder path, the tape's root.
  if (slash == std::string::npos) return Redirect(slot->FolderUrl(kTapeRoot));
  std::string folderPath = rest.substr(slash + 1);
  // An empty component ("//") names no folder.
  if (!folderPath.empty() && (folderPath.front() == '/' || folderPath.find("//") != std::string::npos))
    throw RequestError(404, "There is no folder \u201C/" + folderPath + "\u201D on tape " + slot->Id + ".");
  // Only an address that ends in "/" shows a folder page; the other form can only redirect or
  // fail.
  const bool canonical = folderPath.empty() || folderPath.back() == '/';
  if (!canonical) {
    // A folder's address without its final "/", or an entry's own address: the folder
    // itself, or the entry's folder with the entry marked.
    const FolderIndex& folders = slot->Served->Folders;
    // A folder of that name wins over an entry. Otherwise "DOCS/A.TXT" leads to the folder "DOCS"
    // with "?mark=A.TXT#marked"; only the parent folder is looked up here, not the entry.
    if (const auto folder = folders.Find(slot->Tape(), folderPath)) return Redirect(slot->FolderUrl(*folder));
    if (const auto parent = folders.Find(slot->Tape(), ParentPath(folderPath)))
      return Redirect(slot->FolderUrl(*parent) + "?mark=" + EncodeComponent(LastComponent(folderPath)) + "#marked");
  } else {
    // Lookups take the path without its final "/", so "DOCS/" becomes "DOCS" and the root stays
    // empty.
    if (!folderPath.empty()) folderPath.pop_back();
    if (const auto folder = slot->Served->Folders.Find(slot->Tape(), folderPath)) return FolderPage(*slot, *folder, query);
    // Tried only after the exact match fails, so folders whose names differ only in case each keep
    // their own page.
    if (const auto folder = slot->Served->Folders.FindIgnoringCase(slot->Tape(), folderPath))
      return Redirect(slot->FolderUrl(*folder));
  }
  // Both branches end here when nothing matched; the final "/" is already gone, so the message
  // names "/DOCS" for either form of the address.
  throw RequestError(404, "There is no folder \u201C/" + folderPath + "\u201D on tape " + slot->Id + ".");
}

}  // namespace tapeshelf::serve
