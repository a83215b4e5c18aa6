// A user browsing tapes: the plugin opened from the menus and on a TDR file, the tape list,
// every way of entering folders, the listings of tape and direct mode, and an error inside
// an entry point.
#include <gtest/gtest.h>

#include <cstring>

#include "kasset/host/FARLang.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/scenarios/ScenarioFixture.h"
#include "tests/kasset/scenarios/ScenarioTapes.h"

namespace scenario {
namespace {

// A panel title: the text with one space on each side.
std::string Spaced(const std::string& text) {
  std::string spaced(1, ' ');
  spaced.append(text).push_back(' ');
  return spaced;
}

// The name must match exactly, case included; the first of equal names wins, and no match gives
// null. The pointer leads into items, so the list has to be kept in a variable for as long as the
// result is used.
const SeenItem* Find(const std::vector<SeenItem>& items, const std::string& name) {
  for (const SeenItem& item : items)
    if (item.Name == name) return &item;
  return nullptr;
}

class Browsing : public PluginScenario {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the tapes are written into its folder tapes_.
    PluginScenario::SetUp();
    tape07_ = WriteTape(tapes_, "tape07.tdr", Tape::Tape07);
    WriteTape(tapes_, "TAPE08.TDR", Tape::Tape08);
    direct_ = WriteTape(tapes_, "Direct.tdr", Tape::Direct);
    // The names mix upper and lower case and this one has an inner dot, so the list test can show
    // that names come out in upper case and lose only the last extension: a.b.tdr is listed as
    // A.B.
    WriteTape(tapes_, "a.b.tdr", Tape::Direct);
  }
  std::string tape07_, direct_;
};

TEST_F(Browsing, MenusRegisterTheMessagesAndTheHotDigit) {
  // Stored before Start, so that the plugin finds it when it reads its settings.
  Setting("DisksMenuDigit", "3");
  Start();
  PluginInfo info{};
  Api().GetPluginInfo(&info);
  EXPECT_EQ(info.StructSize, 36);
  ASSERT_EQ(info.DiskMenuStringsNumber, 1);
  EXPECT_EQ(std::string(info.DiskMenuStrings[0]), Msg(kasset::MDisksMenuString));
  EXPECT_EQ(info.DiskMenuNumbers[0], 3);
  ASSERT_EQ(info.PluginMenuStringsNumber, 1);
  EXPECT_EQ(std::string(info.PluginMenuStrings[0]), Msg(kasset::MPluginName));
  ASSERT_EQ(info.PluginConfigStringsNumber, 2);
  EXPECT_EQ(std::string(info.PluginConfigStrings[0]), Msg(kasset::MConfigGeneralMenu));
  EXPECT_EQ(std::string(info.PluginConfigStrings[1]), Msg(kasset::MConfigRequestMenu));
}

TEST_F(Browsing, TheTapeListShowsEveryTdrFileAsAFolderWithItsAccessDescription) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_FALSE(IsFailureHandle(panel));

  SeenPanelInfo info = PanelInfoOf(panel);
  EXPECT_EQ(info.StructSize, 64);
  EXPECT_EQ(info.Flags, 0x60Fu);
  // An optional holding "" differs from an empty optional: the folder has to be reported, and at
  // the tape list it is the empty text.
  EXPECT_EQ(info.CurDir, std::optional<std::string>(""));
  EXPECT_EQ(info.PanelTitle, Spaced(Msg(kasset::MPluginName)));
  // Passes when no host file is given and also when it is an empty text.
  EXPECT_FALSE(info.HostFile.has_value() && !info.HostFile->empty());
  EXPECT_TRUE(info.InfoLines.empty());
  EXPECT_EQ(info.ShiftF3, Msg(kasset::MKeyViewLogs));
  EXPECT_FALSE(info.F2.has_value());
  EXPECT_EQ(info.OtherLabels, 0);

  std::vector<SeenItem> tapes = List(panel);
  // Sorted by name, whatever order the files were written in: SetUp creates tape07.tdr first and
  // a.b.tdr last.
  EXPECT_EQ(Names(tapes), (std::vector<std::string>{"A.B", "DIRECT", "TAPE07", "TAPE08"}));
  struct Case {
    const char* Name;
    int Description;
  } cases[] = {{"A.B", kasset::MTapeDirectDescr},
               {"DIRECT", kasset::MTapeDirectDescr},
               {"TAPE07", kasset::MTapeReadOnlyDescr},
               {"TAPE08", kasset::MTapeReadOnlyDescr}};
  for (const Case& c : cases) {
    const SeenItem* tape = Find(tapes, c.Name);
    ASSERT_NE(tape, nullptr) << c.Name;
    // 0x10 is the Windows directory attribute, which makes the tape a folder for the host.
    EXPECT_TRUE(tape->Attributes & 0x10) << c.Name;
    EXPECT_EQ(tape->Description, Msg(c.Description)) << c.Name;
    EXPECT_EQ(tape->ShortName, "") << c.Name;
  }
  // No null check is needed, because the loop above has already stopped the test if TAPE07 is
  // missing. The size of a tape in the list is that of its TDR file.
  EXPECT_EQ(Find(tapes, "TAPE07")->Size, FileBytes(tape07_).size());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Browsing, KeysOfTheTapeListShowTheInformationAndTheArvidLogs) {
  Start();
  FarHandle panel = OpenFromMenu();
  // For a key, -1 means that the plugin has dealt with it and 0 leaves it to the host. F8 gives
  // the same box in each of these states, and the calls are cleared on every round so that the
  // count is for one key press.
  for (unsigned state : {0u, 4u, 8u, 16u}) {
    Host().ClearCalls();
    EXPECT_EQ(Key(panel, KEY_F8, state), -1) << state;
    auto boxes = Messages();
    ASSERT_EQ(boxes.size(), 1u) << state;
    EXPECT_EQ(boxes[0].HelpTopic, "Author");
    EXPECT_EQ(boxes[0].Flags, 0u);
    ASSERT_EQ(boxes[0].Lines.size(), 7u);
    EXPECT_EQ(boxes[0].Lines[0], "KASSET Plugin, Version 1.1");
    EXPECT_EQ(boxes[0].Lines.back(), Msg(kasset::MOk));
    EXPECT_EQ(boxes[0].ButtonsNumber, 1);
  }

  Host().ClearCalls();
  EXPECT_EQ(Key(panel, KEY_F3, PKF_SHIFT), -1);
  auto views = Host().CallsOf("Viewer");
  ASSERT_EQ(views.size(), 1u) << "the report is shown only when it exists";
  EXPECT_EQ(views[0].FileName, tapes_ + "\\AVCOMSTR.LOG");

  // Only now does the report exist, so the same key opens two viewers, the log first and the
  // report second.
  WriteText(JoinPath(tapes_, "Arvid.RPT"), "report");
  Host().ClearCalls();
  EXPECT_EQ(Key(panel, KEY_F3, PKF_SHIFT), -1);
  views = Host().CallsOf("Viewer");
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1].FileName, tapes_ + "\\Arvid.RPT");

  Host().ClearCalls();
  // F3 without Shift and F2 do nothing in the tape list: the plugin returns 0 and opens nothing.
  EXPECT_EQ(Key(panel, KEY_F3, 0), 0);
  EXPECT_EQ(Key(panel, KEY_F2, 0), 0);
  EXPECT_TRUE(Host().Calls().empty());
}

// Each step starts where the one before left the panel.
TEST_F(Browsing, EveryPathFormEntersTapesAndFolders) {
  Start();
  FarHandle panel = OpenFromMenu();
  struct Step {
    const char* Dir;
    int Result;
    // The folder expected after the step. With Result 0 it repeats the folder of the step before,
    // because a refused entry must not move the panel.
    const char* CurDir;
  } steps[] = {
      {"..", 0, ""},                           // nothing above the tape list
      {"TAPE99", 0, ""},                       // no such tape
      {"tape07", -1, "TAPE07"},                // upper-cased before the lookup
      {"docs", -1, "TAPE07\\DOCS"},            // relative to the current folder
      {"OLD", -1, "TAPE07\\DOCS\\OLD"},
      {"..", -1, "TAPE07\\DOCS"},
      {"MANUAL.DOC", 0, "TAPE07\\DOCS"},       // a file is no folder
      {"PROGS", 0, "TAPE07\\DOCS"},            // a folder under another parent
      {"..", -1, "TAPE07"},
      {"..", -1, ""},                          // from a tape's root up to the tape list
      {"TAPE08", -1, "TAPE08"},
      {"TAPE07\\DOCS", -1, "TAPE07\\DOCS"},    // from inside another tape, straight there
      {"\\", -1, ""},                          // the top
      {"tape07\\docs", -1, "TAPE07\\DOCS"},
      {"E:\\TAPE07\\DOCS\\OLD", -1, "TAPE07\\DOCS\\OLD"},  // CD drive names: the last part,
      {"E:\\TAPE07\\DOCS", 0, "TAPE07\\DOCS\\OLD"},      // relative to the current folder
      {"TAPE07\\NOSUCH", 0, "TAPE07\\DOCS\\OLD"},
      {"E:\\", -1, ""},
      {"TAPE07\\DOCS\\OLD", -1, "TAPE07\\DOCS\\OLD"},
      {"\\TAPE08\\DOCS", -1, "TAPE08\\DOCS"},         // a leading "\\": from the top
      {"TAPE07\\DOCS\\", -1, "TAPE07\\DOCS"},         // a final "\\" names the same folder
      {"TAPE08\\NOSUCH", 0, "TAPE07\\DOCS"},            // another tape, a folder it lacks
  };
  // A path on the CD drive counts by its last part: "E:\TAPE07\DOCS\OLD" from TAPE07\DOCS means
  // OLD and succeeds, whereas "E:\TAPE07\DOCS" from inside OLD means a DOCS below OLD, which does
  // not exist, and gives 0. A step put in the middle changes the starting folder of those after
  // it.
  for (const Step& step : steps) {
    EXPECT_EQ(Enter(panel, step.Dir), step.Result) << "SetDirectory(" << step.Dir << ")";
    EXPECT_EQ(CurDirOf(panel), step.CurDir) << "after SetDirectory(" << step.Dir << ")";
  }
  // A failed entry into another tape leaves the panel on the tape and folder it showed.
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"OLD", "MANUAL.DOC", "AVD12345.LOG"}));
  // The host file is given in upper case although SetUp wrote tape07.tdr. TAPE08.TDR here would
  // mean that the refused entry had already switched tapes.
  EXPECT_EQ(PanelInfoOf(panel).HostFile, tapes_ + "\\TAPE07.TDR");
  EXPECT_TRUE(Messages().empty());
}

// A folder whose stored name holds an inner space is listed by the part before the space and
// entered by that name too; when another folder is stored under that very name, it is that
// one that the name enters.
TEST_F(Browsing, EveryListedFolderCanBeEnteredByTheNameItIsListedUnder) {
  WriteTape(tapes_, "SPACED.TDR", Tape::Spaced);
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "SPACED"), -1);
  // Both MY entries are real: one folder is stored as MY, the other as MY DIR and cut at the
  // space. ONLY stands for ONLY ONE, and no folder is stored under the short name.
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"MY", "MY", "ONLY"}));
  struct Step {
    const char* Dir;
    int Result;
    const char* CurDir;
    std::vector<std::string> Listed;
  } steps[] = {
      {"\\SPACED\\MY", -1, "SPACED\\MY", {"B.TXT"}},  // the stored name comes first
      {"\\SPACED\\MY DIR", -1, "SPACED\\MY DIR", {"SUB", "A.TXT"}},
      {"SUB", -1, "SPACED\\MY DIR\\SUB", {"S.TXT"}},
      {"\\SPACED\\ONLY", -1, "SPACED\\ONLY", {"SUB", "C.TXT"}},  // the display name
      {"sub", -1, "SPACED\\ONLY\\SUB", {"D.TXT"}},
      {"..", -1, "SPACED\\ONLY", {"SUB", "C.TXT"}},
      {"\\SPACED\\ONLY ONE\\SUB DIR", -1, "SPACED\\ONLY ONE\\SUB DIR", {"D.TXT"}},
      {"\\SPACED\\ONLY\\SUB DI", 0, "SPACED\\ONLY ONE\\SUB DIR", {"D.TXT"}},  // no such name
      {"\\SPACED\\ONL", 0, "SPACED\\ONLY ONE\\SUB DIR", {"D.TXT"}},
  };
  // The current folder keeps the form of the name that was used: ONLY and ONLY ONE lead to the
  // same folder but are reported as given, in upper case. A name that is neither the stored one
  // nor the part before the space, such as "SUB DI" or "ONL", is refused, and the listing stays
  // that of the step before.
  for (const Step& step : steps) {
    EXPECT_EQ(Enter(panel, step.Dir), step.Result) << "SetDirectory(" << step.Dir << ")";
    EXPECT_EQ(CurDirOf(panel), step.CurDir) << "after SetDirectory(" << step.Dir << ")";
    EXPECT_EQ(Names(List(panel)), step.Listed) << "after SetDirectory(" << step.Dir << ")";
  }
}

TEST_F(Browsing, TapeModeListsFoldersFilesDescriptionsAndTheTapesFigures) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07"), -1);

  std::vector<SeenItem> root = List(panel);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"DOCS", "PROGS", "README.TXT", "NOTES"}))
      << "folders first, in table order; the Arvid log of the root is hidden";
  const SeenItem* readme = Find(root, "README.TXT");
  ASSERT_NE(readme, nullptr);
  EXPECT_EQ(readme->Description, "Read me first");
  EXPECT_EQ(readme->Size, Tape07Readme::Size);
  EXPECT_EQ(readme->Flags & 1u, 1u) << "an item that exists on the tape";
  // The tape holds a DOS date and time, so the expected file time goes through the platform's
  // conversion before the two are compared.
  EXPECT_EQ(readme->LastWrite,
            platform::DosToFileTime(Tape07Readme::Date, Tape07Readme::Time).value());
  // A file without a description has no value at all, not an empty text.
  EXPECT_FALSE(Find(root, "NOTES")->Description.has_value());
  EXPECT_EQ(Find(root, "DOCS")->Description, "Documents");
  EXPECT_TRUE(Find(root, "DOCS")->Attributes & 0x10);

  ASSERT_EQ(Enter(panel, "DOCS"), -1);
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"OLD", "MANUAL.DOC", "AVD12345.LOG"}))
      << "Arvid logs are shown outside the root";
  for (const SeenItem& item : List(panel, OPM_FIND))
    EXPECT_FALSE(item.Description.has_value())
        << item.Name << ": no descriptions while the host searches";

  SeenPanelInfo info = PanelInfoOf(panel);
  EXPECT_EQ(info.Flags, 0x60Fu);
  EXPECT_EQ(info.HostFile, tapes_ + "\\TAPE07.TDR");
  EXPECT_EQ(info.CurDir, std::optional<std::string>("TAPE07\\DOCS"));
  EXPECT_EQ(info.Format, Fill(Msg(kasset::MTapeFormat), {"TAPE07"}));
  // The spaces are put round the format text before it is filled, so tape and path stand between
  // them. The path is "\DOCS" here and an empty text at the tape's root, as the last check of this
  // test shows.
  EXPECT_EQ(info.PanelTitle, Fill(Spaced(Msg(kasset::MTapePanelTitle)), {"TAPE07", "\\DOCS"}));
  EXPECT_EQ(info.F2, Msg(kasset::MKeyPlace));
  EXPECT_EQ(info.ShiftF2, Msg(kasset::MKeyCancelRequests));
  EXPECT_EQ(info.ShiftF3, Msg(kasset::MKeyViewLogs));
  EXPECT_EQ(info.OtherLabels, 0);
  // The figures agree with one another: 60 + 180 = 240 minutes and 3600 + 10800 = 14400 MB. The
  // 3600 MB of 60 minutes make 60 MB a minute, which gives 180 * 60 = 10800 MB free.
  struct Line {
    int Text;
    const char* Data;
  } lines[] = {{kasset::MInfoTitleTape, "-"},          {kasset::MInfoNominalRate, "100"},
               {kasset::MInfoAverageRate, "1024"},     {kasset::MInfoRecordedMinutes, "60"},
               {kasset::MInfoRemainingMinutes, "180"}, {kasset::MInfoTapeMinutes, "240"},
               {kasset::MInfoUsedMB, "3600"},          {kasset::MInfoFreeMB, "10800"},
               {kasset::MInfoTotalMB, "14400"}};
  ASSERT_EQ(info.InfoLines.size(), 9u);
  EXPECT_EQ(info.InfoLines[0].Text, Fill(Msg(kasset::MInfoTitleTape), {"TAPE07"}));
  EXPECT_TRUE(info.InfoLines[0].Separator);
  for (std::size_t i = 0; i < 9; ++i) {
    // The title line contains the tape's name and was compared above after filling, so the loop
    // checks only its data.
    if (i > 0) {
      EXPECT_EQ(info.InfoLines[i].Text, Msg(lines[i].Text)) << "line " << i;
    }
    EXPECT_EQ(info.InfoLines[i].Data, lines[i].Data) << "line " << i;
  }

  ASSERT_EQ(Enter(panel, ".."), -1);
  EXPECT_EQ(PanelInfoOf(panel).PanelTitle,
            Fill(Spaced(Msg(kasset::MTapePanelTitle)), {"TAPE07", ""}));
}

// Built on PluginScenario and not on Browsing, so the test writes the one tape it needs itself.
// The parameter is the text of the CDDrive setting.
class DirectMode : public PluginScenario, public ::testing::WithParamInterface<const char*> {};

TEST_P(DirectMode, NamesAreFullPathsOnTheCdDriveAndRequestKeysAreOff) {
  WriteTape(tapes_, "DIRECT.TDR", Tape::Direct);
  Setting("CDDrive", GetParam());
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "DIRECT"), -1);
  // The drive is joined with exactly one backslash for both settings, "E:\" and "E:", so neither
  // "E:DOCS" nor a doubled backslash may appear.
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"E:\\DOCS"}));
  ASSERT_EQ(Enter(panel, "DOCS"), -1);
  std::vector<SeenItem> docs = List(panel);
  ASSERT_EQ(Names(docs), (std::vector<std::string>{"E:\\DOCS\\README.TXT"}));
  EXPECT_EQ(docs[0].Description, "Direct readme");

  // The host enters a folder of the CD drive by its full name.
  ASSERT_EQ(Enter(panel, ".."), -1);
  EXPECT_EQ(Enter(panel, "E:\\DOCS"), -1);
  // The full name has been turned back into a folder of the tape, so the drive does not show in
  // the current folder.
  EXPECT_EQ(CurDirOf(panel), "DIRECT\\DOCS");

  SeenPanelInfo info = PanelInfoOf(panel);
  // This is the 0x60F of tape mode with the bits 0x860 added.
  EXPECT_EQ(info.Flags, 0xE6Fu);
  EXPECT_FALSE(info.F2.has_value());
  EXPECT_FALSE(info.ShiftF2.has_value());
  EXPECT_EQ(info.ShiftF3, Msg(kasset::MKeyViewLogs));
  ASSERT_EQ(info.InfoLines.size(), 2u);
  EXPECT_EQ(info.InfoLines[0].Text, Fill(Msg(kasset::MInfoTitleDirect), {"DIRECT"}));
  EXPECT_EQ(info.InfoLines[1].Text, Msg(kasset::MInfoUsedMB));

  // The keys go back to the host with 0, in line with the labels found absent above, and neither a
  // menu nor a box may open.
  EXPECT_EQ(Key(panel, KEY_F2, 0), 0);
  EXPECT_EQ(Key(panel, KEY_F2, PKF_SHIFT), 0);
  EXPECT_TRUE(Menus().empty());
  EXPECT_TRUE(Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(CdDriveWithAndWithoutBackslash, DirectMode,
                         ::testing::Values("E:\\", "E:"));

TEST_F(Browsing, OpenedOnATdrFileThePanelShowsThatTapeAlone) {
  Start();
  FarHandle panel = OpenOnFile(tape07_);
  ASSERT_FALSE(IsFailureHandle(panel));
  SeenPanelInfo info = PanelInfoOf(panel);
  // The empty text means the tape's root here, not the tape list; the host file and the nine
  // information lines tell the two apart.
  EXPECT_EQ(info.CurDir, std::optional<std::string>(""));
  EXPECT_EQ(info.HostFile, tape07_);
  EXPECT_EQ(info.InfoLines.size(), 9u);
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"DOCS", "PROGS", "README.TXT", "NOTES"}));

  EXPECT_EQ(Enter(panel, ".."), 0) << "nothing above the tape's root";
  EXPECT_EQ(Enter(panel, "docs\\old"), -1);
  // The current folder carries no tape name here, where the panel opened from the menu reports
  // TAPE07\DOCS\OLD for the same place.
  EXPECT_EQ(CurDirOf(panel), "DOCS\\OLD");
  EXPECT_EQ(Enter(panel, "\\"), -1);
  EXPECT_EQ(CurDirOf(panel), "");
  EXPECT_EQ(Enter(panel, "TAPE07"), 0) << "no tape list to look tapes up in";

  // Starts at 0, so the -1 found below must have been set by the call, which succeeds although it
  // has no items to give.
  int result = 0;
  EXPECT_TRUE(VirtualItems(panel, dest_ + "\\", &result).empty());
  EXPECT_EQ(result, -1);
  EXPECT_EQ(CloseEvent(panel), 0) << "nothing pending: the panel may close";
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Browsing, OnlyFilesNamedTdrWithTheTdrMarkOpen) {
  Start();
  std::string bytes = FileBytes(tape07_);
  // The valid bytes open under either letter case of the extension but not under another one, and
  // "x.tdr.bak" shows that the last extension decides. The final two rows keep the right name: one
  // has its first four bytes replaced, the other is cut to three bytes, too short to hold them.
  struct Case {
    const char* Name;
    std::string Data;
    bool Opens;
  } cases[] = {
      {"x.tdr", bytes, true},
      {"X.TdR", bytes, true},
      {"x.avt", bytes, false},
      {"x.tdr.bak", bytes, false},
      {"x.tdr", std::string("\x75\0\0\0", 4) + bytes.substr(4), false},
      {"x.tdr", bytes.substr(0, 3), false},
  };
  for (const Case& c : cases) {
    std::string path = JoinPath(work_, c.Name);
    WriteText(path, c.Data);
    FarHandle panel = OpenOnFile(path);
    EXPECT_EQ(!IsFailureHandle(panel), c.Opens) << c.Name << " (" << c.Data.size() << " bytes)";
    // Several cases write the same x.tdr, so the panel is closed before the next one replaces the
    // file.
    if (!IsFailureHandle(panel)) Close(panel);
  }
  EXPECT_TRUE(Messages().empty()) << "a file that is no TDR file is refused without a word";
}

TEST_F(Browsing, AnErrorInsideAnEntryPointIsShownAndReturnsTheFailureValue) {
  std::string damaged = WriteTape(tapes_, "BROKEN.TDR", Tape::Damaged);
  Start();
  FarHandle panel = OpenFromMenu();
  // Puts the panel inside a good tape, so the checks after the loop can show that the failed
  // entries did not move it.
  ASSERT_EQ(Enter(panel, "TAPE07"), -1);

  for (int attempt = 0; attempt < 2; ++attempt) {  // a failed tape is tried again on the next entry
    Host().ClearCalls();
    EXPECT_EQ(Enter(panel, "\\BROKEN"), 0);
    auto boxes = Messages();
    ASSERT_EQ(boxes.size(), 1u) << "attempt " << attempt;
    EXPECT_EQ(boxes[0].HelpTopic, "Exception");
    EXPECT_EQ(boxes[0].Flags, FMSG_WARNING);
    EXPECT_EQ(boxes[0].Lines.front(), "Application Error");
    EXPECT_EQ(boxes[0].Lines.back(), Msg(kasset::MOk));
    EXPECT_EQ(boxes[0].ButtonsNumber, 1);
    // The file's name may stand on any line of the box, so the lines are joined before the search.
    std::string text;
    for (const std::string& line : boxes[0].Lines) text += line + "\n";
    EXPECT_NE(text.find("BROKEN"), std::string::npos) << "the box names the file:\n" << text;
  }
  // The panel goes on working where it was.
  EXPECT_EQ(CurDirOf(panel), "TAPE07");
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"DOCS", "PROGS", "README.TXT", "NOTES"}));

  Host().ClearCalls();
  // A damaged tape is reported with a box, unlike the files in the test above, which are refused
  // silently because the name or the mark is wrong. The failure handle comes back in both cases.
  EXPECT_TRUE(IsFailureHandle(OpenOnFile(damaged)));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].HelpTopic, "Exception");
}

}  // namespace
}  // namespace scenario
