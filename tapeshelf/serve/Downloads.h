// A folder's entries and a search's hits as a file to download, in the formats of
// `tapeshelf`'s own output: CSV with its header line, and JSON Lines, field for field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tapeshelf/engine/Output.h"
#include "tapeshelf/serve/Request.h"

namespace tapeshelf::serve {

// The most entries one download holds: a whole shelf's worth would be held in memory at once.
constexpr std::size_t kMaxDownloadEntries = 100000;

// The parameter that asks a page for its download: format=csv or format=jsonl.
enum class DownloadFormat : std::uint8_t { Csv, JsonLines };
// Nothing when the query asks for the page itself; RequestError (400) for an unknown format.
std::optional<DownloadFormat> DownloadFormatOf(const Query& query);
// The query parameter value of a format ("csv", "jsonl").
std::string_view DownloadParameter(DownloadFormat format);

class Download {
 public:
  explicit Download(DownloadFormat format);
  // Adds an entry; entries of one tape and folder side by side are written fastest.
  void Add(const Tape& tape, std::uint32_t entry);
  // The response: the text as an attachment named `name` and the format's extension.
  Response Finish(std::string_view name) const;

 private:
  DownloadFormat format_;
  EntryWriter writer_;
  std::string text_;
  const Tape* tape_ = nullptr;
  std::optional<EntryPaths> paths_;
};

}  // namespace tapeshelf::serve
