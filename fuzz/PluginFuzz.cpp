// The plugin library loaded as the host loads it and driven through its exports only, by the
// scripted host. The input carries a TDR file and then a sequence of calls: entering folders,
// listing, recording gets, puts and new folders with names from the input, the requested
// files of a folder, the keys (F2 places the requests), the panel's information and the close
// question. The host's answers to message boxes, menus and dialogs come from the input as
// well, and so does where Arvid runs: on this machine (the simulated Arvid program, ending
// with an exit code of the input, or a program that does not exist), or elsewhere (a request
// folder that is there, missing, or a file).
//
// A fault is a crash or sanitizer report, a protocol fault the host notices (a screen never
// restored, an unknown message number, ...), an item array the host could not read, an error
// box of any kind but the one of a damaged TDR file, or a request file whose lines the
// simulated Arvid program finds malformed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/FuzzInput.h"
#include "kasset/host/FARIntf.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/harness/HostItems.h"
#include "tests/kasset/harness/ScriptedHost.h"
#include "tests/kasset/scenarios/PluginExports.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxCalls = 48;
constexpr std::size_t kNameField = 260;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "plugin fault: %s\n", what.c_str());
  std::abort();
}

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  const void* zero = std::memchr(field, 0, N);
  if (zero == nullptr) Fault("a text field without its terminating zero");
  return std::string(field, static_cast<const char*>(zero) - field);
}

using harness::HostItems;

// Reads every record of an array the plugin handed over, as the host would show it.
void ReadItems(const PluginPanelItem* items, int count, HostItems* keep) {
  if (count < 0 || (count > 0 && items == nullptr) || (count == 0 && items != nullptr))
    Fault("an item array and its count disagree");
  for (int i = 0; i < count; ++i) {
    const PluginPanelItem& item = items[i];
    FieldText(item.FindData.cFileName);
    FieldText(item.FindData.cAlternateFileName);
    if (const char* description = item.Description) (void)std::strlen(description);
    if (keep) keep->Add(item);
  }
}

class PluginRun {
 public:
  PluginRun() {
    work_ = fs::temp_directory_path() / ("kasset-fuzz-" + std::to_string(getpid()));
    fs::remove_all(work_);
    for (const char* folder : {"tapes", "dest", "source", "tmp", "requests"})
      fs::create_directories(work_ / folder);
    setenv("KASSET_REGISTRY", (work_ / "registry").c_str(), 1);
    setenv("KASSET_CONSOLE_LOG", (work_ / "console.log").c_str(), 1);
    setenv("TMPDIR", (work_ / "tmp").c_str(), 1);
    fs::current_path(work_ / "source");  // where copied-in files come from
    tape_ = (work_ / "tapes" / "FUZZ.TDR").string();

    // For Arvid on another machine, this run's folder is that machine's drive W:.
    Store("TapesDirectory", (work_ / "tapes").string());
    Store("DriveLettersSubstitution0", work_.string() + "=W:");
    Store("DriveLettersSubstitution1", "C:=X:");
    Store("CDDrive", "E:\\");
    arvid_ = fixture::ProgramPath("arvidsim");

    host_ = std::make_unique<harness::ScriptedHost>(harness::PluginFile("KassetEng.lng"));
    module_ = std::make_unique<harness::PluginModule>(
        harness::PluginFile(harness::PluginLibraryName()));
    api_ = std::make_unique<scenario::PluginExports>(*module_);
    host_->ImproviseAnswers([this](const harness::HostCall& call) { return Answer(call); });
    CheckHost();
  }

  void Run(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader in(data, size);
    in_ = &in;
    const unsigned flags = in.Byte();
    WriteTape(in.Block(), (flags & 2) == 0);
    PlaceArvid(flags >> 2, in.Byte());

    FarHandle panel;
    if ((flags & 1) == 0) {
      panel = api_->OpenPlugin(0, 0);
    } else {
      const std::string head = ReadHead();
      char name[kNameField] = {};
      std::memcpy(name, tape_.data(), std::min(tape_.size(), kNameField - 1));
      panel = api_->OpenFilePlugin(name, reinterpret_cast<const unsigned char*>(head.data()),
                                   static_cast<int>(head.size()));
    }
    if (!scenario::IsFailureHandle(panel)) {
      for (int call = 0; call < kMaxCalls && !in.AtEnd(); ++call) Step(panel);
      api_->ClosePlugin(panel);
    }
    in_ = nullptr;
    listed_.Clear();
    CheckHost();
    host_->DropAnswers();
    CheckArvidLog();
    std::error_code ignored;
    fs::remove_all(work_ / "requests", ignored);
    for (const auto& entry : fs::directory_iterator(work_ / "tmp", ignored))
      fs::remove_all(entry.path(), ignored);
  }

 private:
  void Store(const std::string& name, const std::string& value) const {
    if (!platform::RegistryWriteText(rootKey_ + "\\KASSET", name, value)) Fault("cannot store setting " + name);
  }

  // Where this run's requests go, by two bits of the input: bit 0 set, Arvid on this machine,
  // the simulated program ending with the exit code given (or, for the code 255, a program
  // that does not exist); bit 0 clear, Arvid elsewhere, and bit 1 set leaves the request
  // folder missing, or with bit 2 as well makes it a file. The settings are read as the host
  // hands over its startup record.
  void PlaceArvid(unsigned choice, unsigned exitCode) {
    const bool local = (choice & 1) != 0;
    if (local || (choice & 2) == 0)
      fs::create_directories(work_ / "requests");
    else if ((choice & 4) != 0)
      std::ofstream(work_ / "requests") << "a file where the request folder should be";
    // The settings are written and read again only when they change, as runs are many.
    const std::string program = exitCode == 255 ? (work_ / "no-such-arvid").string() : arvid_;
    const std::string command = program + " -T" + (work_ / "tapes").string() + " -E" + std::to_string(exitCode) + " -Y";
    if (placed_ && local == placedLocally_ && command == placedCommand_) return;
    Store("SituatedLocally", local ? "1" : "0");
    Store("AVComStr", command);
    Store("RequestFolder", (work_ / "requests").string());
    PluginStartupInfo info = host_->StartupInfo(rootKey_);
    api_->SetStartupInfo(&info);
    placed_ = true;
    placedLocally_ = local;
    placedCommand_ = command;
  }

  // Every request file the plugin handed to the simulated Arvid program must be sound: its
  // lines end with CR LF, are of the known kinds with their number of fields, free of control
  // bytes, the dismount line last, the folders of this machine ending in "\". The names and
  // tape folders in them are the input's (entries of a damaged tape, typed names): a "\" or
  // an empty name there is the program's own objection, not a fault of the file.
  void CheckArvidLog() const {
    static const char* const kNameObjections[] = {"name holds \\",
                                                  "empty name",
                                                  "empty folder name in tape folder",
                                                  "tape folder starts with \\",
                                                  "tape folder ends with \\",
                                                  "tape folder does not end with \\"};
    const fs::path log = work_ / "tapes" / "AVCOMSTR.LOG";
    std::ifstream in(log, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("BAD ", 0) != 0) continue;
      // "BAD <line number>: <reason>: <line>"
      const std::size_t from = line.find(": ");
      const std::size_t to = from == std::string::npos ? from : line.find(": ", from + 2);
      const std::string reason = to == std::string::npos ? std::string() : line.substr(from + 2, to - from - 2);
      if (std::find(std::begin(kNameObjections), std::end(kNameObjections), reason) == std::end(kNameObjections))
        Fault("the simulated Arvid program refused the request file: " + line);
    }
    in.close();
    std::error_code ignored;
    fs::remove(log, ignored);
  }

  void WriteTape(const std::vector<std::uint8_t>& bytes, bool readOnly) {
    chmod(tape_.c_str(), 0644);
    std::ofstream out(tape_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) Fault("cannot write the tape");
    // A read-only file is browsed in tape mode (requests), a writable one in direct mode.
    chmod(tape_.c_str(), readOnly ? 0444 : 0644);
  }

  std::string ReadHead() const {
    std::ifstream in(tape_, std::ios::binary);
    std::string head(128, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
  }

  void CheckHost() {
    for (const std::string& fault : host_->Faults()) Fault("host protocol: " + fault);
    if (host_->OpenScreens() != 0) Fault("a saved screen was never restored");
    host_->ClearCalls();
  }

  // A name, folder or path from the input: a listed item's name, or a text of the input.
  std::string Name() {
    const unsigned pick = in_->Byte();
    if (pick < 128 && listed_.Count() > 0)
      return FieldText(listed_[static_cast<int>(pick % unsigned(listed_.Count()))].FindData.cFileName);
    if (pick < 160) return (work_ / "dest").string();
    return in_->Text();
  }

  harness::DialogAnswer Answer(const harness::HostCall& call) {
    // The box of a damaged TDR file names the error's kind at the start of its first line
    // after the title; no text of the input can stand there.
    if (call.Service == "Message" && call.HelpTopic == "Exception") {
      const bool damagedTape =
          call.Lines.size() >= 2 && call.Lines[1].rfind("Exception ETdrError in module ", 0) == 0;
      if (!damagedTape) {
        std::string lines;
        for (const std::string& line : call.Lines) lines += line + " | ";
        Fault("error box: " + lines);
      }
    }
    harness::DialogAnswer answer;
    // Out of input the host answers Esc, so that no retry loop goes on for ever; settings
    // dialogs are left alone so that every run starts from the same settings.
    if (in_ == nullptr || in_->AtEnd() || call.HelpTopic.rfind("Configuration", 0) == 0)
      return answer;
    const unsigned pick = in_->Byte();
    int choices = 0;
    if (call.Service == "Message") choices = call.ButtonsNumber;
    if (call.Service == "Menu") choices = static_cast<int>(call.MenuLines.size());
    if (call.Service == "Dialog") {
      choices = static_cast<int>(call.Items.size());
      for (int i = 0; i < choices; ++i)
        if (call.Items[static_cast<std::size_t>(i)].Type == DI_EDIT && (pick & 0x80) != 0)
          answer.Typed[i] = Name();
    }
    if (choices > 0 && (pick & 0x7F) != 0x7F) answer.ClosedBy = static_cast<int>((pick & 0x7F) % choices);
    return answer;
  }

  void Step(FarHandle panel) {
    fuzz::InputReader& in = *in_;
    static constexpr int kModes[] = {0, OPM_SILENT, OPM_FIND, OPM_VIEW};
    switch (in.Choice(9)) {
      case 0: {  // enter a folder
        const unsigned kind = in.Choice(4);
        const std::string dir = kind == 0 ? Name() : kind == 1 ? ".." : kind == 2 ? "\\" : in.Text();
        api_->SetDirectory(panel, dir.c_str(), kModes[in.Choice(3)]);
        break;
      }
      case 1: {  // list
        PluginPanelItem* items = nullptr;
        int count = 0;
        if (api_->GetFindData(panel, &items, &count, kModes[in.Choice(3)]) == 0 && items)
          Fault("a failed listing handed over items");
        listed_.Clear();
        ReadItems(items, count, &listed_);
        api_->FreeFindData(panel, items, count);
        break;
      }
      case 2: {  // copy listed items out (a get)
        HostItems chosen;
        const unsigned mask = in.Byte();
        for (int i = 0; i < listed_.Count() && i < 8; ++i)
          if ((mask >> i) & 1) chosen.Add(listed_[i]);
        char destination[kNameField] = {};
        const std::string offered = Name();
        std::memcpy(destination, offered.data(), std::min(offered.size(), kNameField - 1));
        const unsigned mode = in.Byte();
        api_->GetFiles(panel, chosen.Data(), chosen.Count(), (mode >> 4) & 1,
                       destination, kModes[mode & 3]);
        FieldText(destination);
        break;
      }
      case 3: {  // copy files of this machine in (a put)
        HostItems local;
        const unsigned count = in.Choice(4);
        for (unsigned i = 0; i < count; ++i) {
          const unsigned attributes = in.Byte();
          const std::string name = Name();
          local.AddLocalFile(name, attributes & 0x10 ? 0x10 : 0x20, static_cast<std::uint32_t>(name.size()));
        }
        if (in.Choice(4) == 0 && listed_.Count() > 0) local.Add(listed_[0]);  // an item of the tape
        const unsigned mode = in.Byte();
        api_->PutFiles(panel, local.Data(), local.Count(), (mode >> 4) & 1,
                       kModes[mode & 3]);
        break;
      }
      case 4: {  // a new folder
        char name[kNameField] = {};
        const std::string given = Name();
        std::memcpy(name, given.data(), std::min(given.size(), kNameField - 1));
        api_->MakeDirectory(panel, name, kModes[in.Choice(2)]);
        FieldText(name);
        break;
      }
      case 5: {  // the requested files shown in a folder of this machine
        std::string path = Name();
        if (in.Choice(2) == 0) path += "\\";
        PluginPanelItem* items = nullptr;
        int count = 0;
        api_->GetVirtualFindData(panel, &items, &count, path.c_str());
        ReadItems(items, count, nullptr);
        api_->FreeVirtualFindData(panel, items, count);
        break;
      }
      case 6: {  // keys: F2 places, Shift+F2 cancels, Shift+F3 logs, F8, others
        static constexpr int kKeys[] = {KEY_F2, KEY_F2, KEY_F3, KEY_F8, 'A'};
        static constexpr unsigned kStates[] = {0, PKF_SHIFT, 0, 0, 0};
        const unsigned key = in.Choice(5);
        const unsigned state = in.Choice(4) == 0 ? PKF_SHIFT : kStates[key];
        api_->ProcessKey(panel, kKeys[key], state);
        break;
      }
      case 7: {  // the panel's information, read as the host reads it
        OpenPluginInfo info{};
        api_->GetOpenPluginInfo(panel, &info);
        for (const char* text : {info.HostFile, info.CurDir, info.Format, info.PanelTitle})
          if (text) (void)std::strlen(text);
        for (int i = 0; info.InfoLines && i < info.InfoLinesNumber; ++i) {
          FieldText(info.InfoLines[i].Text);
          FieldText(info.InfoLines[i].Data);
        }
        break;
      }
      case 8:  // the panel is about to close
        api_->ProcessEvent(panel, FE_CLOSE, nullptr);
        break;
    }
  }

  fs::path work_;
  std::string tape_;
  std::string arvid_;
  bool placed_ = false, placedLocally_ = false;
  std::string placedCommand_;
  std::string rootKey_ = "Software\\FarFuzz\\Plugins";
  std::unique_ptr<harness::ScriptedHost> host_;
  std::unique_ptr<harness::PluginModule> module_;
  std::unique_ptr<scenario::PluginExports> api_;
  fuzz::InputReader* in_ = nullptr;
  HostItems listed_;
};

PluginRun* g_run = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_run = new PluginRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_run->Run(data, size);
  return 0;
}
