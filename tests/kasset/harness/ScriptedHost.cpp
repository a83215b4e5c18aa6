/*
 * Plays the host's side of the plugin interface for tests. StartupInfo fills a record with plain
 * functions, which forward to the object in g_current; its methods copy what they received into a
 * HostCall, settle the answer and append the call to calls_. GetMsg is the exception and leaves no
 * call record. For menus, dialogs and messages a queued answer comes first, then an improvised
 * one, then Esc. Breaches of the protocol are gathered in faults_ and not thrown, so a test has to
 * read Faults() to notice them.
 */
#include "tests/kasset/harness/ScriptedHost.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace harness {
namespace {

// The service pointers carry no context argument, so the functions below find their host here. The
// constructor sets it and StartupInfo sets it again, so the host that did either last receives the
// calls. It does not own the host.
ScriptedHost* g_current = nullptr;

// Taken from the item type itself, so the write-back in OnDialog follows the declared size of the
// field.
constexpr std::size_t kDialogDataSize = sizeof(FarDialogItem::Data);

// Building a std::string from null is undefined, so null becomes an empty text. A recorded call
// therefore cannot tell null from "".
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// A fixed field up to its first zero byte, never past its end.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // memchr looks at no more than N bytes. A field holding "OK" and a zero gives 2 characters, and
  // one filled to its last byte without a zero gives all N.
  const void* zero = std::memchr(field, 0, N);
  std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : N;
  return std::string(field, length);
}

// Without a live host the answer is -1, the same as Esc. The break keys are not passed on, because
// OnMenu answers every menu as closed without one.
int FARAPI ServiceMenu(int pluginNumber, int x, int y, int maxHeight, unsigned flags,
                       const char* title, const char* bottom, const char* helpTopic,
                       const int* /*breakKeys*/, int* breakCode, const FarMenuItem* items,
                       int itemsNumber) {
  if (!g_current) return -1;
  return g_current->OnMenu(pluginNumber, x, y, maxHeight, flags, title, bottom, helpTopic,
                           breakCode, items, itemsNumber);
}

int FARAPI ServiceDialog(int pluginNumber, int x1, int y1, int x2, int y2, const char* helpTopic,
                         FarDialogItem* items, int itemsNumber) {
  if (!g_current) return -1;
  return g_current->OnDialog(pluginNumber, x1, y1, x2, y2, helpTopic, items, itemsNumber);
}

int FARAPI ServiceMessage(int pluginNumber, unsigned flags, const char* helpTopic,
                          const char* const* items, int itemsNumber, int buttonsNumber) {
  if (!g_current) return -1;
  return g_current->OnMessage(pluginNumber, flags, helpTopic, items, itemsNumber, buttonsNumber);
}

// Gives an empty text and not null when no host is alive, so the caller can read the result as a
// string either way.
const char* FARAPI ServiceGetMsg(int pluginNumber, int msgId) {
  if (!g_current) return "";
  return g_current->OnGetMsg(pluginNumber, msgId);
}

int FARAPI ServiceControl(FarHandle plugin, int command, void* param) {
  if (!g_current) return 0;
  return g_current->OnControl(plugin, command, param);
}

FarHandle FARAPI ServiceSaveScreen(int x1, int y1, int x2, int y2) {
  if (!g_current) return nullptr;
  return g_current->OnSaveScreen(x1, y1, x2, y2);
}

void FARAPI ServiceRestoreScreen(FarHandle screen) {
  if (g_current) g_current->OnRestoreScreen(screen);
}

int FARAPI ServiceViewer(const char* fileName, const char* title, int x1, int y1, int x2, int y2,
                         unsigned flags) {
  if (!g_current) return 0;
  return g_current->OnViewer(fileName, title, x1, y1, x2, y2, flags);
}

bool IsRadio(const FarDialogItem& item) { return item.Type == DI_RADIOBUTTON; }

// Selecting one radio button clears the others of its group, as the host's dialog does: a
// group is a run of radio buttons that starts at one carrying DIF_GROUP.
void SelectRadio(FarDialogItem* items, int count, int index) {
  // Walks back until it stands on an item with DIF_GROUP or the item before it is no radio button.
  // With a DIF_GROUP button at 2 and a plain one at 3, index 3 gives first = 2.
  int first = index;
  while (first > 0 && !(items[first].Flags & DIF_GROUP) && IsRadio(items[first - 1])) --first;
  int last = index;
  // The next DIF_GROUP starts another group even when the buttons are adjacent, so the walk stops
  // in front of it. If item 4 of the same example is a check box, last stays 3: item 2 is cleared
  // and item 3 is set.
  while (last + 1 < count && IsRadio(items[last + 1]) && !(items[last + 1].Flags & DIF_GROUP))
    ++last;
  for (int i = first; i <= last; ++i) items[i].Selected = (i == index) ? 1 : 0;
}

// Accepts either separator on every platform and drops it: "/lng/a.lng" gives "/lng". A bare file
// name gives an empty folder.
std::string FolderOf(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

// A message number is the position in Texts. Blank lines and comments take no number and can be
// added freely, while a text inserted in the middle shifts the number of each one after it.
LanguageFile LoadLanguageFile(const std::string& path) {
  // Binary mode gives the same bytes on every platform, so the carriage return is removed by hand
  // below.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open language file " + path);
  LanguageFile file;
  std::string line;
  int lineNumber = 0;
  bool first = true;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      const std::string head = ".Language=";
      // compare clamps the range to the line's length, so a line shorter than the head simply
      // counts as different.
      if (line.compare(0, head.size(), head) != 0)
        throw std::runtime_error(path + ": the first line is not a .Language= line");
      file.Language = line.substr(head.size());
      first = false;
      continue;
    }
    if (line.empty() || line.compare(0, 2, "//") == 0) continue;
    // The first and the last quote bound the text, so quotes between them need no escaping, and
    // whatever stands outside the two is ignored.
    std::size_t open = line.find('"');
    std::size_t close = line.rfind('"');
    // With a single quote both searches find the same place, which is refused. Two adjacent quotes
    // are accepted and give an empty text that still takes a number.
    if (open == std::string::npos || close == open)
      throw std::runtime_error(path + ":" + std::to_string(lineNumber) +
                               ": not a double-quoted text");
    file.Texts.push_back(line.substr(open + 1, close - open - 1));
  }
  // Still set only when not even one line could be read.
  if (first) throw std::runtime_error(path + ": empty language file");
  return file;
}

// The file is loaded in the initializer list, so a bad one throws before g_current is changed.
ScriptedHost::ScriptedHost(const std::string& languageFile)
    : languagePath_(languageFile), language_(LoadLanguageFile(languageFile)) {
  g_current = this;
}

ScriptedHost::~ScriptedHost() {
  // A newer host may have taken over, and it has to stay in service when an older one dies. The
  // reverse does not hold: when the newer one dies, the older one is current again only after its
  // next StartupInfo call.
  if (g_current == this) g_current = nullptr;
}

// Besides building the record, this makes the host current and sets the number CheckModule
// expects. After a call with another number, a plugin still using the earlier record causes
// faults.
PluginStartupInfo ScriptedHost::StartupInfo(const std::string& rootKey, int moduleNumber) {
  g_current = this;
  moduleNumber_ = moduleNumber;
  PluginStartupInfo info;
  // Leaves the services not assigned below null, and provides the zero that ends ModuleName, since
  // strncpy is held to one byte less than the field.
  std::memset(&info, 0, sizeof info);
  info.StructSize = static_cast<int>(sizeof info);
  std::string module = FolderOf(languagePath_);
  if (!module.empty()) module += kSeparator;
  module += PluginLibraryName();
  std::strncpy(info.ModuleName, module.c_str(), sizeof info.ModuleName - 1);
  info.ModuleNumber = moduleNumber;
  // A deque that grows at its end leaves its elements where they are, so the pointers of earlier
  // records stay valid. In a vector, short strings would move along with their characters.
  info.RootKey = rootKeys_.emplace_back(rootKey).c_str();
  info.Menu = ServiceMenu;
  info.Dialog = ServiceDialog;
  info.Message = ServiceMessage;
  info.GetMsg = ServiceGetMsg;
  info.Control = ServiceControl;
  info.SaveScreen = ServiceSaveScreen;
  info.RestoreScreen = ServiceRestoreScreen;
  info.Viewer = ServiceViewer;
  return info;
}

void ScriptedHost::AnswerMessage(int button) { messageAnswers_.push_back(button); }
void ScriptedHost::AnswerDialog(DialogAnswer answer) { dialogAnswers_.push_back(std::move(answer)); }
void ScriptedHost::AnswerMenu(int index) { menuAnswers_.push_back(index); }
void ScriptedHost::SetOtherPanel(std::optional<PanelInfo> info) { otherPanel_ = info; }
void ScriptedHost::ImproviseAnswers(std::function<DialogAnswer(const HostCall&)> improvise) {
  improvise_ = std::move(improvise);
}
// Empties the queues only; a function given to ImproviseAnswers stays in use.
void ScriptedHost::DropAnswers() {
  messageAnswers_.clear();
  dialogAnswers_.clear();
  menuAnswers_.clear();
}

// The returned vector goes on growing with later calls, which can invalidate references to its
// elements. CallsOf returns copies that are not affected.
const std::vector<HostCall>& ScriptedHost::Calls() const { return calls_; }

std::vector<HostCall> ScriptedHost::CallsOf(const std::string& service) const {
  std::vector<HostCall> found;
  for (const HostCall& call : calls_)
    if (call.Service == service) found.push_back(call);
  return found;
}

// Faults, open screens and queued answers are kept.
void ScriptedHost::ClearCalls() { calls_.clear(); }

// For lookups by the test itself: a bad number throws here and adds no fault, unlike in OnGetMsg.
std::string ScriptedHost::Msg(int number) const {
  if (number < 0 || static_cast<std::size_t>(number) >= language_.Texts.size())
    throw std::out_of_range("no message " + std::to_string(number) + " in " + languagePath_);
  return language_.Texts[static_cast<std::size_t>(number)];
}

const std::vector<std::string>& ScriptedHost::Faults() const { return faults_; }
int ScriptedHost::OpenScreens() const { return static_cast<int>(openScreens_.size()); }

std::size_t ScriptedHost::UnusedAnswers() const {
  return messageAnswers_.size() + dialogAnswers_.size() + menuAnswers_.size();
}

// Only notes the mismatch. The calling service carries on and answers as usual, except OnGetMsg,
// which then gives an empty text.
void ScriptedHost::CheckModule(const char* service, int pluginNumber) {
  if (pluginNumber != moduleNumber_)
    faults_.push_back(std::string(service) + " called with module number " +
                      std::to_string(pluginNumber) + " instead of " +
                      std::to_string(moduleNumber_));
}

int ScriptedHost::OnMenu(int pluginNumber, int x, int y, int maxHeight, unsigned flags,
                         const char* title, const char* bottom, const char* helpTopic,
                         int* breakCode, const FarMenuItem* items, int itemsNumber) {
  CheckModule("Menu", pluginNumber);
  HostCall call;
  call.Service = "Menu";
  call.X1 = x;
  call.Y1 = y;
  call.X2 = maxHeight;
  call.Flags = flags;
  call.Title = Text(title);
  call.Bottom = Text(bottom);
  call.HelpTopic = Text(helpTopic);
  // The loop below skips a null array, so such a call is still recorded and answered.
  if (itemsNumber > 0 && !items) faults_.push_back("Menu called without items");
  for (int i = 0; items && i < itemsNumber; ++i) {
    call.MenuLines.push_back(FieldText(items[i].Text));
    call.MenuSelected.push_back(items[i].Selected);
  }
  // Written whatever the answer is: -1 says that no break key closed the menu.
  if (breakCode) *breakCode = -1;
  int answer = -1;
  // An improvised answer passes through the queue, so the range check below covers it too. The
  // function sees the call complete with its lines, but before it is added to calls_.
  if (menuAnswers_.empty() && improvise_) menuAnswers_.push_back(improvise_(call).ClosedBy);
  if (menuAnswers_.empty()) {
    call.Scripted = false;
  } else {
    answer = menuAnswers_.front();
    menuAnswers_.pop_front();
    // An index past the end is reported and still returned. With 2 lines, 2 is a fault, while -1
    // passes as Esc.
    if (answer >= itemsNumber)
      faults_.push_back("scripted menu line " + std::to_string(answer) + " of " +
                        std::to_string(itemsNumber));
  }
  calls_.push_back(std::move(call));
  return answer;
}

int ScriptedHost::OnDialog(int pluginNumber, int x1, int y1, int x2, int y2,
                           const char* helpTopic, FarDialogItem* items, int itemsNumber) {
  CheckModule("Dialog", pluginNumber);
  HostCall call;
  call.Service = "Dialog";
  call.X1 = x1;
  call.Y1 = y1;
  call.X2 = x2;
  call.Y2 = y2;
  call.HelpTopic = Text(helpTopic);
  if (itemsNumber > 0 && !items) faults_.push_back("Dialog called without items");
  for (int i = 0; items && i < itemsNumber; ++i) {
    const FarDialogItem& item = items[i];
    // The copies are made before an answer is applied, so the record shows what the plugin passed
    // in and not what the dialog left in its items.
    DialogItemSeen seen{item.Type, item.X1,  item.Y1,         item.X2,           item.Y2,
                        item.Focus, item.Selected, {}, item.Flags, item.DefaultButton, {}};
    // The History pointer is read only under this flag; Selected is then recorded as 0 and not
    // taken from the item.
    if (item.Flags & DIF_HISTORY) {
      seen.Selected = 0;
      seen.History = Text(item.History);
    }
    seen.Data = FieldText(item.Data);
    call.Items.push_back(std::move(seen));
  }
  int closedBy = -1;
  if (dialogAnswers_.empty() && improvise_) dialogAnswers_.push_back(improvise_(call));
  if (dialogAnswers_.empty()) {
    call.Scripted = false;
  } else {
    // Leaves the queue before it is applied, so it counts as used even when some of its entries
    // name no item.
    DialogAnswer answer = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    // A null array makes every index invalid, which keeps the writes below from following it.
    auto valid = [&](int index) { return items && index >= 0 && index < itemsNumber; };
    for (const auto& [index, text] : answer.Typed) {
      if (!valid(index)) {
        faults_.push_back("scripted text for dialog item " + std::to_string(index));
        continue;
      }
      char* data = items[index].Data;
      // Clearing the whole field removes the tail of a longer old text and supplies the closing
      // zero. The copy is limited to one byte less than the field, so in 512 bytes a text of 600
      // is cut to 511.
      std::memset(data, 0, kDialogDataSize);
      std::memcpy(data, text.data(), std::min(text.size(), kDialogDataSize - 1));
    }
    // The map runs in ascending item order, so if two buttons of one radio group are both switched
    // on, the one with the higher index wins.
    for (const auto& [index, value] : answer.Selected) {
      if (!valid(index)) {
        faults_.push_back("scripted selection for dialog item " + std::to_string(index));
        continue;
      }
      // Only switching a radio button on touches its group. A value of 0 clears that one item and
      // may leave the group without a selection.
      if (IsRadio(items[index]) && value)
        SelectRadio(items, itemsNumber, index);
      else
        items[index].Selected = value;
    }
    closedBy = answer.ClosedBy;
    if (closedBy != -1 && !valid(closedBy))
      faults_.push_back("scripted dialog closed by item " + std::to_string(closedBy));
  }
  calls_.push_back(std::move(call));
  return closedBy;
}

int ScriptedHost::OnMessage(int pluginNumber, unsigned flags, const char* helpTopic,
                            const char* const* items, int itemsNumber, int buttonsNumber) {
  CheckModule("Message", pluginNumber);
  HostCall call;
  call.Service = "Message";
  call.Flags = flags;
  call.HelpTopic = Text(helpTopic);
  call.ButtonsNumber = buttonsNumber;
  if (itemsNumber > 0 && !items) faults_.push_back("Message called without lines");
  for (int i = 0; items && i < itemsNumber; ++i) {
    // The null line is kept as an empty one, so positions in Lines still match the plugin's array.
    if (!items[i]) faults_.push_back("Message line " + std::to_string(i) + " is null");
    call.Lines.push_back(Text(items[i]));
  }
  // The buttons are the last of the lines, so their number cannot exceed that of the lines.
  if (buttonsNumber > itemsNumber)
    faults_.push_back("Message with " + std::to_string(buttonsNumber) + " buttons in " +
                      std::to_string(itemsNumber) + " lines");
  int answer = -1;
  if (messageAnswers_.empty() && improvise_) messageAnswers_.push_back(improvise_(call).ClosedBy);
  if (messageAnswers_.empty()) {
    call.Scripted = false;
  } else {
    answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    // Buttons count from 0: with 2 of them, 1 is the last valid answer and 2 is reported, though
    // still returned.
    if (answer >= buttonsNumber)
      faults_.push_back("scripted button " + std::to_string(answer) + " of " +
                        std::to_string(buttonsNumber));
  }
  calls_.push_back(std::move(call));
  return answer;
}

// The pointer leads into language_, so it stays valid while the host lives and the caller must not
// free it.
const char* ScriptedHost::OnGetMsg(int pluginNumber, int msgId) {
  CheckModule("GetMsg", pluginNumber);
  // A foreign number gets no text even if the message exists; CheckModule has noted the fault
  // already.
  if (pluginNumber != moduleNumber_) return "";
  if (msgId < 0 || static_cast<std::size_t>(msgId) >= language_.Texts.size()) {
    faults_.push_back("GetMsg of message " + std::to_string(msgId) + ", which " + languagePath_ +
                      " does not hold");
    return "";
  }
  return language_.Texts[static_cast<std::size_t>(msgId)].c_str();
}

int ScriptedHost::OnControl(FarHandle plugin, int command, void* param) {
  HostCall call;
  call.Service = "Control";
  call.Command = command;
  call.Param = reinterpret_cast<std::intptr_t>(param);
  call.Plugin = plugin;
  int result = 1;
  switch (command) {
    case FCTL_GETANOTHERPANELINFO:
      // Having no other panel to describe is an ordinary failure and no fault: the plugin gets 0
      // and its buffer stays as it was.
      if (!otherPanel_ || !param) {
        call.Scripted = false;
        result = 0;
      } else {
        std::memcpy(param, &*otherPanel_, sizeof(PanelInfo));
      }
      break;
    // Acknowledged with 1 and recorded; nothing is drawn.
    case FCTL_UPDATEPANEL:
    case FCTL_UPDATEANOTHERPANEL:
    case FCTL_REDRAWPANEL:
    case FCTL_REDRAWANOTHERPANEL:
      break;
    default:
      faults_.push_back("Control command " + std::to_string(command));
      result = 0;
  }
  calls_.push_back(std::move(call));
  return result;
}

// The handles are counted numbers and not addresses, so the plugin can only hand them back. A host
// never gives out a number twice, so a late second restore cannot hit a newer screen.
FarHandle ScriptedHost::OnSaveScreen(int x1, int y1, int x2, int y2) {
  HostCall call;
  call.Service = "SaveScreen";
  call.X1 = x1;
  call.Y1 = y1;
  call.X2 = x2;
  call.Y2 = y2;
  std::intptr_t screen = nextScreen_++;
  openScreens_.push_back(screen);
  call.Plugin = reinterpret_cast<FarHandle>(screen);
  calls_.push_back(std::move(call));
  return reinterpret_cast<FarHandle>(screen);
}

void ScriptedHost::OnRestoreScreen(FarHandle screen) {
  HostCall call;
  call.Service = "RestoreScreen";
  call.Plugin = screen;
  std::intptr_t number = reinterpret_cast<std::intptr_t>(screen);
  bool found = false;
  // Screens may be restored in any order. Erasing the number is what turns a second restore into a
  // fault, and the loop has to end there because erase invalidates the iterator.
  for (auto it = openScreens_.begin(); it != openScreens_.end(); ++it) {
    if (*it == number) {
      openScreens_.erase(it);
      found = true;
      break;
    }
  }
  if (!found) faults_.push_back("RestoreScreen of a screen not saved (or restored before)");
  calls_.push_back(std::move(call));
}

// Reports success without opening the file, so a test that cares about its content has to read it
// by the recorded name.
int ScriptedHost::OnViewer(const char* fileName, const char* title, int x1, int y1, int x2,
                           int y2, unsigned flags) {
  HostCall call;
  call.Service = "Viewer";
  call.FileName = Text(fileName);
  call.Title = Text(title);
  call.X1 = x1;
  call.Y1 = y1;
  call.X2 = x2;
  call.Y2 = y2;
  call.Flags = flags;
  calls_.push_back(std::move(call));
  return 1;
}

std::string PluginFile(const std::string& fileName) {
  return PluginFolder() + kSeparator + fileName;
}

}  // namespace harness
