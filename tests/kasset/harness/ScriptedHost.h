// A scripted stand-in for the host file manager. It hands the plugin a startup record whose
// services record every call (with what the host received) and answer from answers the test
// queued beforehand; GetMsg resolves from the plugin's language file as the host does.
// PluginModule loads the built plugin library and reaches it only through its exports.
//
// Only one ScriptedHost is active at a time: the services are plain functions that reach the
// host created last (and still alive).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kasset/host/FARIntf.h"

namespace harness {

struct DialogItemSeen {
  int Type, X1, Y1, X2, Y2, Focus, Selected;  // Selected is 0 for an item with a history name
  std::string History;                        // read from the item's pointer under 0x40000
  unsigned Flags;
  int DefaultButton;
  std::string Data;  // up to the first zero byte of the 512-byte field
};

struct HostCall {
  std::string Service;  // "Message", "Dialog", "Menu", "Control", "SaveScreen", "RestoreScreen", "Viewer"
  unsigned Flags = 0;
  std::string HelpTopic;
  std::vector<std::string> Lines;  // Message: all lines as received (title first, buttons last)
  int ButtonsNumber = 0;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // Dialog, SaveScreen, Viewer; Menu: X, Y, MaxHeight
  std::vector<DialogItemSeen> Items;   // Dialog
  std::string Title, Bottom;           // Menu (Title also for Viewer)
  std::vector<std::string> MenuLines;
  std::vector<int> MenuSelected;
  int Command = 0;                // Control
  std::intptr_t Param = 0;        // Control: the parameter as a number
  FarHandle Plugin = nullptr;     // Control: the panel handle; SaveScreen / RestoreScreen: the screen handle
  std::string FileName;           // Viewer
  bool Scripted = true;           // false when no answer was queued (the host then answers Esc)
};

struct DialogAnswer {
  int ClosedBy = -1;                // item index, -1 = Esc
  std::map<int, std::string> Typed; // item index -> new Data text
  std::map<int, int> Selected;      // item index -> new Selected value
};

// A language file as the host reads it: the ".Language=" line, then the texts in number order.
struct LanguageFile {
  std::string Language;            // the text after ".Language="
  std::vector<std::string> Texts;  // message 0 first
};
// Throws std::runtime_error naming the file and the line when the file cannot be read or a
// line is neither empty, a comment, nor a double-quoted text.
LanguageFile LoadLanguageFile(const std::string& path);

class ScriptedHost {
 public:
  explicit ScriptedHost(const std::string& languageFile);  // GetMsg resolves from this .lng file
  ~ScriptedHost();
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // The record to hand to SetStartupInfo. ModuleName is the plugin library beside the language
  // file; the root key text stays valid while the host lives.
  PluginStartupInfo StartupInfo(const std::string& rootKey = "Software\\FarTest\\Plugins",
                                int moduleNumber = 7);

  void AnswerMessage(int button);  // queued answers, used in order; -1 = Esc
  void AnswerDialog(DialogAnswer answer);
  void AnswerMenu(int index);
  void SetOtherPanel(std::optional<PanelInfo> info);  // what Control command 2 fills (nothing: the call fails)
  // Answers made up when a message box, menu or dialog finds no queued answer (a fuzzing
  // host takes them from its input): called with the call as received, its ClosedBy is the
  // button, menu line or closing item. Checked like queued answers. Without one: Esc.
  void ImproviseAnswers(std::function<DialogAnswer(const HostCall&)> improvise);
  void DropAnswers();  // forgets the queued answers not used yet

  const std::vector<HostCall>& Calls() const;
  std::vector<HostCall> CallsOf(const std::string& service) const;
  void ClearCalls();

  std::string Msg(int number) const;  // the language file's text; throws when there is none

  // Protocol faults the host noticed: a wrong module number, an unknown message number or
  // Control command, a screen restored that was never saved (or twice), a dialog answer
  // naming no item. A sound plugin leaves this empty.
  const std::vector<std::string>& Faults() const;
  // Saved screens not yet restored.
  int OpenScreens() const;
  // Answers queued but not used yet (a test can check that its script was consumed).
  std::size_t UnusedAnswers() const;

  // The services' bodies (called by the plain service functions).
  int OnMenu(int pluginNumber, int x, int y, int maxHeight, unsigned flags, const char* title,
             const char* bottom, const char* helpTopic, int* breakCode, const FarMenuItem* items,
             int itemsNumber);
  int OnDialog(int pluginNumber, int x1, int y1, int x2, int y2, const char* helpTopic,
               FarDialogItem* items, int itemsNumber);
  int OnMessage(int pluginNumber, unsigned flags, const char* helpTopic, const char* const* items,
                int itemsNumber, int buttonsNumber);
  const char* OnGetMsg(int pluginNumber, int msgId);
  int OnControl(FarHandle plugin, int command, void* param);
  FarHandle OnSaveScreen(int x1, int y1, int x2, int y2);
  void OnRestoreScreen(FarHandle screen);
  int OnViewer(const char* fileName, const char* title, int x1, int y1, int x2, int y2,
               unsigned flags);

 private:
  void CheckModule(const char* service, int pluginNumber);

  std::string languagePath_;
  LanguageFile language_;
  std::deque<std::string> rootKeys_;  // stable storage for the RootKey pointers handed out
  int moduleNumber_ = 7;
  std::deque<int> messageAnswers_;
  std::deque<DialogAnswer> dialogAnswers_;
  std::deque<int> menuAnswers_;
  std::function<DialogAnswer(const HostCall&)> improvise_;
  std::optional<PanelInfo> otherPanel_;
  std::vector<HostCall> calls_;
  std::vector<std::string> faults_;
  std::vector<std::intptr_t> openScreens_;
  std::intptr_t nextScreen_ = 0x5C00;
};

// The file name of the plugin library: "kasset.so" natively, "KASSET.DLL" under Windows.
std::string PluginLibraryName();

class PluginModule {  // dlopen / LoadLibrary; reaches the plugin only through exports
 public:
  explicit PluginModule(const std::string& path);  // throws when it cannot be loaded
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  template <class F>
  F Export(const char* name) const {  // nullptr when not exported
    return reinterpret_cast<F>(Symbol(name));
  }

 private:
  using RawProc = void (*)();
  RawProc Symbol(const char* name) const;
  void* handle_ = nullptr;
};

// The folder of the running test executable (where every built program lies), without a
// trailing separator.
std::string ProgramFolder();
// The built plugin folder beside the test executable: the plugin library, .lng and .hlp files.
// It ends without a separator.
std::string PluginFolder();
// PluginFolder() joined with the file name, with the system's separator.
std::string PluginFile(const std::string& fileName);

}  // namespace harness
