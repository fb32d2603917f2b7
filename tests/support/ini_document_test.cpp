/*
 * Pins down the INI dialect that IniDocument::Parse reads. A row of kCases holds one text, which
 * IniRules parses once and reads back in two ways: a single value through Find and a whole section
 * through SectionEntries. Both results must match the row, so the two lookups cannot drift apart
 * unnoticed. A separate test looks at the list of sections itself.
 */
#include "support/ini_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using namespace std::string_literals;

struct IniCase {
  // Also becomes the suffix of the test's name, so it must be unique and hold just letters, digits
  // and underscores.
  const char* name;
  std::string text;
  std::string section;
  std::string key;
  // No value means the key was not found, which differs from the empty string that "k=" gives.
  std::optional<std::string> value;  // Find(section, key)
  // In file order. A repeated key keeps its place but shows the first value: 1=a, 2=b, 1=c reads
  // back as 1=a, 2=b, 1=a.
  std::vector<std::string> entries;  // SectionEntries(section) as key=value
};

// GoogleTest finds this overload through the argument's namespace; without it, a failure would
// show the parameter as raw bytes.
void PrintTo(const IniCase& c, std::ostream* out) { *out << c.name; }

// This and the next constant must stay above kCases, whose rows copy them during initialisation,
// which runs in order of definition.
const std::string kLongValue(10000, 'V');
// 68 bytes in all. Looking up just the first 49 must find nothing, which shows that the name is
// compared whole.
const std::string kLongName = "Section_" + std::string(60, 'N');  // beyond 49 bytes

// The row with the NUL needs its "s" suffix: a plain literal would be cut at the NUL on conversion
// to std::string, and the row would pass without testing it.
const IniCase kCases[] = {
    {"long_line",
     "[DEVICE]\nName=" + kLongValue + "\n",
     "DEVICE",
     "Name",
     kLongValue,
     {"Name=" + kLongValue}},
    {"long_section_name", "[" + kLongName + "]\n1=FOO\n", kLongName, "1", "FOO", {"1=FOO"}},
    {"long_section_name_not_cut",
     "[" + kLongName + "]\n1=FOO\n",
     kLongName.substr(0, 49),
     "1",
     std::nullopt,
     {}},
    {"cr_only_line_ends",
     "[DEVICE]\rName=P16F877\r[P16F877]\r1=FOO\r2=BAR\r",
     "P16F877",
     "2",
     "BAR",
     {"1=FOO", "2=BAR"}},
    {"mixed_line_ends",
     "[S]\r\n1=a\n2=b\r3=c\r\n\r\n4=d",
     "S",
     "4",
     "d",
     {"1=a", "2=b", "3=c", "4=d"}},
    {"lone_cr_before_lf_pair", "[S]\r\r\n1=a\n\r2=b", "S", "2", "b", {"1=a", "2=b"}},
    {"byte_order_mark_skipped",
     "\xEF\xBB\xBF[DEVICE]\r\nName=P18\r\n",
     "DEVICE",
     "Name",
     "P18",
     {"Name=P18"}},
    {"byte_order_mark_only_at_start",
     "[S]\n\xEF\xBB\xBFk=v\n",
     "S",
     "\xEF\xBB\xBFk",
     "v",
     {"\xEF\xBB\xBFk=v"}},
    {"nul_ends_text", "[S]\n1=a\n2=b\0c\n3=d\n"s, "S", "2", "b", {"1=a", "2=b"}},
    {"colon_is_no_separator", "[S]\nName: P16\nkey:x=y\n", "S", "key:x", "y", {"key:x=y"}},
    {"colon_line_is_no_entry", "[S]\nName: P16\n", "S", "Name", std::nullopt, {}},
    {"indented_line_is_no_continuation",
     "[S]\n1=FOO\n   continued\n  2 = BAR \n",
     "S",
     "1",
     "FOO",
     {"1=FOO", "2=BAR"}},
    {"inline_comment_kept",
     "[S]\n1=FOO ;not a comment\n2=BAR # nor this\n",
     "S",
     "1",
     "FOO ;not a comment",
     {"1=FOO ;not a comment", "2=BAR # nor this"}},
    {"quotes_kept", "[S]\n1=\"FOO\"\n2='x'\n", "S", "1", "\"FOO\"", {"1=\"FOO\"", "2='x'"}},
    {"split_at_first_equals", "[S]\na=b=c\n", "S", "a", "b=c", {"a=b=c"}},
    {"empty_key_and_value", "[S]\n=v\nk=\n", "S", "k", "", {"=v", "k="}},
    {"comment_lines",
     ";x=y\n#a=b\n[S]\n;1=a\n  # 2=b\n\t;3=c\n4=d\n",
     "S",
     "1",
     std::nullopt,
     {"4=d"}},
    {"entries_before_first_section_ignored", "1=early\nk=v\n[S]\n2=x\n", "", "k", std::nullopt, {}},
    {"entries_after_first_section_read", "1=early\n[S]\n2=x\n", "S", "1", std::nullopt, {"2=x"}},
    {"open_bracket_without_close_ignored", "[S]\n1=a\n[T\n2=b\n", "S", "2", "b", {"1=a", "2=b"}},
    {"no_section_from_unclosed_bracket", "[S]\n[T\n2=b\n", "[T", "2", std::nullopt, {}},
    {"text_after_bracket_ignored", "[S] ; trailing [x]\n1=a\n", "S", "1", "a", {"1=a"}},
    {"name_up_to_first_bracket", "[A]B]\n1=a\n", "A", "1", "a", {"1=a"}},
    {"empty_section_name", "[DEVICE]\n[]\n1=FOO\n", "", "1", "FOO", {"1=FOO"}},
    {"blanks_trimmed",
     "[ \t S \x01]\n\t key \x1f=\x02 value \t\n",
     "S",
     "key",
     "value",
     {"key=value"}},
    {"blanks_inside_kept", "[S]\nmy key = a  b\n", "S", "my key", "a  b", {"my key=a  b"}},
    {"case_ignored", "[Device]\nNAME=x\n", "DEVICE", "name", "x", {"NAME=x"}},
    {"case_folding_is_ascii_only", "[\xC4]\nk=v\n", "\xE4", "k", std::nullopt, {}},
    {"repeated_key_first_wins", "[S]\n1=a\n2=b\n1=c\n", "S", "1", "a", {"1=a", "2=b", "1=a"}},
    {"repeated_key_other_case", "[S]\nK=a\nk=b\n", "S", "k", "a", {"K=a", "k=a"}},
    {"repeated_section_continues",
     "[S]\n1=a\n[T]\nx=y\n[s]\n2=b\n1=c\n",
     "S",
     "2",
     "b",
     {"1=a", "2=b", "1=a"}},
    {"missing_section", "[S]\n1=a\n", "T", "1", std::nullopt, {}},
    {"empty_file", "", "S", "1", std::nullopt, {}},
};

class IniRules : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniRules, ReadsAsTheIdeWrites) {
  const IniCase& c = GetParam();
  const IniDocument document = IniDocument::Parse(c.text);
  EXPECT_EQ(document.Find(c.section, c.key), c.value);
  std::vector<std::string> entries;
  for (const IniEntry& e : document.SectionEntries(c.section))
    entries.push_back(std::string(e.key) + "=" + std::string(e.value));
  EXPECT_EQ(entries, c.entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRules, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(IniDocument, SectionsOnceInOrderOfFirstAppearance) {
  // "[b]" continues "B", which so gets two entries, and "[A]" continues "a", which stays listed
  // though empty. "[C" has no closing bracket and opens nothing.
  const IniDocument document = IniDocument::Parse("[B]\n1=x\n[a]\n[b]\n2=y\n[C\n[A]\n");
  // Stops the test here on a wrong count, because the lines below index both sections.
  ASSERT_EQ(document.Sections().size(), 2u);
  EXPECT_EQ(document.Sections()[0].name, "B");
  EXPECT_EQ(document.Sections()[0].entries.size(), 2u);
  EXPECT_EQ(document.Sections()[1].name, "a");
  EXPECT_TRUE(document.Sections()[1].entries.empty());
}

}  // namespace
}  // namespace vantrel
