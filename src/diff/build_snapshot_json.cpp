// The reading of a JSON report into a snapshot: the report written earlier with --calls
// --memory, as one side of a diff.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/device_stack.h"
#include "analysis/memory_summary.h"
#include "diff/build_snapshot.h"
#include "support/errors.h"
#include "support/folders.h"

namespace vantrel {

namespace {

using nlohmann::json;

// A report nests a few levels deep; anything much deeper is not one, and is refused.
constexpr int kMaxJsonDepth = 32;

constexpr const char* kNoRootWhy = "the call graph has no root";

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
  kRoom,
  kStackLevels,
  kRecursion,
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
                                                            "eliminatedLocals",
                                                            "room",
                                                            "stackLevels",
                                                            "recursion"};

// Each member read is a bit of ReportReader::Opened::keysSeen.
static_assert(kNoKey <= 64);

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
  kTexts,
  kCycles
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
                                                   {kWorstCase, Part::kWorstCase},
                                                   {kRoom, Part::kLeaf},
                                                   {kStackLevels, Part::kLeaf},
                                                   {kRecursion, Part::kCycles}};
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
    case Part::kCycles:
      return Part::kTexts;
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
  // A member of an object (the reader refuses a member it reads given twice); nothing for a
  // value of another kind.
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
    Opened& object = open_.back();
    for (const MemberRule& rule : MembersOf(object.part)) {
      if (name == kKeyNames[rule.key]) {
        // JSON leaves a repeated name to the reader, and parsers differ on which value wins:
        // a report never writes one, so a second is refused rather than guessed at.
        const std::uint64_t bit = std::uint64_t{1} << rule.key;
        if ((object.keysSeen & bit) != 0) {
          Refuse(file_, "\"" + name + "\" appears twice in " + PlaceOfOpen());
        }
        object.keysSeen |= bit;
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
    std::size_t index;       // its place among the elements of an array around it
    std::uint64_t keysSeen = 0;  // of an object: the members read so far, a bit per Key
  };

  // "memory.ram.data", "memory.rom.routines[3]": where the innermost open object is, built
  // only for a refusal.
  std::string PlaceOfOpen() const {
    std::string place;
    for (std::size_t i = 1; i < open_.size(); ++i) {
      if (open_[i - 1].object) {
        if (!place.empty()) place += '.';
        place += kKeyNames[open_[i].value->key_];
      } else {
        place += "[" + std::to_string(open_[i].index) + "]";
      }
    }
    return place.empty() ? std::string("the report") : place;
  }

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
    const std::size_t index =
        open_.empty() ? 0 : children_.size() - open_.back().firstChild - 1;
    open_.push_back({value, part, kind == Kind::kObject, children_.size(), index});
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

// The worst case as the report wrote it.
void ReadWorstCase(const ReportValue& graph, BuildSnapshot& build) {
  const std::string& file = build.file;
  const ReportValue& error = Member(graph, kError, file, "callGraph");
  if (!error.IsNull()) {
    build.stackUnknownWhy = "no call graph: " + BytesOf(error, file, "callGraph.error");
    return;
  }
  const ReportValue& worst = Member(graph, kWorstCase, file, "callGraph");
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
    build.stackUnknownWhy = kNoRootWhy;
  } else {
    build.stackUnbounded = true;
  }
}

// What the report's call graph tells of the stack check (--check on a diff's new side): its
// error, worst case, room in RAM, hardware stack and cycles, as the report wrote them.
StackCheckFacts ReadCheckFacts(const ReportValue& graph, const BuildSnapshot& build) {
  const std::string& file = build.file;
  StackCheckFacts facts;
  if (const ReportValue& error = Member(graph, kError, file, "callGraph"); !error.IsNull()) {
    facts.NoGraph = BytesOf(error, file, "callGraph.error");
    return facts;
  }
  if (build.stackUnknownWhy) return facts;  // no root
  facts.HasRoots = true;
  facts.Unbounded = build.stackUnbounded;
  facts.Levels = build.stackLevels;
  facts.Bytes = build.stackBytes;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max() / 2;
  if (const ReportValue* room = OptionalMember(graph, kRoom); room && !room->IsNull()) {
    facts.Room = Number(*room, kMax, file, "callGraph.room");
  }
  if (const ReportValue* levels = OptionalMember(graph, kStackLevels);
      levels && !levels->IsNull()) {
    facts.HardwareLevels = Size(*levels, file, "callGraph.stackLevels");
  }
  if (const ReportValue* recursion = OptionalMember(graph, kRecursion)) {
    const ReportValue& cycles = Array(*recursion, file, "callGraph.recursion");
    facts.Cycles = cycles.Size();
    if (cycles.Size() > 0) {
      const ReportValue& first = Array(cycles[0], file, "callGraph.recursion[0]");
      std::vector<std::string> names;
      for (std::size_t k = 0; k < first.Size() && k < kCycleNamesShown; ++k) {
        names.push_back(BytesOf(first[k], file, Place("callGraph.recursion[0]", k)));
      }
      facts.FirstCycle = CycleText(names, first.Size());
    }
  }
  return facts;
}

void ReadStack(const ReportValue& report, BuildSnapshot& build) {
  const ReportValue* graph = OptionalMember(report, kCallGraph);
  if (!graph) {
    build.stackUnknownWhy = "the report has no call graph (written without --calls)";
    StackCheckFacts facts;
    facts.NoGraph = build.stackUnknownWhy;
    build.checkFailures = StackCheckReasons(facts);
    return;
  }
  ReadWorstCase(*graph, build);
  build.checkFailures = StackCheckReasons(ReadCheckFacts(*graph, build));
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

}  // namespace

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

BuildSnapshot SnapshotFromJson(std::string_view text, const std::string& file) {
  BuildSnapshot build;
  build.file = file;
  build.fromJson = true;
  ReportDocument document;
  const ReportValue& report = ReadReport(text, document, file);
  if (const ReportValue* paths = OptionalMember(report, kPaths); paths && paths->IsObject()) {
    if (const ReportValue* project = OptionalMember(*paths, kProjectFile)) {
      build.projectFile = std::string(FileNameOf(BytesOf(*project, file, "paths.projectFile")));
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
    build.AddVariable(owner, name, size);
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

}  // namespace vantrel
