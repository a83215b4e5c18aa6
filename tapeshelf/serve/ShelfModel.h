// PROVISIONAL: the entry and tape as the server needs them, until the shelf engine lands; its
// own types take this header's place then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tapeshelf::serve {

struct EntryData {
  std::string Path;  // components joined by "/", no leading "/"
  bool Folder = false;
  std::uint64_t Size = 0;
  std::uint32_t DosTime = 0;
  std::optional<std::string> Date;  // YYYY-MM-DDTHH:MM:SS
  std::string Description;
  std::optional<std::uint32_t> Attributes;
  std::int64_t Parent = -1;  // index of the folder entry holding it, -1 for the root
};

struct TdrFiguresData {
  std::int64_t TapeMinutes = 0, RecordedMinutes = 0, UsedMb = 0, FreeMb = 0, TotalMb = 0;
};

struct TapeData {
  std::string Name, Catalogue, Format;
  std::vector<EntryData> Entries;
  std::uint64_t Files = 0, Folders = 0, Bytes = 0;
  std::optional<std::string> Oldest, Newest;
  std::optional<TdrFiguresData> Figures;
};

}  // namespace tapeshelf::serve
