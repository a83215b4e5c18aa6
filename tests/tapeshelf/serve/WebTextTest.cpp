// Escaping for pages, encoding and strict decoding of addresses, and the query rules.
#include <gtest/gtest.h>

#include "tapeshelf/serve/Request.h"
#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {
namespace {

// Control characters become their visible symbols, and a byte that is not UTF-8 becomes U+FFFD.
// Literals such as "A\x01" "B\x7F" are split because the hex escape would otherwise take the B as
// another digit.
TEST(WebText, EscapeHtmlTurnsMarkupAndControlsIntoText) {
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"<b>\"Q&A\"</b> it's", "&lt;b&gt;&quot;Q&amp;A&quot;&lt;/b&gt; it&#39;s"},
      {"Игры", "Игры"},
      {std::string("A\x01" "B\x7F", 4), "A\u2401B\u2421"},
      {"\r\n\t", "\u240D\u240A\u2409"},
      {"a\xFF" "b\xD0", "a\uFFFDb\uFFFD"},  // no UTF-8 (a file name on disk)
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.In), c.Out) << c.In;
}

TEST(WebText, ComponentsRoundTripThroughEncoding) {
  EXPECT_EQ(EncodeComponent("a b/c?&=#%+"), "a%20b%2Fc%3F%26%3D%23%25%2B");
  // The slash stays a separator here, while EncodeComponent turns it into %2F.
  EXPECT_EQ(EncodePath("GAMES/DOOM 2/SAME:2"), "GAMES/DOOM%202/SAME:2");
  EXPECT_EQ(EncodeComponent("Ёж"), "%D0%81%D0%B6");
  // Plus decoding is on, yet "a+b c%" survives, since the encoder writes a plus as %2B and a space
  // as %20.
  for (const std::string text : {"", "MUSIC/Кино/1988 - Группа крови", "a+b c%"})
    EXPECT_EQ(DecodeComponent(EncodeComponent(text), true), text);
}

// The decoded bytes must form valid UTF-8 without NUL, otherwise the result is nullopt. F4 90 80
// 80 would be U+110000, one past the last code point. Plus decides whether "+" is read as a space.
TEST(WebText, DecodingRefusesMalformedText) {
  struct Case {
    std::string In;
    bool Plus;
    std::optional<std::string> Out;
  } cases[] = {
      {"a+b", true, "a b"},
      {"a+b", false, "a+b"},
      {"%41%62", false, "Ab"},
      {"%4", false, std::nullopt},
      {"%", false, std::nullopt},
      {"%G0", false, std::nullopt},
      {"%00", false, std::nullopt},        // NUL
      {"%C3%28", false, std::nullopt},     // broken sequence
      {"%C0%AF", false, std::nullopt},     // overlong "/"
      {"%ED%A0%80", false, std::nullopt},  // surrogate
      {"%F4%90%80%80", false, std::nullopt},
      {"%D0%B0", false, "а"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeComponent(c.In, c.Plus), c.Out) << c.In;
}

TEST(WebText, NumbersForPeople) {
  EXPECT_EQ(GroupDigits(0), "0");
  EXPECT_EQ(GroupDigits(999), "999");
  EXPECT_EQ(GroupDigits(1234567), "1\u202F234\u202F567");
  EXPECT_EQ(HumanBytes(1023), "1023 B");
  EXPECT_EQ(HumanBytes(1024), "1.0 KiB");
  // 14604584 / 1048576 is about 13.93, shown with one decimal.
  EXPECT_EQ(HumanBytes(14604584), "13.9 MiB");
  EXPECT_EQ(HumanBytes(5ull << 40), "5.0 TiB");
}

TEST(Request, TargetsSplitIntoPathAndParameters) {
  const Target t = Target::Parse("/tape/T%D0%AF/a%20b/?pattern=%D0%B7*&path=1&&empty=");
  EXPECT_EQ(t.Path, "/tape/TЯ/a b/");
  EXPECT_EQ(t.Parameters.Get("pattern"), "з*");
  EXPECT_EQ(t.Parameters.Get("path"), "1");
  // A parameter with an empty value reads the same as an absent one, and the empty pair in "&&" is
  // no error.
  EXPECT_EQ(t.Parameters.Get("empty"), std::nullopt);
  EXPECT_EQ(t.Parameters.Get("absent"), std::nullopt);
  EXPECT_NO_THROW(t.Parameters.AllowOnly({"pattern", "path", "empty"}));
}

// The last target is one character over kMaxTarget and gets 414. The others get 400: a bad escape,
// a byte that is not UTF-8, a repeated parameter, and targets that do not start with a slash.
TEST(Request, MalformedTargetsAreRequestErrors) {
  struct Case {
    std::string Target;
    int Status;
  } cases[] = {
      {"/a%zz", 400},
      {"/?q=%FF", 400},
      {"/?q=1&q=2", 400},
      {"tape/x", 400},
      {"*", 400},
      {"/" + std::string(kMaxTarget, 'a'), 414},
  };
  for (const auto& c : cases) {
    try {
      Target::Parse(c.Target);
      // Reached only when Parse does not throw; the failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.Target << " was accepted";
    } catch (const RequestError& e) {
      EXPECT_EQ(e.Status(), c.Status) << c.Target;
    }
  }
  // Parse accepts unknown names; "colour" is refused only once AllowOnly compares the parameters
  // with the handler's list.
  const Target known = Target::Parse("/find?pattern=a&colour=red");
  EXPECT_THROW(known.Parameters.AllowOnly({"pattern"}), RequestError);
}

}  // namespace
}  // namespace tapeshelf::serve
