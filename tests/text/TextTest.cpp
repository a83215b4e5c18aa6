/*
 * Checks the text helpers mostly through tables of results paired with the expected strings, which
 * one helper compares. The number, column and date tests pin down padding, cutting and limits at
 * 255 bytes. The code page tests go through the byte values and the edges of the converted ranges,
 * then to UTF-8 and back. Bytes of 866 and 1251 are written as hex escapes, so the expected values
 * do not depend on the encoding of the source.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/Numbers.h"
#include "text/Texts.h"

namespace {

using namespace text;

struct Case {
  std::string Got, Want;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row; the printed
// case number counts from 0.
void ExpectAll(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].Got, cases[i].Want) << "case " << i;
}

TEST(Text, Numbers) {
  // ZeroPad and HexStr keep the last characters when the value is too long (123 in 2 gives "23"),
  // and a minus sign takes one place of the width. BigIntToStr only widens.
  ExpectAll({
      {IntToStr(0), "0"},
      {IntToStr(-42), "-42"},
      {IntToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
      {IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {ZeroPad(5, 2), "05"},
      {ZeroPad(0, 2), "00"},
      {ZeroPad(123, 2), "23"},
      {ZeroPad(7, 0), ""},
      {ZeroPad(-7, 3), "-07"},
      {ZeroPad(-123, 3), "-23"},
      {HexStr(0xBEEF, 8), "0000BEEF"},
      {HexStr(0xFFFFFFFFu, 8), "FFFFFFFF"},
      {HexStr(0x12345678u, 4), "5678"},
      {HexStr(0xAB, 10), "00000000AB"},
      {BigIntToStr(1234, 0), "1234"},
      {BigIntToStr(-5, 4), "  -5"},
      {BigIntToStr(123456, 3), "123456"},
      {BigIntToStr(std::int64_t(1) << 40, 0), "1099511627776"},
  });
}

TEST(Text, ThousandSep) {
  // Whole digits are grouped from the right and decimals from the left, so "1234.56789" becomes
  // "1,234.567,89". The sign is no digit: "-123" gets no comma.
  ExpectAll({
      {ThousandSep("999"), "999"},
      {ThousandSep("1234"), "1,234"},
      {ThousandSep("1000000"), "1,000,000"},
      {ThousandSep("1234567"), "1,234,567"},
      {ThousandSep("1234.56789"), "1,234.567,89"},
      {ThousandSep("12.5"), "12.5"},
      {ThousandSep("0.1234"), "0.123,4"},
      {ThousandSep(""), ""},
      {ThousandSep("-1234567"), "-1,234,567"},
      {ThousandSep("-123"), "-123"},
      {ThousandSep("4294967295"), "4,294,967,295"},
  });
}

TEST(Text, Columns) {
  // A column wider than 255 is padded first and cut afterwards: "abc" right-aligned in 257 has 254
  // spaces in front, which leaves room for just the "a".
  ExpectAll({
      {FitLeftAligned("", 20), std::string(20, ' ')},
      {FitLeftAligned("abc", 5), "abc  "},
      {FitLeftAligned("abcdef", 3), "abc"},
      {FitRightAligned("abc", 5), "  abc"},
      {FitRightAligned("0123456789ABCDEF", 15), "0123456789ABCDE"},
      {FitRightAligned("x", 0), ""},
      {FitLeftAligned("x", -3), ""},
      {FitLeftAligned("x", 300), "x" + std::string(254, ' ')},
      {FitRightAligned("abc", 300), std::string(255, ' ')},  // the column's first 255 bytes
      {FitRightAligned("abc", 257), std::string(254, ' ') + "a"},
  });
}

TEST(Text, CodePages) {
  std::string all;
  // Zero is left out, so byte b lies at index b - 1 and the text is exactly 255 bytes long, the
  // most UpperCase returns.
  for (int b = 1; b < 256; ++b) all += char(b);
  const std::string upper = UpperCase(all.substr(0, 255));
  for (int b = 1; b < 256; ++b) {
    // The expected value is worked out here from the ranges, so the string and the single-byte
    // function are both held to the same rule: 0xA0 gives 0x80 and 0xE0 gives 0x90.
    const int want = (b >= 0x61 && b <= 0x7A) || (b >= 0xA0 && b <= 0xAF) ? b - 0x20 : (b >= 0xE0 && b <= 0xEF) ? b - 0x50 : b;
    EXPECT_EQ(static_cast<unsigned char>(upper[std::size_t(b - 1)]), want) << "byte " << b;
    EXPECT_EQ(UpperCaseByte(static_cast<unsigned char>(b)), want) << "byte " << b;
  }
  ExpectAll({
      {UpperCase("12,.;\xB3\xC4\xF1"), "12,.;\xB3\xC4\xF1"},  // digits, punctuation, box drawing, yo
      {WinToDos("Plain ASCII 123"), "Plain ASCII 123"},
      // "Привет" and "яма" in 1251 become 866.
      {WinToDos("\xCF\xF0\xE8\xE2\xE5\xF2"), "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {WinToDos("\xFF\xEC\xE0"), "\xEF\xAC\xA0"},
      {WinToDos("\xB8\xA8\xA6\xB9"), "e\xA8\xFE\xB9"},  // yo, Yo, broken bar, numero
      {WinToDos("\xC0\xEF\xF0\xFF"), "\x80\xAF\xE0\xEF"},
  });
}

TEST(Text, Utf8) {
  // In the last row 300 letters of two UTF-8 bytes each must give 600 bytes; a cut at 255 on
  // either side of the conversion would show as "cut".
  ExpectAll({
      {OemToUtf8("Plain\t\x01\x7F"), "Plain\t\x01\x7F"},  // control bytes stay control characters
      // 866: "Привет" and "ёЁ", a shade, a box corner, the no-break space at 0xFF.
      {OemToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2"), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {OemToUtf8("\xF1\xF0\xB0\xC9\xFF"), "\xD1\x91\xD0\x81\xE2\x96\x91\xE2\x95\x94\xC2\xA0"},
      // 1251: "Привет", "ёЁ", the euro sign, the numero sign, and 0x98, which is unassigned.
      {AnsiToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {AnsiToUtf8("\xB8\xA8\x88\xB9\x98"), "\xD1\x91\xD0\x81\xE2\x82\xAC\xE2\x84\x96\xEF\xBF\xBD"},
      {AnsiToUtf8(std::string(300, '\xFF')).size() == 600 ? "never cut" : "cut", "never cut"},
  });
}

TEST(Text, FromUtf8) {
  const struct {
    std::string Utf8;
    const CodePage* Page;
    std::optional<std::string> Expected;
  } cases[] = {
      {"C:\\Привет ёЁ", &kOem866, std::string("C:\\\x8F\xE0\xA8\xA2\xA5\xE2 \xF1\xF0")},
      {"Привет €", &kAnsi1251, std::string("\xCF\xF0\xE8\xE2\xE5\xF2 \x88")},
      {"€", &kOem866, std::nullopt},             // 866 has no euro sign
      {"\xEF\xBF\xBD", &kAnsi1251, std::nullopt},  // U+FFFD stands for no byte of 1251
      {"\xD0", &kOem866, std::nullopt},          // no UTF-8
  };
  // Comparing optionals checks both whether there is a result and what it holds, so a refused text
  // must give nothing rather than a partial conversion.
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.Utf8, *c.Page), c.Expected) << c.Utf8;
}

TEST(Text, ReplaceAllAndCuts) {
  // The arguments are the text sought, its replacement and the text searched. In the third row
  // removing the middle "\r\n" brings another "\r" and "\n" together, and that new pair must stay.
  ExpectAll({
      {ReplaceAll("\r\n", "", "one\r\ntwo\r\n"), "onetwo"},
      {ReplaceAll("\r\n", "", "ends with CR\r"), "ends with CR\r"},
      {ReplaceAll("\r\n", "", "\n\r\r\n\n"), "\n\r\n"},
      {ReplaceAll("aa", "a", "aaaaa"), "aaa"},      // never overlapping, not searched again
      {ReplaceAll("a", "aa", "aXa"), "aaXaa"},
      {ReplaceAll("x", "yy", std::string(200, 'x')), std::string(255, 'y')},
      {ReplaceAll("", "z", "abc"), "abc"},
      {CutText(std::string(300, 'q')), std::string(255, 'q')},
      {UpperCase(std::string(300, 'q')), std::string(255, 'Q')},
  });
}

TEST(Text, DatesAndTimes) {
  // Month and day 0 are printed as they are, not refused. 2107 is the last year a packed DOS date
  // can hold, 1980 + 127.
  ExpectAll({
      {DateStr(1980, 0, 0), "00.00.1980"},
      {DateStr(2026, 12, 5), "05.12.2026"},
      {DateStr(2107, 1, 31), "31.01.2107"},
      {TimeStr(0, 0), "00:00"},
      {TimeStr(23, 7), "23:07"},
  });
}

}  // namespace
