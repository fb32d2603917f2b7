#include "app/report_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "app/json_writer.h"
#include "app/report_html.h"
#include "app/report_output.h"
#include "listing/analyse_listing.h"
#include "project/call_graph.h"
#include "project/command_line.h"
#include "project/memory_summary.h"
#include "project/reload.h"
#include "support/display_text.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/string_list.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

using nlohmann::json;

// A report nests a few levels deep; anything much deeper is not one, and is refused.
constexpr int kMaxJsonDepth = 32;

[[noreturn]] void Refuse(const std::string& file, const std::string& why) {
  throw VantrelError(file + ": not a report written with --calls --memory: " + why);
}

// --- Reading a JSON report ------------------------------------------------------------------
//
// A report holds far more than a snapshot needs (every row of every table). Its text is read
// as a stream of events, and of the values only those the snapshot reads are kept, in a flat
// form: no map for each object, nothing at all for the values skipped. Each value costs a
// constant, so the reading stays linear in the text whatever the report holds.

// The members the snapshot reads; kNoKey for an element of an array.
enum Key : std::uint8_t {
  kPaths,
  kProjectFile,
  kDeviceName,
  kMemory,
  kRam,
  kRom,
  kData,
  kBytes,
  kDistinctBytes,
  kByRoutine,
  kGlobals,
  kWorkCellVariables,
  kRegisterVariables,
  kConstantVariables,
  kRoutine,
  kVariables,
  kName,
  kSize,
  kAddress,
  kModule,
  kUnits,
  kRoutines,
  kCallGraph,
  kError,
  kWorstCase,
  kLevels,
  kUnbounded,
  kEliminatedLocals,
  kNoKey
};
constexpr std::array<std::string_view, kNoKey> kKeyNames = {"paths",
                                                            "projectFile",
                                                            "deviceName",
                                                            "memory",
                                                            "ram",
                                                            "rom",
                                                            "data",
                                                            "bytes",
                                                            "distinctBytes",
                                                            "byRoutine",
                                                            "globals",
                                                            "workCellVariables",
                                                            "registerVariables",
                                                            "constantVariables",
                                                            "routine",
                                                            "variables",
                                                            "name",
                                                            "size",
                                                            "address",
                                                            "module",
                                                            "units",
                                                            "routines",
                                                            "callGraph",
                                                            "error",
                                                            "worstCase",
                                                            "levels",
                                                            "unbounded",
                                                            "eliminatedLocals"};

// Where a value stands in a report, as far as the snapshot reads it: an object of one of the
// forms below, an array of them, a value read whole (kLeaf: of an object or an array there
// only the kind is kept), or a value not read at all (kSkip).
enum class Part : std::uint8_t {
  kSkip,
  kLeaf,
  kReport,
  kPaths,
  kMemory,
  kRam,
  kRamData,
  kByRoutines,
  kByRoutine,
  kVariables,
  kVariable,
  kRom,
  kRomRoutines,
  kRomRoutine,
  kCallGraph,
  kWorstCase,
  kEliminatedList,
  kEliminated,
  kTexts
};

struct MemberRule {
  Key key;
  Part part;
};

// The members read of an object in that place, and where each stands.
std::span<const MemberRule> MembersOf(Part object) {
  static constexpr MemberRule kReportRules[] = {{kPaths, Part::kPaths},
                                                {kDeviceName, Part::kLeaf},
                                                {kMemory, Part::kMemory},
                                                {kCallGraph, Part::kCallGraph},
                                                {kRoutines, Part::kEliminatedList}};
  static constexpr MemberRule kPathsRules[] = {{kProjectFile, Part::kLeaf}};
  static constexpr MemberRule kMemoryRules[] = {{kRam, Part::kRam}, {kRom, Part::kRom}};
  static constexpr MemberRule kRamRules[] = {{kData, Part::kRamData},
                                             {kBytes, Part::kLeaf},
                                             {kByRoutine, Part::kByRoutines},
                                             {kGlobals, Part::kVariables},
                                             {kWorkCellVariables, Part::kVariables},
                                             {kRegisterVariables, Part::kVariables},
                                             {kConstantVariables, Part::kVariables},
                                             {kDistinctBytes, Part::kLeaf}};
  static constexpr MemberRule kRamDataRules[] = {{kBytes, Part::kLeaf},
                                                 {kDistinctBytes, Part::kLeaf}};
  static constexpr MemberRule kByRoutineRules[] = {{kRoutine, Part::kLeaf},
                                                   {kVariables, Part::kVariables}};
  static constexpr MemberRule kVariableRules[] = {{kName, Part::kLeaf},
                                                  {kSize, Part::kLeaf},
                                                  {kAddress, Part::kLeaf},
                                                  {kModule, Part::kLeaf},
                                                  {kRoutine, Part::kLeaf}};
  static constexpr MemberRule kRomRules[] = {
      {kBytes, Part::kLeaf}, {kUnits, Part::kLeaf}, {kRoutines, Part::kRomRoutines}};
  static constexpr MemberRule kRomRoutineRules[] = {
      {kName, Part::kLeaf}, {kModule, Part::kLeaf}, {kSize, Part::kLeaf}};
  static constexpr MemberRule kCallGraphRules[] = {{kError, Part::kLeaf},
                                                   {kWorstCase, Part::kWorstCase}};
  static constexpr MemberRule kWorstCaseRules[] = {
      {kBytes, Part::kLeaf}, {kLevels, Part::kLeaf}, {kUnbounded, Part::kLeaf}};
  static constexpr MemberRule kEliminatedRules[] = {{kName, Part::kLeaf},
                                                    {kEliminatedLocals, Part::kTexts}};
  switch (object) {
    case Part::kReport:
      return kReportRules;
    case Part::kPaths:
      return kPathsRules;
    case Part::kMemory:
      return kMemoryRules;
    case Part::kRam:
      return kRamRules;
    case Part::kRamData:
      return kRamDataRules;
    case Part::kByRoutine:
      return kByRoutineRules;
    case Part::kVariable:
      return kVariableRules;
    case Part::kRom:
      return kRomRules;
    case Part::kRomRoutine:
      return kRomRoutineRules;
    case Part::kCallGraph:
      return kCallGraphRules;
    case Part::kWorstCase:
      return kWorstCaseRules;
    case Part::kEliminated:
      return kEliminatedRules;
    default:
      return {};
  }
}

// Where the elements of an array in that place stand.
Part ElementsOf(Part array) {
  switch (array) {
    case Part::kByRoutines:
      return Part::kByRoutine;
    case Part::kVariables:
      return Part::kVariable;
    case Part::kRomRoutines:
      return Part::kRomRoutine;
    case Part::kEliminatedList:
      return Part::kEliminated;
    case Part::kTexts:
      return Part::kLeaf;
    default:
      return Part::kSkip;
  }
}

struct ReportDocument;

// A value kept of a report. Of an object only the members read are kept, of an object or an
// array in a place read whole only its kind; an array read keeps all its elements.
class ReportValue {
 public:
  // kOtherNumber: negative, with a fraction or an exponent, or too large: no whole number of
  // the report's.
  enum class Kind : std::uint8_t {
    kNull,
    kBoolean,
    kUnsigned,
    kOtherNumber,
    kText,
    kObject,
    kArray
  };

  ReportValue(const ReportDocument& document, Kind kind, Key key)
      : document_(&document), kind_(kind), key_(key) {}

  bool IsNull() const { return kind_ == Kind::kNull; }
  bool IsBoolean() const { return kind_ == Kind::kBoolean; }
  bool IsUnsigned() const { return kind_ == Kind::kUnsigned; }
  bool IsText() const { return kind_ == Kind::kText; }
  bool IsObject() const { return kind_ == Kind::kObject; }
  bool IsArray() const { return kind_ == Kind::kArray; }
  bool Boolean() const { return begin_ != 0; }
  std::uint64_t Unsigned() const { return begin_; }
  std::string_view Text() const;
  // The elements of an array.
  std::size_t Size() const { return length_; }
  const ReportValue& operator[](std::size_t index) const;
  // A member of an object, the last of that name as a parser that keeps one value a name
  // does; nothing for a value of another kind.
  const ReportValue* Find(Key key) const;

 private:
  friend class ReportReader;
  const ReportDocument* document_;
  // A number or a boolean; where a text starts in the document's texts, or where the
  // members or elements start in its children.
  std::uint64_t begin_ = 0;
  std::size_t length_ = 0;
  Kind kind_;
  Key key_;  // of a member
};

struct ReportDocument {
  // The report itself first; a deque, so that a value stays where it is as others are added.
  std::deque<ReportValue> values;
  std::vector<const ReportValue*> children;  // of each object and array, one run each
  std::string texts;
};

std::string_view ReportValue::Text() const {
  return std::string_view(document_->texts).substr(begin_, length_);
}

const ReportValue& ReportValue::operator[](std::size_t index) const {
  return *document_->children[begin_ + index];
}

const ReportValue* ReportValue::Find(Key key) const {
  if (!IsObject()) return nullptr;
  const ReportValue* found = nullptr;
  for (std::size_t i = 0; i < length_; ++i) {
    const ReportValue& member = (*this)[i];
    if (member.key_ == key) found = &member;
  }
  return found;
}

// Fills a document from the parser's events (nlohmann's SAX interface).
class ReportReader {
 public:
  using Kind = ReportValue::Kind;

  ReportReader(ReportDocument& document, const std::string& file)
      : document_(document), file_(file) {}

  bool null() { return Scalar(Kind::kNull, 0); }
  bool boolean(bool value) { return Scalar(Kind::kBoolean, value ? 1 : 0); }
  bool number_integer(json::number_integer_t /*value*/) { return Scalar(Kind::kOtherNumber, 0); }
  bool number_unsigned(json::number_unsigned_t value) { return Scalar(Kind::kUnsigned, value); }
  bool number_float(json::number_float_t /*value*/, const json::string_t& /*text*/) {
    return Scalar(Kind::kOtherNumber, 0);
  }
  bool string(json::string_t& value) {
    Part part = Part::kSkip;
    if (ReportValue* kept = Add(Kind::kText, part)) {
      kept->begin_ = document_.texts.size();
      kept->length_ = value.size();
      document_.texts += value;
    }
    return true;
  }
  // Only the binary formats have these, never JSON text.
  bool binary(json::binary_t& /*value*/) { return Scalar(Kind::kOtherNumber, 0); }
  bool start_object(std::size_t /*elements*/) { return Open(Kind::kObject); }
  bool start_array(std::size_t /*elements*/) { return Open(Kind::kArray); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(json::string_t& name) {
    if (skipped_ > 0) return true;
    nextPart_ = Part::kSkip;
    for (const MemberRule& rule : MembersOf(open_.back().part)) {
      if (name == kKeyNames[rule.key]) {
        nextKey_ = rule.key;
        nextPart_ = rule.part;
        break;
      }
    }
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const json::exception& e) {
    Refuse(file_, std::string("bad JSON: ") + e.what());
  }

 private:
  struct Opened {
    ReportValue* value;
    Part part;
    bool object;
    std::size_t firstChild;  // in children_
  };

  // The value that comes next, added to the document and to its parent's children when the
  // snapshot reads it (part: where it stands); else nothing.
  ReportValue* Add(Kind kind, Part& part) {
    if (skipped_ > 0) return nullptr;
    part = Part::kReport;
    Key name = kNoKey;
    if (!open_.empty()) {
      const Opened& parent = open_.back();
      part = parent.object ? nextPart_ : ElementsOf(parent.part);
      if (parent.object) name = nextKey_;
    }
    if (part == Part::kSkip) return nullptr;
    ReportValue& value = document_.values.emplace_back(document_, kind, name);
    if (!open_.empty()) children_.push_back(&value);
    return &value;
  }

  bool Scalar(Kind kind, std::uint64_t value) {
    Part part = Part::kSkip;
    if (ReportValue* kept = Add(kind, part)) kept->begin_ = value;
    return true;
  }

  bool Open(Kind kind) {
    if (++depth_ > kMaxJsonDepth) Refuse(file_, "nested too deeply");
    Part part = Part::kSkip;
    ReportValue* value = Add(kind, part);
    if (value == nullptr) {
      ++skipped_;
      return true;
    }
    open_.push_back({value, part, kind == Kind::kObject, children_.size()});
    return true;
  }

  // The children of the value closed move to the document, one run after the others.
  bool Close() {
    --depth_;
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    const Opened closed = open_.back();
    open_.pop_back();
    closed.value->begin_ = document_.children.size();
    closed.value->length_ = children_.size() - closed.firstChild;
    document_.children.insert(document_.children.end(),
                              children_.begin() + static_cast<std::ptrdiff_t>(closed.firstChild),
                              children_.end());
    children_.resize(closed.firstChild);
    return true;
  }

  ReportDocument& document_;
  const std::string& file_;
  std::vector<Opened> open_;  // the objects and arrays kept that are open, innermost last
  std::vector<const ReportValue*> children_;  // of each of them, one run after the other
  int depth_ = 0;
  std::size_t skipped_ = 0;  // the depth inside a value not kept
  Part nextPart_ = Part::kSkip;
  Key nextKey_ = kNoKey;
};

// The report read: its first value. Throws for bad JSON or nesting deeper than a report's.
const ReportValue& ReadReport(std::string_view text, ReportDocument& document,
                              const std::string& file) {
  ReportReader reader(document, file);
  json::sax_parse(text, &reader);
  return document.values.front();
}

// Where a value is in the report, as a refusal names it: a path, the index of an element of
// the list there, and a member of that element (".name"). Written out only for a refusal, so
// that reading a long list builds no text for each of its elements.
struct Place {
  // A path alone, given as a text.
  Place(const char* atPath) : path(atPath) {}
  Place(const std::string& atPath) : path(atPath) {}
  Place(std::string_view listPath, std::size_t element, std::string_view memberName = {})
      : path(listPath), index(element), member(memberName) {}

  // A member of the element.
  Place With(std::string_view memberName) const { return {path, index, memberName}; }
  std::string Text() const {
    std::string text(path);
    if (index != std::string_view::npos) {
      text += '[';
      text += std::to_string(index);
      text += ']';
    }
    text += member;
    return text;
  }

  std::string_view path;
  std::size_t index = std::string_view::npos;
  std::string_view member;
};

// The report writes each byte of the files as the code point of the same value; this takes
// them back. A code point beyond one byte cannot come from the report and is refused.
std::string BytesOf(const ReportValue& value, const std::string& file, const Place& where) {
  if (!value.IsText()) Refuse(file, where.Text() + " is not a text");
  const std::string_view utf8 = value.Text();
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[++i]);
      bytes += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    } else {
      Refuse(file, where.Text() + " holds a character the report does not write");
    }
  }
  return bytes;
}

const ReportValue& Member(const ReportValue& object, Key key, const std::string& file,
                          const Place& where) {
  if (!object.IsObject()) Refuse(file, where.Text() + " is not an object");
  const ReportValue* member = object.Find(key);
  if (member == nullptr) {
    Refuse(file, where.Text() + " has no \"" + std::string(kKeyNames[key]) + "\"");
  }
  return *member;
}

const ReportValue* OptionalMember(const ReportValue& object, Key key) { return object.Find(key); }

std::uint64_t Number(const ReportValue& value, std::uint64_t max, const std::string& file,
                     const Place& where) {
  if (!value.IsUnsigned() || value.Unsigned() > max) {
    Refuse(file, where.Text() + " is not a whole number from 0 to " + std::to_string(max));
  }
  return value.Unsigned();
}

std::uint32_t Size(const ReportValue& value, const std::string& file, const Place& where) {
  return static_cast<std::uint32_t>(
      Number(value, std::numeric_limits<std::uint32_t>::max(), file, where));
}

const ReportValue& Array(const ReportValue& value, const std::string& file, const Place& where) {
  if (!value.IsArray()) Refuse(file, where.Text() + " is not an array");
  return value;
}

void ReadStack(const ReportValue& report, BuildSnapshot& build) {
  const std::string& file = build.file;
  const ReportValue* graph = OptionalMember(report, kCallGraph);
  if (!graph) {
    build.stackUnknownWhy = "the report has no call graph (written without --calls)";
    return;
  }
  const ReportValue& error = Member(*graph, kError, file, "callGraph");
  if (!error.IsNull()) {
    build.stackUnknownWhy = "no call graph: " + BytesOf(error, file, "callGraph.error");
    return;
  }
  const ReportValue& worst = Member(*graph, kWorstCase, file, "callGraph");
  // Reports before the stack in bytes wrote the levels alone, null for unbounded.
  if (!worst.IsObject()) {
    if (worst.IsNull()) {
      build.stackUnbounded = true;
    } else {
      build.stackLevels = Size(worst, file, "callGraph.worstCase");
    }
    return;
  }
  if (const ReportValue* bytes = OptionalMember(worst, kBytes);
      bytes != nullptr && !bytes->IsNull()) {
    build.stackBytes = Number(*bytes, std::numeric_limits<std::uint64_t>::max() / 2, file,
                              "callGraph.worstCase.bytes");
  }
  const ReportValue& levels = Member(worst, kLevels, file, "callGraph.worstCase");
  if (!levels.IsNull()) {
    build.stackLevels = Size(levels, file, "callGraph.worstCase.levels");
    return;
  }
  const ReportValue* unbounded = OptionalMember(worst, kUnbounded);
  if (unbounded != nullptr && unbounded->IsBoolean() && !unbounded->Boolean()) {
    build.stackUnknownWhy = "the call graph has no root";
  } else {
    build.stackUnbounded = true;
  }
}

void ReadEliminated(const ReportValue& report, BuildSnapshot& build) {
  const std::string& file = build.file;
  const ReportValue* routines = OptionalMember(report, kRoutines);
  if (!routines) return;
  auto& eliminated = build.eliminated.emplace();
  const ReportValue& list = Array(*routines, file, "routines");
  for (std::size_t i = 0; i < list.Size(); ++i) {
    const Place where("routines", i);
    const std::string name =
        BytesOf(Member(list[i], kName, file, where), file, where.With(".name"));
    std::vector<std::string>& locals = eliminated[name];
    const ReportValue& entries = Array(Member(list[i], kEliminatedLocals, file, where), file,
                                       where.With(".eliminatedLocals"));
    if (entries.Size() == 0) continue;
    const std::string path = where.With(".eliminatedLocals").Text();
    for (std::size_t k = 0; k < entries.Size(); ++k) {
      locals.push_back(BytesOf(entries[k], file, Place(path, k)));
    }
  }
}

void AddVariable(BuildSnapshot& build, std::string owner, std::string name, std::uint32_t size) {
  build.variables.emplace(std::make_pair(std::move(owner), std::move(name)), size);
}

void FromSummaries(BuildSnapshot& build, const RamSummary& ram, const RomSummary& rom) {
  build.ramBytes = ram.Data.Bytes;
  build.ramDistinctBytes = ram.Data.DistinctBytes;
  build.romBytes = RomBytes(rom.Units, rom.Unit).value_or(rom.Units);
  for (const RomRoutine& r : rom.Routines)
    build.routines.emplace(r.Name, BuildSnapshot::Routine{r.Module, r.Size});
  for (const RoutineRam& r : ram.ByRoutine) {
    for (const RamVariable& v : r.Variables) AddVariable(build, r.Routine, v.Name, v.Size);
  }
  for (const GlobalRam& g : ram.Globals) AddVariable(build, g.Module, g.Name, g.Size);
  // Registers, work cells and constants change with a build too; their owner is the routine
  // the listing gives them, else their module, as in a report.
  for (const std::vector<GlobalRam>* rows :
       {&ram.CompilerCells, &ram.RegisterVariables, &ram.ConstantVariables}) {
    for (const GlobalRam& g : *rows) {
      AddVariable(build, g.Routine.empty() ? g.Module : g.Routine, g.Name, g.Size);
    }
  }
}

const char* ChangeClass(std::int64_t change) {
  return change > 0 ? "grew" : change < 0 ? "shrank" : "same";
}

std::string Signed(std::int64_t change) { return (change > 0 ? "+" : "") + std::to_string(change); }

std::int64_t Change(std::uint64_t from, std::uint64_t to) {
  return static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
}

// --- The comparison -------------------------------------------------------------------------

struct SizeChange {
  std::string owner;  // the module of a routine, the owner of a variable
  std::string name;
  std::optional<std::uint32_t> oldSize, newSize;  // one of them only when added or removed
};

struct Total {
  const char* label;
  const char* key;
  std::uint64_t oldValue, newValue;
};

struct DiffResult {
  std::vector<SizeChange> routinesAdded, routinesRemoved, routinesChanged;
  std::vector<SizeChange> variablesAdded, variablesRemoved, variablesChanged;
  std::vector<Total> totals;
  std::optional<std::vector<SizeChange>> becameEliminated,
      stoppedBeingEliminated;  // owner: routine
  std::vector<std::string> notes;
  std::vector<std::string> grew;  // of the figures asked about
};

std::string StackText(const BuildSnapshot& b) {
  if (b.stackLevels) return std::to_string(*b.stackLevels);
  return b.stackUnbounded ? "unbounded" : "unknown";
}

DiffResult Compare(const BuildSnapshot& o, const BuildSnapshot& n,
                   const std::vector<std::string>& failIfGrows) {
  DiffResult d;
  for (const auto& [name, r] : n.routines) {
    const auto it = o.routines.find(name);
    if (it == o.routines.end()) {
      d.routinesAdded.push_back({r.module, name, std::nullopt, r.size});
    } else if (it->second.size != r.size) {
      d.routinesChanged.push_back({r.module, name, it->second.size, r.size});
    }
  }
  for (const auto& [name, r] : o.routines) {
    if (!n.routines.contains(name)) d.routinesRemoved.push_back({r.module, name, r.size, {}});
  }
  for (const auto& [key, size] : n.variables) {
    const auto it = o.variables.find(key);
    if (it == o.variables.end()) {
      d.variablesAdded.push_back({key.first, key.second, std::nullopt, size});
    } else if (it->second != size) {
      d.variablesChanged.push_back({key.first, key.second, it->second, size});
    }
  }
  for (const auto& [key, size] : o.variables) {
    if (!n.variables.contains(key)) {
      d.variablesRemoved.push_back({key.first, key.second, size, std::nullopt});
    }
  }
  d.totals = {{"data RAM summed", "ramBytes", o.ramBytes, n.ramBytes},
              {"data RAM distinct bytes", "ramDistinctBytes", o.ramDistinctBytes,
               n.ramDistinctBytes},
              {"ROM bytes", "romBytes", o.romBytes, n.romBytes}};

  for (const BuildSnapshot* b : {&o, &n}) {
    if (o.ramKindsApart != n.ramKindsApart && !b->ramKindsApart) {
      d.notes.push_back("RAM of " + b->file +
                        " is every row of its variables section: the report was written before "
                        "data RAM was told apart from registers and constants, so its RAM "
                        "figures count them too");
    }
    if (b->stackUnknownWhy) {
      d.notes.push_back("Stack depth of " + b->file + " is unknown: " + *b->stackUnknownWhy);
    }
  }
  if (o.eliminated && n.eliminated) {
    auto& became = d.becameEliminated.emplace();
    auto& stopped = d.stoppedBeingEliminated.emplace();
    for (const auto& [routine, locals] : *n.eliminated) {
      const auto it = o.eliminated->find(routine);
      if (it == o.eliminated->end()) continue;
      const std::set<std::string> before(it->second.begin(), it->second.end());
      const std::set<std::string> after(locals.begin(), locals.end());
      for (const std::string& l : after) {
        if (!before.contains(l)) became.push_back({routine, l, {}, {}});
      }
      for (const std::string& l : before) {
        if (!after.contains(l)) stopped.push_back({routine, l, {}, {}});
      }
    }
  } else {
    d.notes.push_back(
        "Eliminated locals are not compared: they come from the unit's analysis, which only a "
        "JSON report holds (a listing alone tells the variables the compiler kept, compared "
        "above)");
  }

  for (const std::string& figure : failIfGrows) {
    bool grew = false;
    if (figure == "ram") grew = n.ramDistinctBytes > o.ramDistinctBytes;
    if (figure == "rom") grew = n.romBytes > o.romBytes;
    if (figure == "stack") {
      // Levels, and the bytes where the stack lives in RAM: either growing is the stack's.
      grew = (n.stackUnbounded && !o.stackUnbounded && !o.stackUnknownWhy) ||
             (n.stackLevels && o.stackLevels && *n.stackLevels > *o.stackLevels) ||
             (n.stackBytes && o.stackBytes && *n.stackBytes > *o.stackBytes);
      if (o.stackUnknownWhy || n.stackUnknownWhy) {
        d.notes.push_back(
            "--fail-if-grows stack: the depth of one build is unknown, so it is "
            "not held against the limit");
      }
    }
    if (grew && std::find(d.grew.begin(), d.grew.end(), figure) == d.grew.end()) {
      d.grew.push_back(figure);
    }
  }
  return d;
}

// --- Writers --------------------------------------------------------------------------------

std::string Kind(const BuildSnapshot& b) { return b.fromJson ? "JSON report" : "listing"; }

void PrintSizes(std::ostream& out, const char* heading, const std::vector<SizeChange>& list,
                const char* between) {
  out << "\n" << heading << "\n";
  if (list.empty()) out << "  (none)\n";
  for (const SizeChange& c : list) {
    out << "  " << ToDisplayUtf8(c.owner) << between << ToDisplayUtf8(c.name);
    if (c.oldSize && c.newSize) {
      out << ": " << *c.oldSize << " -> " << *c.newSize << " bytes ("
          << Signed(Change(*c.oldSize, *c.newSize)) << ")";
    } else if (c.oldSize || c.newSize) {
      out << ": " << c.oldSize.value_or(c.newSize.value_or(0)) << " bytes";
    }
    out << "\n";
  }
}

void PrintDiffText(std::ostream& out, const BuildSnapshot& o, const BuildSnapshot& n,
                   const DiffResult& d) {
  out << "Old: " << ToDisplayUtf8(o.file) << " (" << Kind(o) << ")\n"
      << "New: " << ToDisplayUtf8(n.file) << " (" << Kind(n) << ")\n\nTotals (old -> new)\n";
  for (const Total& t : d.totals) {
    out << "  " << t.label << ": " << t.oldValue << " -> " << t.newValue << " ("
        << Signed(Change(t.oldValue, t.newValue)) << ")\n";
  }
  out << "  Worst-case stack depth: " << StackText(o) << " -> " << StackText(n);
  if (o.stackLevels && n.stackLevels)
    out << " (" << Signed(Change(*o.stackLevels, *n.stackLevels)) << ")";
  out << "\n";
  if (o.stackBytes || n.stackBytes) {
    const auto bytes = [](const BuildSnapshot& b) {
      return b.stackBytes ? std::to_string(*b.stackBytes) : std::string("unknown");
    };
    out << "  Worst-case stack bytes (stack in RAM): " << bytes(o) << " -> " << bytes(n);
    if (o.stackBytes && n.stackBytes)
      out << " (" << Signed(Change(*o.stackBytes, *n.stackBytes)) << ")";
    out << "\n";
  }
  PrintSizes(out, "Routines added (module: routine)", d.routinesAdded, ": ");
  PrintSizes(out, "Routines removed", d.routinesRemoved, ": ");
  PrintSizes(out, "Routines with a new ROM size", d.routinesChanged, ": ");
  PrintSizes(out, "Variables added (owner: variable)", d.variablesAdded, ": ");
  PrintSizes(out, "Variables removed", d.variablesRemoved, ": ");
  PrintSizes(out, "Variables with a new size", d.variablesChanged, ": ");
  if (d.becameEliminated) {
    PrintSizes(out, "Locals that became eliminated (routine: local)", *d.becameEliminated, ": ");
    PrintSizes(out, "Locals no longer eliminated", *d.stoppedBeingEliminated, ": ");
  }
  if (!d.notes.empty()) out << "\n";
  for (const std::string& note : d.notes) out << "Note: " << ToDisplayUtf8(note) << "\n";
  if (!d.grew.empty()) {
    out << "\nGrew:";
    for (const std::string& g : d.grew) out << " " << g;
    out << "\n";
  }
}

void WriteSizes(JsonWriter& w, const std::vector<SizeChange>& list, const char* ownerKey) {
  w.BeginArray();
  for (const SizeChange& c : list) {
    w.BeginObject();
    w.Key(ownerKey).Text(c.owner);
    w.Key("name").Text(c.name);
    if (c.oldSize && c.newSize) {
      w.Key("oldSize").Number(*c.oldSize);
      w.Key("newSize").Number(*c.newSize);
      w.Key("change").Number(Change(*c.oldSize, *c.newSize));
    } else if (c.oldSize || c.newSize) {
      w.Key("size").Number(c.oldSize.value_or(c.newSize.value_or(0)));
    }
    w.EndObject();
  }
  w.EndArray();
}

void WriteChanges(JsonWriter& w, const std::vector<SizeChange>& added,
                  const std::vector<SizeChange>& removed, const std::vector<SizeChange>& changed,
                  const char* ownerKey) {
  w.BeginObject();
  WriteSizes(w.Key("added"), added, ownerKey);
  WriteSizes(w.Key("removed"), removed, ownerKey);
  WriteSizes(w.Key("changed"), changed, ownerKey);
  w.EndObject();
}

void WriteDiffJson(JsonWriter& w, const BuildSnapshot& o, const BuildSnapshot& n,
                   const DiffResult& d) {
  w.BeginObject();
  for (const auto& [key, b] : {std::pair{"old", &o}, std::pair{"new", &n}}) {
    w.Key(key).BeginObject();
    w.Key("file").Text(b->file);
    w.Key("kind").Text(b->fromJson ? "json" : "listing");
    w.EndObject();
  }
  w.Key("totals").BeginObject();
  for (const Total& t : d.totals) {
    w.Key(t.key).BeginObject();
    w.Key("old").Number(t.oldValue);
    w.Key("new").Number(t.newValue);
    w.Key("change").Number(Change(t.oldValue, t.newValue));
    w.EndObject();
  }
  const auto stack = [](JsonWriter& to, const BuildSnapshot& b) {
    if (b.stackLevels) {
      to.Number(*b.stackLevels);
    } else {
      to.Text(b.stackUnbounded ? "unbounded" : "unknown");
    }
  };
  w.Key("stackDepth").BeginObject();
  stack(w.Key("old"), o);
  stack(w.Key("new"), n);
  w.Key("change").Number(o.stackLevels && n.stackLevels
                             ? std::optional(Change(*o.stackLevels, *n.stackLevels))
                             : std::nullopt);
  w.EndObject();
  // Only where a side's stack lives in RAM, so that other diffs keep their shape.
  if (o.stackBytes || n.stackBytes) {
    w.Key("stackBytes").BeginObject();
    w.Key("old").Number(o.stackBytes);
    w.Key("new").Number(n.stackBytes);
    w.Key("change").Number(o.stackBytes && n.stackBytes
                               ? std::optional(Change(*o.stackBytes, *n.stackBytes))
                               : std::nullopt);
    w.EndObject();
  }
  w.EndObject();
  WriteChanges(w.Key("routines"), d.routinesAdded, d.routinesRemoved, d.routinesChanged, "module");
  WriteChanges(w.Key("variables"), d.variablesAdded, d.variablesRemoved, d.variablesChanged,
               "owner");
  w.Key("eliminatedLocals");
  if (d.becameEliminated) {
    w.BeginObject();
    WriteSizes(w.Key("became"), *d.becameEliminated, "routine");
    WriteSizes(w.Key("stoppedBeing"), *d.stoppedBeingEliminated, "routine");
    w.EndObject();
  } else {
    w.Null();
  }
  w.Key("notes").TextArray(d.notes);
  w.Key("grew").TextArray(d.grew);
  w.EndObject();
}

void HtmlSizes(std::ostream& out, const char* heading, const std::vector<SizeChange>& list) {
  out << "<h3>" << heading << "</h3>\n";
  if (list.empty()) {
    out << "<p class=\"none\">(none)</p>\n";
    return;
  }
  std::uint64_t max = 0;
  for (const SizeChange& c : list) {
    max = std::max<std::uint64_t>(max, std::max(c.oldSize.value_or(0), c.newSize.value_or(0)));
  }
  out << "<table class=\"bars\">\n";
  for (const SizeChange& c : list) {
    out << "<tr><th>" << HtmlText(c.name) << "</th><td class=\"detail\">" << HtmlText(c.owner)
        << "</td><td class=\"num\">";
    if (c.oldSize && c.newSize) {
      const std::int64_t change = Change(*c.oldSize, *c.newSize);
      out << *c.oldSize << " &rarr; " << *c.newSize << " <span class=\"" << ChangeClass(change)
          << "\">(" << Signed(change) << ")</span>";
    } else if (c.oldSize || c.newSize) {
      out << c.oldSize.value_or(c.newSize.value_or(0));
    }
    out << "</td><td>" << HtmlBar(c.newSize.value_or(c.oldSize.value_or(0)), max) << "</td></tr>\n";
  }
  out << "</table>\n";
}

void PrintDiffHtml(std::ostream& out, const BuildSnapshot& o, const BuildSnapshot& n,
                   const DiffResult& d) {
  BeginHtmlPage(out, "vantrel diff");
  out << "<section id=\"header\"><h2>Builds</h2><table class=\"facts\"><tr><th>Old</th><td>"
      << HtmlText(o.file) << " (" << Kind(o) << ")</td></tr><tr><th>New</th><td>"
      << HtmlText(n.file) << " (" << Kind(n) << ")</td></tr></table></section>\n";
  out << "<section id=\"totals\"><h2>Totals</h2><table class=\"bars\">\n";
  for (const Total& t : d.totals) {
    const std::int64_t change = Change(t.oldValue, t.newValue);
    const std::uint64_t max = std::max(t.oldValue, t.newValue);
    out << "<tr><th>" << t.label << "</th><td class=\"num\">" << t.oldValue << " &rarr; "
        << t.newValue << " <span class=\"" << ChangeClass(change) << "\">(" << Signed(change)
        << ")</span></td><td>" << HtmlBar(t.oldValue, max) << HtmlBar(t.newValue, max, change > 0)
        << "</td></tr>\n";
  }
  out << "<tr><th>Worst-case stack depth</th><td class=\"num\">" << StackText(o) << " &rarr; "
      << StackText(n) << "</td><td></td></tr>\n";
  if (o.stackBytes || n.stackBytes) {
    const auto bytes = [](const BuildSnapshot& b) {
      return b.stackBytes ? std::to_string(*b.stackBytes) : std::string("unknown");
    };
    out << "<tr><th>Worst-case stack bytes (stack in RAM)</th><td class=\"num\">" << bytes(o)
        << " &rarr; " << bytes(n) << "</td><td></td></tr>\n";
  }
  out << "</table></section>\n";
  out << "<section id=\"routines\"><h2>Routines (ROM)</h2>\n";
  HtmlSizes(out, "Added", d.routinesAdded);
  HtmlSizes(out, "Removed", d.routinesRemoved);
  HtmlSizes(out, "New size", d.routinesChanged);
  out << "</section>\n<section id=\"variables\"><h2>Variables (RAM, by owner)</h2>\n";
  HtmlSizes(out, "Added", d.variablesAdded);
  HtmlSizes(out, "Removed", d.variablesRemoved);
  HtmlSizes(out, "New size", d.variablesChanged);
  out << "</section>\n";
  if (d.becameEliminated) {
    out << "<section id=\"eliminated\"><h2>Eliminated locals</h2>\n";
    HtmlSizes(out, "Became eliminated", *d.becameEliminated);
    HtmlSizes(out, "No longer eliminated", *d.stoppedBeingEliminated);
    out << "</section>\n";
  }
  for (const std::string& note : d.notes)
    out << "<p class=\"message\">" << HtmlText(note) << "</p>\n";
  if (!d.grew.empty()) {
    out << "<p class=\"error\">Grew:";
    for (const std::string& g : d.grew) out << " " << g;
    out << "</p>\n";
  }
  EndHtmlPage(out);
}

// Why two builds are not of one project on one device, or nothing when they are (or a side
// does not say). Projects are compared by the project file's name less its extension: the
// same project is built in other folders, and a report names the file it was given.
std::optional<std::string> OtherProject(const BuildSnapshot& o, const BuildSnapshot& n) {
  const auto stem = [](std::string_view name) { return WithoutExtensionOf(name); };
  const auto differ = [](std::string_view a, std::string_view b) {
    return !a.empty() && !b.empty() && !EqualsIgnoringCaseLatin1(a, b);
  };
  if (!differ(stem(o.projectFile), stem(n.projectFile)) && !differ(o.device, n.device)) {
    return std::nullopt;
  }
  const auto whose = [](const BuildSnapshot& b) {
    return "project " + (b.projectFile.empty() ? std::string("(not named)") : b.projectFile) +
           ", device " + (b.device.empty() ? std::string("(not named)") : b.device);
  };
  return o.file + " is a build of " + whose(o) + "; " + n.file + " of " + whose(n) +
         ": give --allow-other-project to compare them all the same";
}

}  // namespace

std::string ProjectFileOfListing(std::string_view listingFile) {
  namespace fs = std::filesystem;
  const std::string_view name = FileNameOf(listingFile);
  const std::string folder(listingFile.substr(0, listingFile.size() - name.size()));
  const std::string stem(WithoutExtensionOf(name));
  constexpr std::string_view kTableSuffix = kCallerTableSuffix;
  // The caller table names the project: "<stem>.<extension>_callertable.txt".
  std::optional<std::string> best;
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry.size() <= stem.size() + 1 + kTableSuffix.size() || !entry.ends_with(kTableSuffix) ||
        !EqualsIgnoringCaseLatin1(std::string_view(entry).substr(0, stem.size()), stem) ||
        entry[stem.size()] != '.') {
      continue;
    }
    const std::string project = entry.substr(0, entry.size() - kTableSuffix.size());
    if (project.find('.', stem.size() + 1) != std::string::npos) continue;
    if (!best || CompareBytes(project, *best) < 0) best = project;
  }
  if (best) return folder + *best;
  for (const char* extension : {".ppj", ".mpppi", ".mppds"}) {
    const std::string project = folder + stem + extension;
    if (FileExists(project)) return project;
  }
  return folder + stem + ".ppj";
}

std::string DecodedInput(std::string bytes, const std::string& file) {
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    bytes.erase(0, 3);
    return bytes;
  }
  if (bytes.size() < 2) return bytes;
  const bool little = at(0) == 0xFF && at(1) == 0xFE;
  const bool big = at(0) == 0xFE && at(1) == 0xFF;
  if (!little && !big) return bytes;
  if (bytes.size() % 2 != 0) {
    throw VantrelError(file + ": UTF-16 text of an odd number of bytes");
  }
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    return little ? (at(i) | (at(i + 1) << 8)) : ((at(i) << 8) | at(i + 1));
  };
  std::string text;
  text.reserve(bytes.size() / 2);
  const auto append = [&text](std::uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  };
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    const std::uint32_t code = unit(i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append(code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
  }
  return text;
}

int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

BuildSnapshot SnapshotFromListing(const std::string& listingFile, const std::string& hideFile,
                                  const std::string& deviceFile, const std::string* text) {
  BuildSnapshot build;
  build.file = listingFile;
  const std::string project = ProjectFileOfListing(listingFile);
  build.projectFile = std::string(FileNameOf(project));
  build.device = ReadDeviceName(project);
  StringList lines;
  if (text) {
    lines = StringList(SplitLines(*text));
  } else {
    lines.LoadFromFile(listingFile);
  }
  const ListingSections sections = LocateListingSections(lines);
  if (sections.Routines.FirstDataLine == 0 || sections.Variables.FirstDataLine == 0) {
    throw VantrelError("not a compiler listing: " + listingFile);
  }
  StringList hideList;
  LoadHideList(hideList, hideFile, build.device);
  const std::string& deviceName = build.device;
  ListingTables tables;
  try {
    AnalyseListing(lines, hideList, tables);
  } catch (const VantrelError& e) {
    throw VantrelError(listingFile + ": the listing cannot be analysed: " + e.what());
  }
  const DeviceInfo device = LookUpDevice(ReadDeviceTable(deviceFile), deviceName);
  FromSummaries(build, SummariseRam(tables.VariableTable, device),
                SummariseRom(tables.RoutineTable, device));
  const std::string callerTable = CallerTableFileOf(project);
  // Without a caller table the compiled code alone gives the calls, as in the report.
  StringList callerLines;
  const bool hasTable = FileExists(callerTable);
  if (hasTable) callerLines.LoadFromFile(callerTable);
  const CallGraph graph = BuildProgramCallGraph(hasTable ? &callerLines : nullptr, lines, tables,
                                                device.Stack.Kind == StackKind::Software);
  if (graph.Error) {
    build.stackUnknownWhy = *graph.Error;
    return build;
  }
  const WorstCase worst = ComputeWorstCase(graph);
  if (!worst.HasRoots) {
    build.stackUnknownWhy = "the call graph has no root";
    return build;
  }
  build.stackLevels = worst.Levels;
  build.stackUnbounded = !worst.Levels;
  build.stackBytes = worst.Bytes;
  return build;
}

BuildSnapshot SnapshotFromJson(std::string_view text, const std::string& file) {
  BuildSnapshot build;
  build.file = file;
  build.fromJson = true;
  ReportDocument document;
  const ReportValue& report = ReadReport(text, document, file);
  if (const ReportValue* paths = OptionalMember(report, kPaths); paths && paths->IsObject()) {
    if (const ReportValue* project = OptionalMember(*paths, kProjectFile)) {
      build.projectFile =
          std::string(FileNameOf(BytesOf(*project, file, "paths.projectFile")));
    }
  }
  if (const ReportValue* device = OptionalMember(report, kDeviceName)) {
    build.device = BytesOf(*device, file, "deviceName");
  }
  const ReportValue& memory = Member(report, kMemory, file, "the report");
  const ReportValue& ram = Member(memory, kRam, file, "memory");
  const ReportValue& rom = Member(memory, kRom, file, "memory");
  constexpr std::uint64_t kMaxTotal = std::numeric_limits<std::uint64_t>::max() / 2;
  // Data RAM where the report tells it from registers and constants; ROM in bytes where the
  // report knows the unit, else in its units (as reports before the device table wrote them).
  const ReportValue* data = OptionalMember(ram, kData);
  build.ramKindsApart = data != nullptr;
  build.ramBytes = data != nullptr ? Number(Member(*data, kBytes, file, "memory.ram.data"),
                                            kMaxTotal, file, "memory.ram.data.bytes")
                                   : Number(Member(ram, kBytes, file, "memory.ram"), kMaxTotal,
                                            file, "memory.ram.bytes");
  const ReportValue& romBytes = Member(rom, kBytes, file, "memory.rom");
  build.romBytes = romBytes.IsNull() && OptionalMember(rom, kUnits) != nullptr
                       ? Number(*OptionalMember(rom, kUnits), kMaxTotal, file, "memory.rom.units")
                       : Number(romBytes, kMaxTotal, file, "memory.rom.bytes");
  std::vector<AddressRange> ranges;  // for a report older than the distinct bytes
  const auto readVariable = [&](const ReportValue& v, const std::string& owner,
                                const Place& where) {
    const std::string name = BytesOf(Member(v, kName, file, where), file, where.With(".name"));
    const std::uint32_t size = Size(Member(v, kSize, file, where), file, where.With(".size"));
    if (const ReportValue* address = OptionalMember(v, kAddress)) {
      ranges.push_back({Size(*address, file, where.With(".address")), size});
    }
    AddVariable(build, owner, name, size);
  };
  const ReportValue& byRoutine =
      Array(Member(ram, kByRoutine, file, "memory.ram"), file, "memory.ram.byRoutine");
  for (std::size_t i = 0; i < byRoutine.Size(); ++i) {
    const Place where("memory.ram.byRoutine", i);
    const std::string routine =
        BytesOf(Member(byRoutine[i], kRoutine, file, where), file, where.With(".routine"));
    const ReportValue& variables =
        Array(Member(byRoutine[i], kVariables, file, where), file, where.With(".variables"));
    if (variables.Size() == 0) continue;
    const std::string path = where.With(".variables").Text();
    for (std::size_t k = 0; k < variables.Size(); ++k) {
      readVariable(variables[k], routine, Place(path, k));
    }
  }
  const ReportValue& globals =
      Array(Member(ram, kGlobals, file, "memory.ram"), file, "memory.ram.globals");
  for (std::size_t i = 0; i < globals.Size(); ++i) {
    const Place where("memory.ram.globals", i);
    readVariable(globals[i],
                 BytesOf(Member(globals[i], kModule, file, where), file, where.With(".module")),
                 where);
  }
  // Reports that tell the kinds apart list the registers, work cells and constants beside the
  // globals.
  for (const Key key : {kWorkCellVariables, kRegisterVariables, kConstantVariables}) {
    const ReportValue* rows = OptionalMember(ram, key);
    if (rows == nullptr) continue;
    const std::string list = "memory.ram." + std::string(kKeyNames[key]);
    const ReportValue& items = Array(*rows, file, list);
    for (std::size_t i = 0; i < items.Size(); ++i) {
      const Place where(list, i);
      const ReportValue* routine = OptionalMember(items[i], kRoutine);
      const std::string owner =
          routine != nullptr && !routine->IsNull()
              ? BytesOf(*routine, file, where.With(".routine"))
              : BytesOf(Member(items[i], kModule, file, where), file, where.With(".module"));
      readVariable(items[i], owner, where);
    }
  }
  if (data != nullptr) {
    build.ramDistinctBytes = Number(Member(*data, kDistinctBytes, file, "memory.ram.data"),
                                    kMaxTotal, file, "memory.ram.data.distinctBytes");
  } else if (const ReportValue* distinct = OptionalMember(ram, kDistinctBytes)) {
    build.ramDistinctBytes = Number(*distinct, kMaxTotal, file, "memory.ram.distinctBytes");
  } else {
    build.ramDistinctBytes = DistinctBytes(ranges);
  }
  const ReportValue& routines =
      Array(Member(rom, kRoutines, file, "memory.rom"), file, "memory.rom.routines");
  for (std::size_t i = 0; i < routines.Size(); ++i) {
    const Place where("memory.rom.routines", i);
    const ReportValue& r = routines[i];
    const ReportValue* module = OptionalMember(r, kModule);
    build.routines.emplace(
        BytesOf(Member(r, kName, file, where), file, where.With(".name")),
        BuildSnapshot::Routine{
            module ? BytesOf(*module, file, where.With(".module")) : std::string(),
            Size(Member(r, kSize, file, where), file, where.With(".size"))});
  }
  ReadStack(report, build);
  ReadEliminated(report, build);
  return build;
}

BuildSnapshot ReadSnapshot(const std::string& file, const std::string& hideFile,
                           const std::string& deviceFile) {
  std::string bytes = ReadFileBytes(file);
  const std::size_t size = bytes.size();
  const std::string text = DecodedInput(std::move(bytes), file);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') return SnapshotFromJson(text, file);
  // A listing as it is on disk is read from the file, as the reload reads it.
  return SnapshotFromListing(file, hideFile, deviceFile, text.size() == size ? nullptr : &text);
}

int RunDiff(const DiffOptions& options, std::ostream& out, std::ostream& err) {
  BuildSnapshot o;
  BuildSnapshot n;
  const std::optional<std::string> failure = FailureOf([&] {
    o = ReadSnapshot(options.oldFile, options.hideFile, options.deviceFile);
    n = ReadSnapshot(options.newFile, options.hideFile, options.deviceFile);
  });
  if (failure) {
    err << "vantrel-report: " << ToTerminalText(*failure) << "\n";
    return 1;
  }
  if (const std::optional<std::string> other = OtherProject(o, n);
      other && !options.allowOtherProject) {
    err << "vantrel-report: " << ToTerminalText(*other) << "\n";
    return 1;
  }
  const DiffResult d = Compare(o, n, options.failIfGrows);
  if (options.format == "json") {
    JsonWriter w(out);
    w.BeginObject();
    WriteDiffJson(w.Key("diff"), o, n, d);
    w.EndObject();
    w.Flush();
    out << "\n";
  } else if (options.format == "html") {
    PrintDiffHtml(out, o, n, d);
  } else {
    TerminalTextOutput terminal(out);
    std::ostream text(&terminal);
    PrintDiffText(text, o, n, d);
    terminal.Finish();
  }
  return d.grew.empty() ? 0 : 3;
}

}  // namespace vantrel
