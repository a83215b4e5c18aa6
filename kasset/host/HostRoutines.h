// The plugin's routines over the host's services: its own copy of the host's startup record,
// message texts, message boxes, dialogs built from compact rows, the error box of the entry
// points, and the refresh of the information panel.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kasset/host/FARIntf.h"

namespace kasset {

// Keeps the plugin's own copy of the host's startup record (the part this interface
// generation defines); every later host call goes through it. A null record is ignored.
void StoreStartupInfo(const PluginStartupInfo* info);
// The stored startup record; all zero before StoreStartupInfo.
const PluginStartupInfo& Host();

// The text of a message of the plugin's language file; empty when the host has none.
std::string GetMsg(int number);

// One line of a message box: a message number (its text is shown) or a text of its own.
class MessagePart {
 public:
  MessagePart(int messageNumber) : part_(messageNumber) {}
  MessagePart(std::string text) : part_(std::move(text)) {}
  MessagePart(const char* text) : part_(std::string(text ? text : "")) {}
  std::string Text() const;

 private:
  std::variant<int, std::string> part_;
};

// Shows a host message box: the first part is the title, the last `buttons` parts are the
// buttons. Returns the host's answer: the index of the chosen button, negative for Esc.
int ShowMessage(unsigned flags, const std::string& helpTopic, std::vector<MessagePart> parts,
                int buttons);

// The Selected value of a dialog row: a fixed state, a boolean variable that the dialog
// reads and (when confirmed) writes back, or the history name of an edit line.
class DialogSelected {
 public:
  DialogSelected() = default;
  DialogSelected(bool value) : selected_(value) {}
  DialogSelected(bool* variable) : selected_(variable) {}
  DialogSelected(const char*) = delete;  // a history name must be named as one
  static DialogSelected History(std::string name);

  const bool* Value() const { return std::get_if<bool>(&selected_); }
  bool* Variable() const;
  const std::string* HistoryName() const { return std::get_if<std::string>(&selected_); }

 private:
  std::variant<bool, bool*, std::string> selected_ = false;
};

// The Data of a dialog row: nothing, a message number (its text is shown) or a text variable
// that the dialog reads and (when confirmed) writes back.
class DialogData {
 public:
  DialogData() = default;
  DialogData(int messageNumber) : data_(messageNumber) {}
  DialogData(std::string* variable) : data_(variable) {}

  const int* MessageNumber() const { return std::get_if<int>(&data_); }
  std::string* Variable() const;

 private:
  std::variant<std::monostate, int, std::string*> data_;
};

// One dialog item in eight values. The first row of a dialog is its frame, the last rows its
// buttons.
struct DialogRow {
  int Type = DI_TEXT;
  int X1 = 0;
  int Y1 = 0;
  int X2 = 0;
  bool Focus = false;
  DialogSelected Selected;
  unsigned Flags = 0;
  DialogData Data;
};

// Runs a centred dialog built from the rows. True when the first button closed it; only then
// are the rows' variables updated from what the user changed.
bool RunDialog(const std::string& helpTopic, std::vector<DialogRow> rows);

// Shows the error being handled in the host's error box. Call it only from within a catch
// block (the error guard of an entry point); it never throws.
void ShowException();

// Has the host carry out a Control command for the panel (nothing without the service).
void ControlPanel(FarHandle panel, int command, std::intptr_t parameter);
// When the other panel is the information panel, has it updated and redrawn.
void RefreshInfoPanel(FarHandle panel);

}  // namespace kasset
