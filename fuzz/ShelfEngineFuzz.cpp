// The shelf tool's engine on any catalogue and any search: the input carries the search (a
// name or path pattern, a description text, a kind, size and date limits as the command line
// writes them) and then the bytes of one catalogue, AVT or TDR, taken by its content. The
// catalogue is loaded; every entry is matched and written in the format the input chooses,
// and the tape's statistics row too.
//
// A fault is a crash, a sanitizer report, a hang, a run out of memory, a loaded tape whose
// entries point outside it (texts, folders' entries, parents), or a pattern or description
// text that gives another answer on a catalogue's stored bytes than on the same texts in
// UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "tapeshelf/engine/Catalogue.h"
#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/Glob.h"
#include "tapeshelf/engine/Output.h"
#include "tapeshelf/engine/Query.h"
#include "tapeshelf/engine/Tape.h"

namespace {

using namespace tapeshelf;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "shelf fault: %s\n", what.c_str());
  std::abort();
}

// Every index and text range of the tape lies inside it.
void CheckTape(const Tape& tape) {
  const std::size_t count = tape.Entries.size();
  if (tape.RootEnd > count) Fault("the root's entries run past the tape");
  for (std::uint32_t i = 0; i < count; ++i) {
    const Entry& e = tape.Entries[i];
    if (e.TextAt > tape.Texts.size() || tape.Texts.size() - e.TextAt < std::uint64_t{e.NameLength} + e.DescriptionLength)
      Fault("an entry's texts run past the text store");
    if ((i < tape.RootEnd) != (e.Parent == kTapeRoot)) Fault("a root entry with a parent, or the other way round");
    if (e.Parent != kTapeRoot && e.Parent >= count) Fault("a parent past the tape");
    if (e.Kind != EntryKind::Folder) continue;
    if (e.ChildrenBegin > e.ChildrenEnd || e.ChildrenEnd > count) Fault("a folder's entries run past the tape");
    for (std::uint32_t child = e.ChildrenBegin; child < e.ChildrenEnd; ++child)
      if (tape.Entries[child].Parent != i) Fault("a folder's entry with another parent");
  }
}

}  // namespace

// Input: a flags byte (bit 0: the pattern is on the whole path; bits 1-2: kind, 1 files, 2
// folders; bits 3-4: the format, 0 text, 1 JSON, 2 CSV; bit 5: listing lines; bit 6: a
// description text is given), the pattern (empty: none), the description text, the larger and
// smaller sizes and the newer and older dates as short texts (an empty or unreadable one: no
// limit), then the catalogue as the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader in(data, size);
  const unsigned flags = in.Byte();
  const std::string pattern = in.Text();
  const std::string description = in.Text();
  const std::string larger = in.Text(), smaller = in.Text(), newer = in.Text(), older = in.Text();
  std::vector<std::uint8_t> catalogue = in.Rest();

  EntryQuery query;
  try {
    if (!pattern.empty()) query.Pattern.emplace(pattern);
    if (flags & 0x40) query.Description.emplace(description);
  } catch (const std::invalid_argument&) {
    // Refused with its message on the command line.
    return 0;
  }
  query.WholePath = (flags & 1) != 0;
  if (((flags >> 1) & 3) == 1) query.Kind = EntryKind::File;
  if (((flags >> 1) & 3) == 2) query.Kind = EntryKind::Folder;
  query.Larger = ParseSize(larger);
  query.Smaller = ParseSize(smaller);
  query.Newer = ParseMoment(newer);
  query.Older = ParseMoment(older);
  const OutputFormat format = static_cast<OutputFormat>(((flags >> 3) & 3) % 3);
  const EntryLine line = (flags & 0x20) ? EntryLine::Listing : EntryLine::Found;

  std::string fault;
  std::optional<Tape> loaded = LoadCatalogueBytes(std::move(catalogue), "FUZZ.CAT", fault);
  if (!loaded) return 0;
  const Tape& tape = *loaded;
  CheckTape(tape);

  const ShelfQuery shelfQuery(query);
  const CompiledQuery& compiled = shelfQuery.For(tape);
  std::optional<ByteGlob> bytePattern;
  if (query.Pattern) bytePattern = query.Pattern->ForCodePage(*tape.CodePage);
  std::optional<TextNeedle::Bytes> byteNeedle;
  if (query.Description) byteNeedle = query.Description->ForCodePage(*tape.CodePage);

  EntryPaths paths(tape), matchPaths(tape);
  const EntryWriter writer(format, line);
  std::string out = writer.Header();
  for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
    const Entry& e = tape.Entries[i];
    if (bytePattern) {
      const std::string stored = query.WholePath ? paths.Stored(i) : std::string(tape.EntryName(e));
      const std::string utf8 = query.WholePath ? paths.Utf8(i) : tape.Utf8(tape.EntryName(e));
      if (bytePattern->Matches(stored) != query.Pattern->Matches(utf8))
        Fault("the pattern matches the stored text and its UTF-8 differently: " + utf8);
    }
    if (byteNeedle) {
      const std::string_view stored = tape.EntryDescription(e);
      if (byteNeedle->FoundIn(stored) != query.Description->FoundIn(tape.Utf8(stored)))
        Fault("the description text found differently in the stored text and its UTF-8");
    }
    if (compiled.Matches(tape, i, matchPaths)) writer.Append(out, tape, i, matchPaths);
  }

  TapeWriter tapes(format);
  const TapeSummary summary = Summarize(tape);
  std::string rows = tapes.Header();
  tapes.Append(rows, summary);
  tapes.AppendTotal(rows, summary.Stats, summary.Figures);
  rows += tapes.Table();
  return 0;
}
