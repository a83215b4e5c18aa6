/*
 * Reaches the host through one stored copy of its startup record, which the message, dialog and
 * error routines share. StoreStartupInfo has to run first: until then GetMsg gives an empty text,
 * ShowMessage gives -1 and RunDialog gives false. RunDialog turns rows into the host's item
 * records, lets the host edit those, and copies the results back through the rows' pointers on
 * confirmation. ShowException turns the current exception into lines of text and shows them
 * through ShowMessage.
 */
#include "kasset/host/FARIntf.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#include "kasset/host/Errors.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "tdr/TdrError.h"

namespace kasset {

namespace {

// Zeroed at start, which is what makes the null tests on its service pointers work before the host
// has delivered its record.
PluginStartupInfo g_host{};
std::string g_rootKey;  // own copy of the registry root, so the record never dangles

constexpr std::size_t kDialogTextSize = sizeof(FarDialogItem::Data);
constexpr std::size_t kExceptionTextLimit = 1023;

// Gives `limit` when there is no terminator within it, so a completely filled array is not read
// past its end.
std::size_t BoundedLength(const char* text, std::size_t limit) {
  return static_cast<std::size_t>(std::find(text, text + limit, '\0') - text);
}

// Keeps what follows the last backslash, slash or colon: "C:\Plugins\kasset.dll" gives
// "kasset.dll".
std::string ModuleFileName() {
  const char* name = g_host.ModuleName;
  const std::size_t length = BoundedLength(name, sizeof g_host.ModuleName);
  std::string path(name, length);
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string AddressText(const void* address) {
  char text[32];
  // The width is two hex digits per byte of a pointer, zero-padded: 8 digits in a 32-bit build, 16
  // in a 64-bit one.
  std::snprintf(text, sizeof text, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                reinterpret_cast<std::uintptr_t>(address));
  return text;
}

// The error's description in the error box's layout, at most 1023 characters.
std::string ExceptionDescription(const std::string& kindName, const void* address,
                                 const std::string& message) {
  const bool endsWithPeriod = !message.empty() && message.back() == '.';
  char text[kExceptionTextLimit + 1];
  // A period is added only if the message lacks one. snprintf cuts an overlong text and still
  // terminates it.
  std::snprintf(text, sizeof text, "Exception %s in module %s at %s.\n%s%s", kindName.c_str(),
                ModuleFileName().c_str(), AddressText(address).c_str(), message.c_str(),
                endsWithPeriod ? "" : ".");
  return text;
}

// Splits the description into the box's lines: a cut at every period followed by a space,
// the period and the space dropped; the text after the last cut keeps its own end.
std::vector<std::string> SentenceLines(std::string description) {
  // Turning the line break into a space makes the ".\n" after the address a cut as well.
  // "Exception EFileError in module kasset.dll at 0012F7A0.\nDisk full." becomes two lines, the
  // second being "Disk full."; the period in "kasset.dll" has no space after it and does not cut.
  std::replace(description.begin(), description.end(), '\n', ' ');
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t cut = description.find(". "); cut != std::string::npos;
       cut = description.find(". ", start)) {
    lines.push_back(description.substr(start, cut - start));
    start = cut + 2;
  }
  lines.push_back(description.substr(start));
  return lines;
}

}  // namespace

void StoreStartupInfo(const PluginStartupInfo* info) {
  if (info == nullptr) return;
  // Copies a fixed size whatever StructSize says, so the caller's record must be at least that
  // long; fields a newer host adds at the end are left out.
  std::memcpy(&g_host, info, sizeof g_host);
  if (g_host.RootKey != nullptr) {
    g_rootKey = g_host.RootKey;
    // Points into g_rootKey's buffer, so changing that string anywhere else would invalidate this
    // pointer.
    g_host.RootKey = g_rootKey.c_str();
  }
}

const PluginStartupInfo& Host() { return g_host; }

std::string GetMsg(int number) {
  if (g_host.GetMsg == nullptr) return {};
  const char* text = g_host.GetMsg(g_host.ModuleNumber, number);
  return text ? std::string(text) : std::string();
}

std::string MessagePart::Text() const {
  // The number is looked up when the box is shown, not when the part is made.
  if (const int* number = std::get_if<int>(&part_)) return GetMsg(*number);
  return std::get<std::string>(part_);
}

int ShowMessage(unsigned flags, const std::string& helpTopic, std::vector<MessagePart> parts,
                int buttons) {
  if (g_host.Message == nullptr) return -1;
  std::vector<std::string> texts;
  texts.reserve(parts.size());
  for (const MessagePart& part : parts) texts.push_back(part.Text());
  std::vector<const char*> lines;
  lines.reserve(texts.size());
  // The pointers are collected only after `texts` is complete, since a growing vector could move
  // its strings and leave them dangling.
  for (const std::string& text : texts) lines.push_back(text.c_str());
  return g_host.Message(g_host.ModuleNumber, flags, helpTopic.c_str(), lines.data(),
                        static_cast<int>(lines.size()), buttons);
}

DialogSelected DialogSelected::History(std::string name) {
  DialogSelected selected;
  selected.selected_ = std::move(name);
  return selected;
}

bool* DialogSelected::Variable() const {
  bool* const* variable = std::get_if<bool*>(&selected_);
  return variable ? *variable : nullptr;
}

std::string* DialogData::Variable() const {
  std::string* const* variable = std::get_if<std::string*>(&data_);
  return variable ? *variable : nullptr;
}

// The first row must be the frame and the last row the lowest one, because the dialog's size is
// computed from these two.
bool RunDialog(const std::string& helpTopic, std::vector<DialogRow> rows) {
  if (rows.empty() || g_host.Dialog == nullptr) return false;

  std::vector<FarDialogItem> items(rows.size());  // value-initialised: every byte zero
  int firstButton = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const DialogRow& row = rows[i];
    FarDialogItem& item = items[i];
    item.Type = row.Type;
    item.X1 = row.X1;
    item.Y1 = row.Y1;
    item.X2 = row.X2;
    item.Y2 = 0;
    item.Focus = row.Focus ? -1 : 0;
    // Selected and History share one union in the item, so a row sets at most one of them.
    if (const bool* value = row.Selected.Value()) {
      item.Selected = *value ? 1 : 0;
    } else if (const bool* variable = row.Selected.Variable()) {
      item.Selected = *variable ? 1 : 0;
    } else if (const std::string* history = row.Selected.HistoryName()) {
      // Borrows the name from `rows`, which stays unchanged until the host call returns.
      item.History = history->c_str();
    }
    item.Flags = row.Flags;
    if (row.Type == DI_BUTTON && firstButton < 0) {
      firstButton = static_cast<int>(i);
      item.DefaultButton = -1;
    }
    std::string text;
    if (const int* number = row.Data.MessageNumber()) {
      text = GetMsg(*number);
    } else if (const std::string* variable = row.Data.Variable()) {
      text = *variable;
    }
    // Copies at most 511 bytes, so the last of the 512 stays zero and ends the text. A longer
    // value is cut, and confirming writes the cut text back.
    std::memcpy(item.Data, text.data(), std::min(text.size(), kDialogTextSize - 1));
  }

  FarDialogItem& frame = items.front();
  frame.Y1 = 1;
  // For the general dialog, whose buttons are at y = 14 and whose frame ends at column 72, the
  // frame's bottom is 15 and the size passed below is 76 by 17. The two -1 coordinates ask the
  // host to centre it.
  frame.Y2 = items.back().Y1 + 1;

  const int result = g_host.Dialog(g_host.ModuleNumber, -1, -1, frame.X2 + 4,
                                   items.back().Y1 + 3, helpTopic.c_str(), items.data(),
                                   static_cast<int>(items.size()));
  // The host answers with the index of the closing item, or -1 for Esc. In the general dialog OK
  // is item 14, so 15 (Cancel) and -1 both fail here. The max keeps a dialog without buttons from
  // taking Esc for a confirmation.
  if (result != std::max(firstButton, 0)) return false;

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FarDialogItem& item = items[i];
    // Rows with a fixed state, a message number or a history name give a null pointer here and are
    // passed over.
    if (bool* variable = rows[i].Selected.Variable()) *variable = item.Selected != 0;
    if (std::string* variable = rows[i].Data.Variable())
      *variable = std::string(item.Data, BoundedLength(item.Data, kDialogTextSize));
  }
  return true;
}

void ShowException() {
  try {
    // These defaults stand when the exception is of a type that no handler below names.
    std::string kindName = "EUnknownError";
    std::string message = "Unknown error";
    const void* address = nullptr;
    if (std::exception_ptr current = std::current_exception()) try {
      // Rethrowing lets the handlers sort the exception by type. The one for std::exception must
      // come after those for its derived classes, or it would take them first and their kind names
      // would be lost.
      std::rethrow_exception(current);
    } catch (const PluginError& error) {
      kindName = error.KindName();
      message = error.what();
      // The address shown is that of the exception object, not of the code that threw it.
      address = &error;
    } catch (const tdr::TdrError& error) {
      kindName = "ETdrError";
      message = error.what();
      address = &error;
    } catch (const std::bad_alloc& error) {
      kindName = "EOutOfMemory";
      message = "Out of memory";
      address = &error;
    } catch (const std::exception& error) {
      kindName = "EStdError";
      message = error.what();
      address = &error;
    } catch (...) {
    }

    std::vector<MessagePart> parts;
    // ShowMessage takes the first part as the title and, with a count of 1, the last as the
    // button, so the description lines must go in between.
    parts.emplace_back("Application Error");
    for (std::string& line : SentenceLines(ExceptionDescription(kindName, address, message)))
      parts.emplace_back(std::move(line));
    parts.emplace_back(static_cast<int>(MOk));
    ShowMessage(FMSG_WARNING, help::kException, std::move(parts), 1);
  } catch (...) {
    // Nothing can be shown; the entry point still returns its failure value.
  }
}

}  // namespace kasset
