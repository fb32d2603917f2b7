/*
 * Draws the comparison of each routine's source analysis with its compiled code, as JSON or text.
 * The verdict and the name differences arrive ready in the section; the code here chooses what to
 * show. JSON holds each checked routine, while the text lists those marked as differing and joins
 * their reasons on one line. A row without a block is a routine with no compiled code, and both
 * forms handle that case separately.
 */
#include "app/report_compiled.h"

#include <ostream>
#include <string>

#include "support/integer_parse.h"
#include "source/unit_routines.h"
#include "support/display_text.h"

namespace vantrel {

namespace {

// An absent mark is written as null, so the key before it always gets a value.
void WriteMark(JsonWriter& w, const std::optional<SourceMark>& mark) {
  if (!mark) {
    w.Null();
    return;
  }
  w.BeginObject();
  w.Key("file").Text(mark->File);
  w.Key("line").Number(mark->Line);
  w.EndObject();
}

void WriteDifference(JsonWriter& w, const NameDifference& difference) {
  w.BeginObject();
  w.Key("globals").TextArray(difference.Globals);
  w.Key("calls").TextArray(difference.Calls);
  w.EndObject();
}

// For text: each name is made displayable before joining, and an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += ToDisplayUtf8(name);
  }
  return text;
}

// "calls A, B; globals C" for the sides that hold names.
std::string Described(const NameDifference& difference) {
  // Empty when neither side holds names, which PrintCompiled uses to leave the whole part out.
  std::string text;
  if (!difference.Calls.empty()) text += "calls " + Listed(difference.Calls);
  if (!difference.Globals.empty()) {
    if (!text.empty()) text += "; ";
    text += "globals " + Listed(difference.Globals);
  }
  return text;
}

std::string LineOrQuestion(const std::optional<std::uint64_t>& line) {
  return line ? std::to_string(*line) : std::string("?");
}

}  // namespace

void WriteCompiledJson(JsonWriter& w, const CompiledSection& section) {
  w.BeginObject();
  w.Key("blocks").Number(section.blocks);
  w.Key("routines").BeginArray();
  for (const CompiledRow& row : section.routines) {
    const CompiledCheck& check = row.check;
    w.BeginObject();
    w.Key("unit").Text(check.Unit);
    w.Key("name").Text(check.Routine);
    // Without a block the same keys are written with null, empty lists or zeros, so routine
    // objects share one shape. A null label, not the zero frame size, tells that there was no
    // compiled code.
    if (row.block) {
      w.Key("label").Text(row.block->Label);
      w.Key("calls").TextArray(row.block->Calls);
      w.Key("globals").TextArray(row.block->Globals);
      w.Key("frameBytes").Number(row.block->FrameBytes);
      w.Key("pushWords").Number(row.block->PushWords);
      WriteMark(w.Key("firstLine"), row.block->FirstLine);
      WriteMark(w.Key("lastLine"), row.block->LastLine);
    } else {
      w.Key("label").Null();
      w.Key("calls").TextArray(std::vector<std::string>{});
      w.Key("globals").TextArray(std::vector<std::string>{});
      w.Key("frameBytes").Number(0);
      w.Key("pushWords").Number(0);
      w.Key("firstLine").Null();
      w.Key("lastLine").Null();
    }
    w.Key("sourceLines").BeginObject();
    w.Key("first").Number(check.SourceFirstLine);
    w.Key("last").Number(check.SourceLastLine);
    w.EndObject();
    WriteDifference(w.Key("compiledOnly"), check.CompiledOnly);
    WriteDifference(w.Key("sourceOnly"), check.SourceOnly);
    w.Key("differs").Bool(row.differs);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

void PrintCompiled(std::ostream& out, const CompiledSection& section) {
  out << "\nCompiled code against the source (" << Plural(section.blocks, "block", "blocks")
      << " in the code part, " << Plural(section.routines.size(), "routine", "routines")
      << " checked)\n";
  for (const CompiledRow& row : section.routines) {
    // The text leaves out routines that agree; their count is still in the heading.
    if (!row.differs) continue;
    const CompiledCheck& check = row.check;
    out << "  " << ToDisplayUtf8(check.Unit) << "." << ToDisplayUtf8(check.Routine) << ": ";
    if (!row.block) {
      out << "no compiled code\n";
      continue;
    }
    std::string parts;
    // Puts " | " between parts and skips empty ones, so the line neither starts nor ends with a
    // separator.
    const auto add = [&parts](const std::string& part) {
      if (part.empty()) return;
      if (!parts.empty()) parts += " | ";
      parts += part;
    };
    const std::string compiledOnly = Described(check.CompiledOnly);
    const std::string sourceOnly = Described(check.SourceOnly);
    if (!compiledOnly.empty()) add("compiled only: " + compiledOnly);
    if (!sourceOnly.empty()) add("source only: " + sourceOnly);
    // Lines are mentioned only when the code runs past the end of the source routine. Code 10-42
    // against source 10-40 is shown, as 42 > 40; code ending at 38 is not. A missing first line
    // prints as "?".
    if (row.codeLast && check.SourceLastLine && *row.codeLast > *check.SourceLastLine) {
      add("lines " + LineOrQuestion(row.codeFirst) + "-" + LineOrQuestion(row.codeLast) +
          " in the code, " + LineOrQuestion(check.SourceFirstLine) + "-" +
          LineOrQuestion(check.SourceLastLine) + " in the source");
    }
    out << parts << "\n";
  }
  // Relies on the section's count agreeing with the differs flags of its rows.
  if (section.differing == 0) out << "  (no routine differs)\n";
}

}  // namespace vantrel
