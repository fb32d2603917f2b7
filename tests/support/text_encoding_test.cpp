// How a file's first bytes decide its encoding, and where a NUL ends its text: the line cutter
// and the search for INI files name the same line and the same bytes after it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/errors.h"
#include "support/text_file.h"

namespace vantrel {
namespace {

using namespace std::string_literals;

struct EncodingCase {
  const char* name;
  std::string head;
  TextEncoding encoding;
  bool byteOrderMark;
};

const EncodingCase kEncodingCases[] = {
    {"Ascii", "[DEVICE]\r\nName=P18\r\n", TextEncoding::Bytes, false},
    {"Utf8Mark", "\xEF\xBB\xBFunit Motor;", TextEncoding::Bytes, true},
    {"Utf16LEMark", "\xFF\xFE["s + '\0', TextEncoding::Utf16LE, true},
    {"Utf16BEMark", "\xFE\xFF\0["s, TextEncoding::Utf16BE, true},
    {"Utf16LEByItsZeros", "u\0n\0i\0t\0"s, TextEncoding::Utf16LE, false},
    {"Utf16BEByItsZeros", "\0u\0n\0i\0t"s, TextEncoding::Utf16BE, false},
    // Too short to tell: one unit could be a character and a NUL.
    {"OneUnitIsNoUtf16", "u\0"s, TextEncoding::Bytes, false},
    // A NUL in a line, or nothing but NULs, is no UTF-16.
    {"OneNulInALine", "unit\0Motor;"s, TextEncoding::Bytes, false},
    {"OnlyNuls", std::string(64, '\0'), TextEncoding::Bytes, false},
    {"ZerosThatStopBeforeTheSampleEnds", "u\0n\0i\0tt"s, TextEncoding::Bytes, false},
};

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, AreToldByTheFirstBytes) {
  const EncodingCase& c = GetParam();
  bool mark = !c.byteOrderMark;
  EXPECT_EQ(DetectEncoding(c.head, &mark), c.encoding);
  EXPECT_EQ(mark, c.byteOrderMark);
}

INSTANTIATE_TEST_SUITE_P(TextFile, Encodings, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct NulCase {
  const char* name;
  std::string text;
  NulStop stop;
};

const NulCase kNulCases[] = {
    {"FirstByte", "\0abc"s, {1, 3}},
    {"InTheFirstLine", "ab\0c\r\nd"s, {1, 4}},
    {"AfterCrLf", "ab\r\n\0cd"s, {2, 2}},
    {"AfterALoneCr", "ab\r\0"s, {2, 0}},
    {"AfterALoneLf", "ab\ncd\n\0x"s, {3, 1}},
    {"LastByte", "a\r\nb\r\nc\0"s, {3, 0}},
    // Past the first blocks the cutter reads at once.
    {"InALaterBlock",
     [] {
       std::string text;
       for (int i = 0; i < 100; ++i) text += "ab\r\n";
       return text + "\0tail"s;
     }(),
     {101, 4}},
};

class NulStops : public ::testing::TestWithParam<NulCase> {};

TEST_P(NulStops, AreTheSameForTheLineCutterAndTheSearch) {
  const NulCase& c = GetParam();
  const TextLines lines = SplitTextLines(c.text);
  ASSERT_TRUE(lines.nul);
  EXPECT_EQ(*lines.nul, c.stop);
  EXPECT_EQ(FindNulStop(c.text), c.stop);
  EXPECT_EQ(lines.lines, SplitLineViews(c.text));
}

INSTANTIATE_TEST_SUITE_P(TextFile, NulStops, ::testing::ValuesIn(kNulCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(NulStopText, NamesTheFileTheLineAndTheBytesNotRead) {
  EXPECT_EQ(NulStopText("P.lst", {12, 345}),
            "P.lst: a NUL byte at line 12 ends the text; 345 bytes after it are not read");
  EXPECT_EQ(NulStopText("P.lst", {1, 1}),
            "P.lst: a NUL byte at line 1 ends the text; 1 byte after it is not read");
  EXPECT_FALSE(SplitTextLines("no nul\r\n").nul);
  EXPECT_FALSE(FindNulStop("no nul\r\n"));
}

TEST(DecodeUtf16, GivesUtf8AndEndsAtAUnitZero) {
  // "Aé€" and a pair for U+1F600, little endian with its mark.
  const std::string bytes =
      "\xFF\xFE"
      "A\0"
      "\xE9\0"
      "\xAC\x20"
      "\x3D\xD8\x00\xDE"s;
  EXPECT_EQ(DecodeUtf16(bytes, TextEncoding::Utf16LE, "f"),
            "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  std::uint64_t after = 99;
  EXPECT_EQ(DecodeUtf16("\0a\0\0\0b\0c"s, TextEncoding::Utf16BE, "f", &after), "a\0"s);
  EXPECT_EQ(after, 4u);
  EXPECT_THROW(DecodeUtf16("\xFF\xFE"
                           "a"s,
                           TextEncoding::Utf16LE, "f"),
               VantrelError);
}

}  // namespace
}  // namespace vantrel
