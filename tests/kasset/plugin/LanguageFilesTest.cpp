// The plugin folder's language and help files as the host reads them: every message number in
// order with the placeholders its callers fill, every help topic the plugin names, and no help
// topic written in the code as a literal instead of one of the named constants.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "tests/kasset/harness/ScriptedHost.h"

#ifndef _WIN32
#include <filesystem>
#endif

namespace {

struct Language {
  const char* Lng;
  const char* Hlp;
  const char* LanguageLine;  // as stored, in code page 866
};
// A new language is covered by the loops below as soon as its row stands here. The Russian name is
// written in byte escapes, so it does not depend on the encoding of this source. A hex escape
// takes in every hex digit that follows, and each one here ends at a backslash or at ")".
const Language kLanguages[] = {
    {"KassetEng.lng", "KassetEng.hlp", "English,English"},
    {"KassetRus.lng", "KassetRus.hlp", "Russian,Russian (\x90\xe3\xe1\xe1\xaa\xa8\xa9)"},
};

// Binary mode keeps CR LF and the code page 866 bytes as they are on disk. A file that cannot be
// opened gives an empty string and no error, so the caller has to notice the emptiness itself.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The conversions of a format text, in order ("%s%d" gives "sd"); "%%" is none.
std::string Conversions(const std::string& text) {
  // Just the one character after the percent sign is kept, so a text with a width, such as "%5d",
  // yields "5" and does not match the plain letters of ExpectedConversions.
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      // Steps over the second sign of the pair; otherwise "%%s", a percent sign followed by a
      // letter, would count as the conversion "%s".
      ++i;
      continue;
    }
    // A lone "%" at the very end gives "?", which none of the expected strings contains, so the
    // message fails the comparison.
    found += i + 1 < text.size() ? text[i + 1] : '?';
  }
  return found;
}

// The messages that are format texts, with the arguments their callers pass.
std::string ExpectedConversions(int number) {
  switch (number) {
    case kasset::MTapePanelTitle:
    case kasset::MMenuNewFolder:
    case kasset::MRequestNewFolder:
      return "ss";
    case kasset::MTapeFormat:
    case kasset::MInfoTitleTape:
    case kasset::MInfoTitleDirect:
    case kasset::MPlaceMenuTitle:
    case kasset::MCloseQueryText:
    case kasset::MRequestedFileDescr:
    case kasset::MPendingPutDescr:
      return "s";
    case kasset::MMenuGet:
    case kasset::MMenuPut:
    case kasset::MRequestGetFolder:
    case kasset::MRequestGetFile:
    case kasset::MRequestPutFolder:
    case kasset::MRequestPutFile:
      return "sss";
    // A message not listed above must hold no conversion at all, so a new format text fails the
    // test until its number is added here.
    default:
      return "";
  }
}

TEST(LanguageFiles, HoldEveryMessageInOrderWithItsPlaceholders) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.Lng);
    harness::LanguageFile file = harness::LoadLanguageFile(harness::PluginFile(language.Lng));
    EXPECT_EQ(file.Language, language.LanguageLine);
    // Message numbers start at 0, hence MLast + 1 texts. The check is fatal because both loops
    // below index Texts directly; the second one reaches 67 + 119 = 186.
    ASSERT_EQ(file.Texts.size(), static_cast<std::size_t>(kasset::MLast) + 1);
    for (int number = 0; number <= kasset::MLast; ++number) {
      const std::string& text = file.Texts[static_cast<std::size_t>(number)];
      EXPECT_FALSE(text.empty()) << "message " << number;
      EXPECT_EQ(Conversions(text), ExpectedConversions(number)) << "message " << number << ": " << text;
    }
    // The explanation of exit code c is message 67 + c and names the code.
    for (int code = 1; code < 120; ++code)
      EXPECT_NE(file.Texts[static_cast<std::size_t>(67 + code)].find(std::to_string(code)),
                std::string::npos)
          << "exit code " << code;
  }
}

TEST(LanguageFiles, RequestLinesAreTheSameInEveryLanguage) {
  // Line i is compared with message MRequestGetFolder + i, so these six must keep consecutive
  // numbers in this order. Putting another message between them breaks the match.
  const char* const kLines[] = {"GET-FOLDER|%s|%s|%s", "GET-FILE|%s|%s|%s",
                                "PUT-FOLDER|%s|%s|%s", "PUT-FILE|%s|%s|%s",
                                "MAKE-FOLDER|%s|%s",   "DISMOUNT"};
  for (const Language& language : kLanguages) {
    harness::LanguageFile file = harness::LoadLanguageFile(harness::PluginFile(language.Lng));
    // On a file with too few texts at() throws, which fails the test instead of reading past the
    // end. The bound 6 has to follow the length of kLines.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(file.Texts.at(static_cast<std::size_t>(kasset::MRequestGetFolder + i)), kLines[i])
          << language.Lng;
  }
}

TEST(LanguageFiles, RussianFilesAreInCodePage866) {
  for (const char* name : {"KassetRus.lng", "KassetRus.hlp"}) {
    std::string bytes = ReadAll(harness::PluginFile(name));
    // A missing file reads as empty, and an empty text holds no UTF-8 lead byte either, so without
    // this stop the next check would pass on nothing.
    ASSERT_FALSE(bytes.empty()) << name;
    // UTF-8 Cyrillic starts with 0xD0 or 0xD1: box-drawing bytes in 866, which no text uses.
    EXPECT_EQ(bytes.find_first_of("\xd0\xd1"), std::string::npos) << name;
    // 866 lower-case Cyrillic letters are there.
    EXPECT_NE(bytes.find_first_of("\xa0\xa5\xae\xe1"), std::string::npos) << name;
  }
}

struct HelpFile {
  std::vector<std::string> Lines;
  // A vector and not a set, because the test needs the first topic and has to notice duplicates.
  std::vector<std::string> Topics;  // in file order
  std::set<std::string> Links;
};

HelpFile ReadHelpFile(const std::string& path) {
  HelpFile help;
  std::istringstream in(ReadAll(path));
  std::string line;
  while (std::getline(in, line)) {
    // ReadAll leaves the CR of a CR LF line end in place; left there, it would become part of the
    // topic name, which would then match no link.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    help.Lines.push_back(line);
    if (line.size() > 1 && line[0] == '@') help.Topics.push_back(line.substr(1));
    // A link is a shown text followed by "~@", the topic and "@". In "~Back~@Contents@" the mark
    // is found at 5 and the closing "@" at 15, so 15 - 5 - 2 = 8 characters from position 7 give
    // "Contents". The search goes on behind each mark, so one line may hold several links; an
    // unclosed one is passed over.
    for (std::size_t at = line.find("~@"); at != std::string::npos; at = line.find("~@", at + 2)) {
      std::size_t end = line.find('@', at + 2);
      if (end != std::string::npos) help.Links.insert(line.substr(at + 2, end - at - 2));
    }
  }
  return help;
}

TEST(HelpFiles, HoldEveryTopicThePluginNames) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.Hlp);
    HelpFile help = ReadHelpFile(harness::PluginFile(language.Hlp));
    ASSERT_GE(help.Lines.size(), 3u);
    EXPECT_EQ(help.Lines[0], std::string(".Language=") + language.LanguageLine);
    // With position 0 rfind can match at the start alone, so the result 0 means that the line
    // begins with this key. The size check after it demands that a value follows.
    EXPECT_EQ(help.Lines[1].rfind(".PluginContents=", 0), 0u);
    EXPECT_GT(help.Lines[1].size(), std::string(".PluginContents=").size());
    ASSERT_FALSE(help.Topics.empty());
    EXPECT_EQ(help.Topics.front(), kasset::help::kContents);
    std::set<std::string> topics(help.Topics.begin(), help.Topics.end());
    EXPECT_EQ(topics.size(), help.Topics.size()) << "a topic appears twice";
    for (const char* topic : kasset::help::kAll) EXPECT_TRUE(topics.count(topic)) << topic;
    for (const std::string& link : help.Links) EXPECT_TRUE(topics.count(link)) << "link " << link;
    // Every topic has its title line.
    for (std::size_t i = 0; i + 1 < help.Lines.size(); ++i) {
      if (help.Lines[i].size() > 1 && help.Lines[i][0] == '@') {
        EXPECT_EQ(help.Lines[i + 1].rfind("$ #", 0), 0u) << help.Lines[i];
      }
    }
  }
}

// ---- Help topics in the code ----------------------------------------------------------------

// The code with comments removed and string literals kept.
std::string WithoutComments(const std::string& code) {
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '"' || code[i] == '\'') {
      char quote = code[i];
      out += code[i++];
      while (i < code.size() && code[i] != quote) {
        // Copies the backslash here and leaves the character after it to the next statement, so an
        // escaped quote does not end the literal.
        if (code[i] == '\\' && i + 1 < code.size()) out += code[i++];
        out += code[i++];
      }
      if (i < code.size()) out += code[i];
    } else if (code.compare(i, 2, "//") == 0) {
      while (i < code.size() && code[i] != '\n') ++i;
      // The inner loop stops on the line end and the outer ++i then passes it, so it is put back
      // here; otherwise the words before and after the comment would run together.
      out += '\n';
    } else if (code.compare(i, 2, "/*") == 0) {
      std::size_t end = code.find("*/", i + 2);
      // end + 1 is the closing slash, which the outer ++i passes. An unclosed comment drops the
      // rest of the text.
      i = end == std::string::npos ? code.size() : end + 1;
      out += ' ';
    } else {
      out += code[i];
    }
  }
  return out;
}

// The top-level arguments of the call whose "(" is at open.
std::vector<std::string> Arguments(const std::string& code, std::size_t open) {
  // Starts with one empty argument, so "()" gives a single empty string and back() is valid from
  // the first character on.
  std::vector<std::string> args(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"' || c == '\'') {
      std::size_t start = i++;
      while (i < code.size() && code[i] != c) i += code[i] == '\\' ? 2 : 1;
      args.back() += code.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') {
      if (depth == 0) break;
      --depth;
    }
    // A comma separates arguments only outside nested brackets: (0, {1, 2}, f(3, 4)) gives "0",
    // "{1, 2}" and "f(3, 4)".
    if (c == ',' && depth == 0) {
      args.emplace_back();
      continue;
    }
    args.back() += c;
  }
  // For a blank argument find_first_not_of gives npos, and erase then clears the whole text, so
  // LiteralTopics can test it with empty().
  for (std::string& arg : args) arg.erase(0, arg.find_first_not_of(" \t\r\n"));
  return args;
}

// Calls that take a help topic, with the index of that argument.
struct TopicCall {
  const char* Name;
  std::size_t Argument;
};
// The index counts from 0: the topic of Menu is its eighth argument. A change to the parameter
// order of one of these calls has to be followed here, or another argument is examined as the
// topic.
const TopicCall kTopicCalls[] = {
    {"ShowMessage", 1}, {"RunDialog", 0}, {"Message", 2}, {"Dialog", 5}, {"Menu", 7},
};

// "name(... "literal" ...)" for every call that passes a literal as its help topic.
std::vector<std::string> LiteralTopics(const std::string& source, int* callsSeen = nullptr) {
  std::string code = WithoutComments(source);
  std::vector<std::string> found;
  for (const TopicCall& call : kTopicCalls) {
    std::string name = call.Name;
    for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
      // "Message" is also found inside "ShowMessage" and "Dialog" inside "RunDialog", where the
      // topic has another index. Looking at the character before the name keeps those hits out.
      bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(code[at - 1])) ||
                                    code[at - 1] == '_');
      std::size_t open = code.find_first_not_of(" \t\r\n", at + name.size());
      if (!wordStart || open == std::string::npos || code[open] != '(') continue;
      std::vector<std::string> args = Arguments(code, open);
      if (args.size() <= call.Argument) continue;
      if (callsSeen) ++*callsSeen;
      const std::string& topic = args[call.Argument];
      if (!topic.empty() && (topic[0] == '"' || topic.rfind("std::string(\"", 0) == 0))
        found.push_back(name + "(..." + topic + "...)");
    }
  }
  return found;
}

TEST(HelpTopicsInCode, LiteralTopicsAreFound) {
  struct Case {
    const char* Code;
    bool Literal;
  };
  // The cases set topics beside literals in other arguments, nested calls, braces with commas and
  // a commented-out call, since each of these could shift the argument index or give a false hit.
  const Case cases[] = {
      {"ShowMessage(FMSG_WARNING, \"Exception\", {1, 2}, 1);", true},
      {"ShowMessage(0, help::kAuthor, {\"a, b\", 0}, 1);", false},
      {"RunDialog(\"Delayed\", rows);", true},
      {"RunDialog(help::kDelayed, {{DI_TEXT, 5, 2, 0, false, {}, 0, \"x\"}});", false},
      {"Host().Message(Host().ModuleNumber, 1, \"StartAVProblem\", items, 4, 1);", true},
      {"Host().Menu(n, -1, -1, 0, 1, t.c_str(), b.c_str(), help::kPlaceRequest, 0, 0, i, 2);", false},
      {"Host().Menu(n, -1, -1, 0, 1, t, b, \"PlaceRequest\", 0, 0, i, 2);", true},
      {"// ShowMessage(0, \"Exception\", {}, 1);\nint x;", false},
      {"ShowMessage(0, std::string(\"Author\"), parts, 1);", true},
  };
  for (const Case& c : cases) EXPECT_EQ(!LiteralTopics(c.Code).empty(), c.Literal) << c.Code;
}

#ifndef _WIN32
TEST(HelpTopicsInCode, NoPluginSourcePassesALiteral) {
  // Counts the examined calls over all files. Without it, renamed functions or a folder without
  // sources would leave faults empty, and the test would pass without having looked at anything.
  int callsSeen = 0;
  std::vector<std::string> faults;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KASSET_SOURCE_DIR)) {
    std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    for (const std::string& fault : LiteralTopics(ReadAll(entry.path().string()), &callsSeen))
      faults.push_back(entry.path().filename().string() + ": " + fault);
  }
  EXPECT_GT(callsSeen, 0) << "no call with a help topic found under " << KASSET_SOURCE_DIR;
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}
#endif

}  // namespace
