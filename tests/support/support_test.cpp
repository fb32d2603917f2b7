#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/display_text.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/integer_parse.h"
#include "support/simple_ini_file.h"
#include "support/string_list.h"
#include "support/text_file.h"
#include "system_reasons.h"
#include "testing/temp_folder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(SplitLines, LineEndsAndNul) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\n", {"a", "b", "c"}},
      {"\n\n", {"", ""}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("ab\0cd\nef", 8), {"ab"}},
      {std::string("\0\0\0", 3), {}},
      {"\r\r", {"", ""}},
      {"a\r", {"a"}},
      {"\r\n\r\n", {"", ""}},
      {"x\r\ny\rz\n", {"x", "y", "z"}},
      {std::string("a\r\0\nb", 5), {"a"}},
      {std::string(100, 'l') + "\r" + std::string(100, 'm'),
       {std::string(100, 'l'), std::string(100, 'm')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLines(c.bytes), c.lines);
    // The views are the same lines, inside the text.
    const std::vector<std::string_view> views = SplitLineViews(c.bytes);
    EXPECT_EQ(views, std::vector<std::string_view>(c.lines.begin(), c.lines.end()));
    for (const std::string_view line : views) {
      EXPECT_TRUE(line.empty() || (line.data() >= c.bytes.data() &&
                                   line.data() + line.size() <= c.bytes.data() + c.bytes.size()));
    }
  }
}

// The rule, byte by byte: the cutter reads whole blocks of bytes at a time, so line ends at
// every position within and across blocks, and bytes that differ from CR, LF or NUL only in
// their top bit, are checked against it.
std::vector<std::string_view> SplitByteByByte(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] != '\0'; ++at) {
    if (text[at] != '\r' && text[at] != '\n') continue;
    lines.push_back(text.substr(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < at) lines.push_back(text.substr(start, at - start));
  return lines;
}

TEST(SplitLines, CutsAsTheByteByByteRuleAtEveryPosition) {
  const char alphabet[] = {'a', '\r', '\n', '\0', '\x8d', '\x8a', '\x80', ' '};
  std::mt19937 random(20261216);
  for (int round = 0; round < 4000; ++round) {
    std::string text(random() % 70, 'x');
    // Mostly plain text with a few marked bytes, as in a real file, or any byte anywhere.
    const bool dense = round % 2 == 0;
    for (char& c : text) {
      if (dense || random() % 8 == 0) c = alphabet[random() % sizeof alphabet];
    }
    EXPECT_EQ(SplitLineViews(text), SplitByteByByte(text)) << ::testing::PrintToString(text);
  }
  // Texts of several windows of blocks, line ends sparse or dense, so that a window's end falls
  // in every kind of place.
  for (int round = 0; round < 200; ++round) {
    std::string text(1000 + random() % 9000, 'x');
    const unsigned every = round % 3 == 0 ? 1 : (round % 3 == 1 ? 4 : 40);
    for (char& c : text) {
      if (random() % every == 0) c = alphabet[random() % sizeof alphabet];
    }
    EXPECT_EQ(SplitLineViews(text), SplitByteByByte(text)) << "round " << round;
  }
  // A long text with a CR LF, then a lone CR, then a lone LF moved one byte further each time.
  std::string longText;
  for (std::size_t i = 0; i < 100; ++i) longText += std::string(i % 37, 'q') + "\r\nab\rc\n";
  EXPECT_EQ(SplitLineViews(longText), SplitByteByByte(longText));
  EXPECT_EQ(SplitLineViews(longText).size(), 300u);
}

// A file is cut into lines piece by piece while it is read: line ends, a CR LF split between two
// pieces and a NUL in a later piece must give the lines of the whole text.
TEST(StringList, LoadFromFileCutsAcrossThePiecesOfTheRead) {
  testing::TempFolder dir;
  std::mt19937 random(16122026);
  const auto textOf = [&random](std::size_t size, std::size_t every) {
    std::string text(size, 'v');
    for (std::size_t i = 0; i < size; ++i) {
      if (random() % every == 0) text[i] = "\r\n\r\n\n\r"[random() % 6];
    }
    return text;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  std::string crlfAtSeam = textOf(3 * kReadPiece + 100, 40);
  for (std::size_t seam = kReadPiece; seam < crlfAtSeam.size(); seam += kReadPiece) {
    crlfAtSeam[seam - 1] = '\r';
    crlfAtSeam[seam] = '\n';
  }
  cases.push_back({"CR LF across each seam", crlfAtSeam});
  std::string crAtSeam = textOf(2 * kReadPiece + 7, 40);
  crAtSeam[kReadPiece - 1] = '\r';
  crAtSeam[kReadPiece] = 'v';
  cases.push_back({"a lone CR before the seam", crAtSeam});
  std::string nulLater = textOf(2 * kReadPiece + 5, 30);
  nulLater[kReadPiece + 12345] = '\0';
  cases.push_back({"a NUL in the second piece", nulLater});
  cases.push_back({"dense line ends", textOf(kReadPiece + kReadPiece / 2, 2)});
  cases.push_back({"exactly one piece", textOf(kReadPiece, 50)});
  cases.push_back({"less than the sample the room is sized from", textOf(1000, 10)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringList list;
    list.LoadFromFile(dir.Write("pieces.txt", c.bytes));
    const std::vector<std::string_view> expected = SplitByteByByte(c.bytes);
    EXPECT_EQ(list.Lines(), std::vector<std::string>(expected.begin(), expected.end()));
  }
}

TEST(StringList, LoadFromFileReplacesOrLeavesUnchanged) {
  testing::TempFolder dir;
  StringList list(std::vector<std::string>{"old"});
  list.LoadFromFile(dir.Write("a.txt", "x\r\ny\r\n"));
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"x", "y"}));

  const std::string missing = dir.Path("missing.txt");
  try {
    list.LoadFromFile(missing);
    FAIL() << "no failure";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + missing + "\". " + testing::MissingFileReason());
  }
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"x", "y"}));

  // A folder is no text file.
  EXPECT_THROW(list.LoadFromFile(dir.Path("")), FileOpenError);
  EXPECT_EQ(list.Count(), 2u);
}

// The file's bytes land in storage the read fills; what a read gets short of the room is cut
// off, and what arrives after the first read is added behind it.
TEST(FileBytes, KeepsWhatWasReadAndAddsWhatCameLater) {
  FileBytes bytes(6);
  std::string_view("abcdef").copy(bytes.Data(), 6);
  bytes.Truncate(4);
  EXPECT_EQ(bytes.View(), "abcd");
  bytes.Truncate(9);  // never grows into bytes nobody wrote
  EXPECT_EQ(bytes.View(), "abcd");
  bytes.Append("");
  bytes.Append(std::string_view("\0xy", 3));
  EXPECT_EQ(bytes.View(), std::string_view("abcd\0xy", 7));

  FileBytes empty;
  EXPECT_TRUE(empty.View().empty());
  empty.Append("z");
  EXPECT_EQ(empty.View(), "z");
}

TEST(FileBytes, ReadsWholeFilesOfEverySize) {
  testing::TempFolder dir;
  for (const std::string& text : {std::string(), std::string("x"), std::string(200000, 'q')}) {
    const std::string path = dir.Write("f.txt", text);
    EXPECT_EQ(ReadFileBuffer(path).View(), text);
    EXPECT_EQ(ReadFileBytes(path), text);
  }
#ifdef __linux__
  // A file that reports no size is still read whole, after the (empty) bulk read.
  const FileBytes status = ReadFileBuffer("/proc/self/status");
  EXPECT_TRUE(status.View().starts_with("Name:")) << status.View();
#endif
}

TEST(StringList, FileOpenErrorNamesTheAbsoluteNormalisedPath) {
  try {
    ReadFileBytes("no/such/../file.lst");
    FAIL();
  } catch (const FileOpenError& e) {
    // The system's separators throughout.
    const std::string expected = (fs::current_path() / "no" / "file.lst").string();
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + expected + "\". " + testing::MissingFolderReason());
  }
}

TEST(StringList, IndexOfIgnoresAsciiAndLatin1Case) {
  StringList list(std::vector<std::string>{"Alpha", "\xe4rger", "beta", "BETA"});
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  EXPECT_EQ(list.IndexOf("\xc4RGER"), 1);
  EXPECT_EQ(list.IndexOf("Beta"), 2);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
  EXPECT_EQ(list.IndexOf(" alpha"), -1);
  // The division and multiplication signs are no letters.
  EXPECT_FALSE(EqualsIgnoringCaseLatin1("\xf7", "\xd7"));
}

TEST(StringList, OutOfRangeAccessIsARangeError) {
  StringList list(std::vector<std::string>{"a"});
  EXPECT_THROW(list.Get(1), RangeError);
  EXPECT_THROW(list.Put(1, "x"), RangeError);
  EXPECT_THROW(list.Delete(3), RangeError);
  EXPECT_THROW(list.Exchange(0, 1), RangeError);
}

TEST(IntegerParse, AcceptsWhatTheListingWrites) {
  const struct {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"0", 0},
      {"16", 16},
      {"$10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"x10", 16},
      {"X1f", 31},
      {"  42", 42},
      {"+7", 7},
      {"-7", -7},
      {"-$10", -16},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt32(c.text), c.expected) << c.text;
    EXPECT_EQ(TryStrToInt32(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(StrToInt32("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt32("$80000000"), INT32_MIN);
  EXPECT_EQ(StrToInt64("0xA0000100"), 0xA0000100LL);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
}

TEST(IntegerParse, RejectsJunkWithTheTextInTheMessage) {
  const char* junk[] = {"",     "abc",        " ",           "\t1",       "1 ",  "1x",
                        "0x",   "$",          "+",           "--1",       "1.5", "$G",
                        "0x1g", "2147483648", "-2147483649", "$100000000"};
  for (const char* text : junk) {
    EXPECT_EQ(TryStrToInt32(text), std::nullopt) << text;
    try {
      StrToInt32(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid integer value");
    }
  }
  EXPECT_THROW(StrToInt64("9223372036854775808"), ConversionError);
  EXPECT_THROW(StrToInt64("$10000000000000000"), ConversionError);
  EXPECT_EQ(TryStrToInt64("$10000000000000000"), std::nullopt);
}

TEST(Errors, ErrorBoxTextAppendsPeriodAboveThePeriodsCode) {
  EXPECT_EQ(ErrorBoxText("Range check error"), "Range check error.");
  EXPECT_EQ(ErrorBoxText("ends with a period."), "ends with a period.");
  EXPECT_EQ(ErrorBoxText("comma,"), "comma,");
  EXPECT_EQ(ErrorBoxText("quote'"), "quote'");
  EXPECT_EQ(ErrorBoxText("path/"), "path/.");
  EXPECT_EQ(ErrorBoxText("open \"x\""), "open \"x\"");
  EXPECT_EQ(ErrorBoxText(""), "");
}

TEST(Errors, BoundaryTakesTheFamilyAndAnExhaustedHeapByName) {
  struct Case {
    const char* what;
    std::function<void()> action;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"no failure", [] {}, std::nullopt},
      {"range", [] { throw RangeError(); }, "Range check error"},
      {"file", [] { throw FileOpenError("/p/U.mpas", "Permission denied"); },
       "Cannot open file \"/p/U.mpas\". Permission denied"},
      {"heap", [] { throw std::bad_alloc(); }, kOutOfMemoryMessage},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.action), c.message) << c.what;
  // Anything else is a fault of the program: it is not turned into a message.
  EXPECT_THROW(FailureOf([] { throw std::logic_error("fault"); }), std::logic_error);
}

TEST(Errors, CheckedWidthsFailInsteadOfWrapping) {
  EXPECT_EQ(CheckedU8(255), 255);
  EXPECT_THROW(CheckedU8(256), RangeError);
  EXPECT_THROW(CheckedU8(-1), RangeError);
  EXPECT_EQ(CheckedU16(65535u), 65535);
  EXPECT_THROW(CheckedU16(std::size_t{65536}), RangeError);
  EXPECT_EQ(IncrementU8(254), 255);
  try {
    IncrementU8(255);
    FAIL();
  } catch (const OverflowError& e) {
    EXPECT_STREQ(e.what(), "Integer overflow");
  }
}

TEST(DisplayText, Utf8PassesLatin1Converts) {
  EXPECT_EQ(ToDisplayUtf8("plain"), "plain");
  EXPECT_EQ(ToDisplayUtf8("Gr\xc3\xbc\xc3\x9f"), "Gr\xc3\xbc\xc3\x9f");
  EXPECT_EQ(ToDisplayUtf8("Gr\xfc\xdf"), "Gr\xc3\xbc\xc3\x9f");
  EXPECT_EQ(ToDisplayUtf8("\xc3"), "\xc3\x83");                          // truncated sequence
  EXPECT_EQ(ToDisplayUtf8("\xc0\xaf"), "\xc3\x80\xc2\xaf");              // overlong form
  EXPECT_EQ(ToDisplayUtf8("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xc2\x80");  // surrogate
  EXPECT_EQ(Latin1ToUtf8(std::string("\x00\xff", 2)), std::string("\x00\xc3\xbf", 3));
}

TEST(Folders, FolderOfAndFileNameOf) {
  EXPECT_EQ(FileNameOf("C:\\Tools\\Vantrel.exe"), "Vantrel.exe");
  EXPECT_EQ(FileNameOf("/opt/vantrel/bin/vantrel"), "vantrel");
  EXPECT_EQ(FileNameOf("C:x.ppj"), "x.ppj");
  EXPECT_EQ(FolderOf("C:\\Tools\\Vantrel.exe", true), "C:\\Tools\\");
  EXPECT_EQ(FolderOf("C:\\Tools\\Vantrel.exe", false), "C:\\Tools");
  EXPECT_EQ(FolderOf("/opt/bin/vantrel", true), "/opt/bin/");
  EXPECT_EQ(FolderOf("/opt/bin/vantrel", false), "/opt/bin");
  const std::string folder = ApplicationFolder(true);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kNativeSeparator);
  EXPECT_TRUE(fs::is_directory(folder));
}

// The figures every text output shows: one word form for one, the other for any other count,
// and addresses padded to four digits but never cut.
TEST(Figures, PluralAndHexText) {
  EXPECT_EQ(Plural(1, "byte", "bytes"), "1 byte");
  EXPECT_EQ(Plural(0, "byte", "bytes"), "0 bytes");
  EXPECT_EQ(Plural(31, "level", "levels"), "31 levels");
  EXPECT_EQ(HexText(0), "0x0000");
  EXPECT_EQ(HexText(0x24), "0x0024");
  EXPECT_EQ(HexText(0x1F00A), "0x1F00A");
  EXPECT_EQ(HexText(0xFFFFFFFFFFFFFFFFULL), "0xFFFFFFFFFFFFFFFF");
  EXPECT_EQ(HexText(0x1B, 2), "0x1B");
  EXPECT_EQ(HexText(7, 2), "0x07");
}

// One cut serves every "less the extension": only a dot of the file name counts.
TEST(Folders, ExtensionIsCutAtTheFileNamesLastDot) {
  struct Case {
    const char* path;
    const char* without;
    const char* extension;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Blink.ppj", "Blink", ".ppj"},
           {"C:\\Proj\\Blink.mpppi", "C:\\Proj\\Blink", ".mpppi"},
           {"dir.v2/Motor.Driver.mpas", "dir.v2/Motor.Driver", ".mpas"},
           {"dir.v2/Makefile", "dir.v2/Makefile", ""},  // a dot of a folder is no extension
           {"C:x.ppj", "C:x", ".ppj"},
           {"Trailing.", "Trailing", "."},
           {"", "", ""},
       }) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WithoutExtensionOf(c.path), c.without);
    EXPECT_EQ(ExtensionOf(c.path), c.extension);
  }
}

TEST(SimpleIniFile, DefaultNameComesFromCurrentDirectoryAndExecutable) {
  EXPECT_EQ(MakeDefaultIniFileName("D:\\Proj", "C:\\Tools\\Vantrel.exe"),
            std::string("D:\\Proj") + kNativeSeparator + "Vantrel.ini");
  EXPECT_EQ(MakeDefaultIniFileName("D:\\Proj\\", "C:\\Tools\\Vantrel.exe"),
            "D:\\Proj\\Vantrel.ini");
  EXPECT_EQ(MakeDefaultIniFileName("/home/u/proj", "/opt/bin/vantrel"),
            std::string("/home/u/proj") + kNativeSeparator + "vantrel.ini");
  EXPECT_EQ(MakeDefaultIniFileName("/", "/opt/bin/vantrel"), "/vantrel.ini");
  EXPECT_EQ(TSimpleIniFile("").IniFileName(), DefaultIniFileName());
  EXPECT_EQ(TSimpleIniFile("x.ppj").IniFileName(), "x.ppj");
}

TEST(SimpleIniFile, ReadsValuesAndSectionsIgnoringCase) {
  testing::TempFolder dir;
  const std::string file = dir.Write("p.ini",
                                     "[DEVICE]\r\nName=P18F45K22\r\nClock=8\r\n"
                                     "[p18f45k22]\r\n1=FOO\r\n2=BAR\r\n3=\r\n1=AGAIN\r\n"
                                     "[Other]\r\nx=y\r\n");
  const TSimpleIniFile ini(file);
  EXPECT_EQ(ini.ReadString("device", "NAME", "-"), "P18F45K22");
  EXPECT_EQ(ini.ReadString("DEVICE", "Missing", "-"), "-");
  EXPECT_EQ(ini.ReadString("Nope", "Name", ""), "");

  StringList section(std::vector<std::string>{"stale"});
  ini.ReadSectionValues("P18F45K22", section);
  EXPECT_EQ(section.Lines(), (std::vector<std::string>{"1=FOO", "2=BAR", "3=", "1=FOO"}));
  ini.ReadSectionValues("missing", section);
  EXPECT_TRUE(section.Empty());

  const TSimpleIniFile absent(dir.Path("absent.ini"));
  EXPECT_EQ(absent.ReadString("DEVICE", "Name", "dflt"), "dflt");
  section.Add("stale");
  absent.ReadSectionValues("DEVICE", section);
  EXPECT_TRUE(section.Empty());
}

// The files the packaged parser used to bend: a 250-character device name on CR-only lines, a
// hide name holding " ;", a BOM.
TEST(SimpleIniFile, ReadsLongNamesOnCrOnlyLines) {
  testing::TempFolder dir;
  const std::string device(250, 'D');
  const std::string file = dir.Write("p.ini", "\xEF\xBB\xBF[DEVICE]\rName=" + device + "\r[" +
                                                  device + "]\r1=FOO ;x\r  2 = BAR\r");
  const TSimpleIniFile ini(file);
  EXPECT_EQ(ini.ReadString("DEVICE", "Name", ""), device);
  StringList section;
  ini.ReadSectionValues(device, section);
  EXPECT_EQ(section.Lines(), (std::vector<std::string>{"1=FOO ;x", "2=BAR"}));
}

TEST(SimpleIniFile, FolderReadsAsEmpty) {
  testing::TempFolder dir;
  EXPECT_EQ(TSimpleIniFile(dir.Path("")).ReadString("DEVICE", "Name", "dflt"), "dflt");
}

// Control characters reach a terminal as "\xNN"; everything else, line feeds and non-ASCII
// text among it, as it is.
TEST(TerminalText, ControlCharactersAreShownAsHexEscapes) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"a\nb", "a\nb"},
           Case{std::string("\0\t\r\x1b\x7f", 5), "\\x00\\x09\\x0d\\x1b\\x7f"},
           Case{"\x1b]0;T\x07", "\\x1b]0;T\\x07"},
           Case{"Gr\xC3\xBC\xC3\x9F", "Gr\xC3\xBC\xC3\x9F"},  // U+00DF is no C1: its lead is C3
           Case{"\xC2\x9B" "2J", "\\x9b2J"},                     // CSI as UTF-8
           Case{"\xC2\xA0", "\xC2\xA0"},                         // no-break space stays
           Case{"\x9B" "2J", "\\x9b2J"},                         // Latin-1 CSI, shown as U+009B
           Case{"back\\slash", "back\\slash"},
       }) {
    EXPECT_EQ(ToTerminalText(c.bytes), c.shown) << ::testing::PrintToString(c.bytes);
  }
}

// A C1 character cut between two pieces of output is still recognised.
TEST(TerminalText, PiecesSplitInsideAC1CharacterJoinUp) {
  for (std::size_t cut = 0; cut <= 5; ++cut) {
    const std::string text = "a\xC2\x9B" "b\xC2";  // ends with a lone lead byte
    std::string shown;
    bool pending = false;
    AppendTerminalText(shown, std::string_view(text).substr(0, cut), pending);
    AppendTerminalText(shown, std::string_view(text).substr(cut), pending);
    AppendTerminalText(shown, {}, pending, true);
    EXPECT_EQ(shown, "a\\x9bb\xC2") << cut;
  }
}

}  // namespace
}  // namespace vantrel
