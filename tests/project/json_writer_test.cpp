// The report's JSON writer against nlohmann's dump(2), the layout the report has always had:
// each document is written both ways and the bytes compared.

#include "app/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "project_fixture.h"
#include "report_run.h"
#include "support/display_text.h"

namespace vantrel {
namespace {

using nlohmann::ordered_json;
using testing::ExampleDir;
using testing::FixtureDir;
using testing::LineDiff;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempProject;

// Drives the writer through a document whose texts (names and strings) are file bytes.
void Write(JsonWriter& w, const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::object:
      w.BeginObject();
      for (const auto& [key, member] : value.items()) Write(w.Key(key), member);
      w.EndObject();
      break;
    case ordered_json::value_t::array:
      w.BeginArray();
      for (const ordered_json& element : value) Write(w, element);
      w.EndArray();
      break;
    case ordered_json::value_t::string:
      w.Text(value.get_ref<const std::string&>());
      break;
    case ordered_json::value_t::number_unsigned:
      w.Number(value.get<std::uint64_t>());
      break;
    case ordered_json::value_t::number_integer:
      w.Number(value.get<std::int64_t>());
      break;
    case ordered_json::value_t::boolean:
      w.Bool(value.get<bool>());
      break;
    case ordered_json::value_t::null:
      w.Null();
      break;
    default:
      FAIL() << "the report writes no " << value.type_name();
  }
}

// The same document with every text turned into UTF-8 as the report did before dumping it.
ordered_json AsUtf8(const ordered_json& value) {
  if (value.is_string()) return Latin1ToUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    ordered_json array = ordered_json::array();
    for (const ordered_json& element : value) array.push_back(AsUtf8(element));
    return array;
  }
  if (value.is_object()) {
    ordered_json object = ordered_json::object();
    for (const auto& [key, member] : value.items()) object[Latin1ToUtf8(key)] = AsUtf8(member);
    return object;
  }
  return value;
}

std::string Written(const ordered_json& document) {
  std::ostringstream out;
  {
    JsonWriter w(out);
    Write(w, document);
  }
  return out.str();
}

std::string AllBytesBut(std::string_view left_out) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    if (left_out.find(static_cast<char>(c)) == std::string_view::npos) {
      bytes += static_cast<char>(c);
    }
  }
  return bytes;
}

struct DocumentCase {
  const char* name;
  ordered_json document;
};

void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }

std::vector<DocumentCase> DocumentCases() {
  std::vector<DocumentCase> cases;
  const std::string every = AllBytesBut("");
  // Each byte alone, so that a wrong run of plain bytes before or after an escape shows.
  ordered_json each = ordered_json::array();
  for (char c : every) each.push_back(std::string(1, c));
  ordered_json around = ordered_json::array();
  for (char c : every) around.push_back("a" + std::string(1, c) + "bc");

  cases.push_back({"every_byte_in_one_text", every});
  cases.push_back({"every_byte_alone", each});
  cases.push_back({"every_byte_between_plain_text", around});
  // Each byte at each place of texts long enough to be looked at eight bytes a time: a byte
  // that needs escaping must be caught in either word and in the tail after them.
  ordered_json placed = ordered_json::array();
  for (char c : every) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text = "Motor_Start_speed19";
      text[at] = c;
      placed.push_back(text);
    }
  }
  cases.push_back({"every_byte_at_every_place_of_a_long_text", placed});
  cases.push_back({"every_byte_as_a_name", {{every, 1}, {"\x7f\xff", 2}, {"", 3}}});
  cases.push_back({"escapes_back_to_back", "\"\\\b\f\n\r\t\x01\x1f\x7f\xe9\"\\"});
  cases.push_back({"latin1_and_invalid_utf8_as_bytes", {"\xc3\xa9", "\xe9", "\xff\xfe", "\x80"}});
  cases.push_back({"empty_text", ""});
  cases.push_back({"empty_array", ordered_json::array()});
  cases.push_back({"empty_object", ordered_json::object()});
  cases.push_back(
      {"empty_containers_inside",
       {{"a", ordered_json::array()},
        {"o", ordered_json::object()},
        {"list", {ordered_json::array(), ordered_json::object(), ordered_json::array()}}}});
  cases.push_back(
      {"nested",
       {{"paths", {{"projectFile", "P.ppj"}, {"unitFile", ""}}},
        {"rows", {{{"name", "x"}, {"size", 2}}, {{"name", "y"}, {"size", 0}}}},
        {"pairs", {ordered_json::array({0, 1}), ordered_json::array({3, 0})}},
        {"deep", {{"a", {{"b", {{"c", ordered_json::array({ordered_json::array()})}}}}}}}}});
  cases.push_back(
      {"numbers",
       {0, 1, 9, 10, 255, 65535, std::numeric_limits<std::uint32_t>::max(),
        std::numeric_limits<std::uint64_t>::max(), -1, -10,
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}});
  cases.push_back({"literals", {true, false, nullptr, {{"t", true}, {"n", nullptr}}}});
  cases.push_back({"scalar_alone", 42});
  cases.push_back({"null_alone", nullptr});
  // More than the writer's block, so that writing through to the stream shows.
  ordered_json big = ordered_json::array();
  for (int i = 0; i < 20000; ++i) big.push_back({{"name", "R\xe9" + std::to_string(i)}, {"n", i}});
  cases.push_back({"larger_than_a_block", big});
  // One text longer than the writer's block, escapes throughout and across every seam of the
  // pieces it is escaped in.
  std::string longText;
  while (longText.size() < 200000)
    longText += every + "plain run of text " + std::to_string(longText.size());
  cases.push_back({"one_text_longer_than_a_block", longText});
  return cases;
}

class JsonWriterMatchesDump : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(JsonWriterMatchesDump, ByteForByte) {
  const ordered_json& document = GetParam().document;
  const std::string expected = AsUtf8(document).dump(2);
  const std::string actual = Written(document);
  EXPECT_EQ(actual, expected) << LineDiff(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, JsonWriterMatchesDump, ::testing::ValuesIn(DocumentCases()),
                         [](const auto& c) { return std::string(c.param.name); });

// A name given twice, written as a tree keyed by name writes it: one member, at the place of the
// first with the value of the last.
TEST(JsonWriter, RepeatedNamesAreOneMemberAsInATreeKeyedByName) {
  const std::vector<std::vector<std::string_view>> cases = {
      {}, {"a"}, {"a", "b", "a"}, {"a", "A"}, {"x", "x", "x"}, {"b", "a", "b", "c", "a"}, {"", ""}};
  for (const std::vector<std::string_view>& keys : cases) {
    ordered_json tree = ordered_json::object();
    for (std::size_t i = 0; i < keys.size(); ++i) tree[std::string(keys[i])] = i;
    std::ostringstream out;
    {
      JsonWriter w(out);
      const std::vector<std::optional<std::size_t>> values = MemberValues(keys);
      w.BeginObject();
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (values[i]) w.Key(keys[i]).Number(*values[i]);
      }
      w.EndObject();
    }
    EXPECT_EQ(out.str(), tree.dump(2)) << "keys: " << ordered_json(keys).dump();
  }
}

TEST(JsonWriter, MisplacedNamesAndBracketsAreFaultsOfTheProgram) {
  std::ostringstream out;
  JsonWriter w(out);
  EXPECT_THROW(w.EndArray(), std::logic_error);
  w.BeginArray();
  EXPECT_THROW(w.Key("name"), std::logic_error);
  EXPECT_THROW(w.EndObject(), std::logic_error);
  w.EndArray();
  w.Flush();
  EXPECT_EQ(out.str(), "[]");
}

// The whole report, on the example and the fixtures with every section: the output is the
// document nlohmann would write for what it holds, so reading it back and dumping it again
// gives the same bytes.
struct ReportCase {
  const char* name;
  std::filesystem::path folder;
  std::vector<std::string> args;
};

TEST(ReportJson, IsLaidOutExactlyAsTheTreeDumpOfItsDocument) {
  const std::vector<std::string> every = {
      "--format",  "json",          "--calls",         "--memory",
      "--project", "--with-source", "--devices", testing::kShippedDevices,
      "--global",  "Speed",         "--global",        "speed",
      "--global",  "Speed",         "--global",        "NoSuchGlobal"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = every;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // A source line holding every byte a line can hold (NUL ends the text, CR and LF end lines).
  TempProject odd(FixtureDir("Tiny"));
  odd.Write("Calc.mpas", testing::ReadText(FixtureDir("Tiny") / "Calc.mpas") + "// " +
                             AllBytesBut(std::string("\0\r\n", 3)) + "\r\n");
  const std::vector<ReportCase> cases = {
      {"example", ExampleDir(),
       with({"--hide-file", "RamSizes_ToHide.txt", "Blinker.ppj", "Motor.mpas"})},
      {"example_project_alone", ExampleDir(),
       with({"--hide-file", "RamSizes_ToHide.txt", "Blinker.ppj"})},
      {"tiny", FixtureDir("Tiny"), with({"--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"})},
      {"tiny_missing_listing", FixtureDir("Tiny"),
       with({"--hide-file", "Hide.txt", "Nope.ppj", "Calc.mpas"})},
      {"calls", FixtureDir("Calls"), with({"--hide-file", "Hide.txt", "Calls.ppj", "Calc.mpas"})},
      {"boot", FixtureDir("Boot") / "app", with({"--hide-file", "none", "Boot.ppj", "Boot.mpas"})},
      {"every_byte_in_the_source", odd.Root(),
       with({"--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"})},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportRun run = RunReportIn(c.folder, c.args);
    ASSERT_FALSE(run.out.empty()) << run.err;
    const std::string redumped = ordered_json::parse(run.out).dump(2) + "\n";
    EXPECT_EQ(run.out, redumped) << LineDiff(run.out, redumped);
  }
}

}  // namespace
}  // namespace vantrel
