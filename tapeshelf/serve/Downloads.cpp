/*
 * Collects entries as text in memory, one Add after another, and Finish wraps that text as an
 * attachment. The format chosen at construction decides the writer, the file extension and the
 * content type together.
 */
#include "tapeshelf/serve/Downloads.h"

#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

std::optional<DownloadFormat> DownloadFormatOf(const Query& query) {
  const std::optional<std::string> format = query.Get("format");
  if (!format) return std::nullopt;
  if (*format == "csv") return DownloadFormat::Csv;
  if (*format == "jsonl") return DownloadFormat::JsonLines;
  throw RequestError(400, "invalid format '" + *format + "' (csv or jsonl)");
}

std::string_view DownloadParameter(DownloadFormat format) { return format == DownloadFormat::Csv ? "csv" : "jsonl"; }

// The text starts with the writer's header, which works because writer_ is declared, and so
// initialised, before text_.
Download::Download(DownloadFormat format)
    : format_(format),
      writer_(format == DownloadFormat::Csv ? OutputFormat::Csv : OutputFormat::Json, EntryLine::Found),
      text_(writer_.Header()) {}

void Download::Add(const Tape& tape, std::uint32_t entry) {
  // tape_ starts as null, so the first entry always fills paths_ before it is used. Tapes are told
  // apart by address.
  if (tape_ != &tape) paths_.emplace(tape), tape_ = &tape;
  writer_.Append(text_, tape, entry, *paths_);
}

Response Download::Finish(std::string_view name) const {
  const std::string file = std::string(name) + (format_ == DownloadFormat::Csv ? ".csv" : ".jsonl");
  // The plain name for old clients: ASCII letters, digits and . - _, any other character as
  // one "_"; the whole name (Cyrillic folders) in the UTF-8 form.
  std::string plain;
  // The Cyrillic letter Ж is two bytes, D0 96: D0 becomes "_" and 96 is skipped, giving one "_".
  // Quotes and line breaks become "_" too, so they cannot end the quoted name.
  for (const char c : file) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // the rest of a character
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    plain += keep ? c : '_';
  }
  return Response{200,
                  format_ == DownloadFormat::Csv ? "text/csv; charset=utf-8" : "application/jsonl; charset=utf-8",
                  text_,
                  {{"Content-Disposition",
                    "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + EncodeComponent(file)}}};
}

}  // namespace tapeshelf::serve
