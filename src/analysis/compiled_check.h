#pragma once
// A routine's source analysis held against its compiled code: the globals and calls the code
// names that the source analysis did not find (a sign that the source scan missed part of the
// body), and those the source analysis found that the code does not name (usually constants and
// registers the compiler folded away, or calls it inlined).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/compiled_code.h"
#include "model/listing_tables.h"
#include "support/name_table.h"

namespace vantrel {

struct NameDifference {
  std::vector<std::string> Globals;
  std::vector<std::string> Calls;
  bool Empty() const { return Globals.empty() && Calls.empty(); }
  friend bool operator==(const NameDifference&, const NameDifference&) = default;
};

struct CompiledCheck {
  std::string Unit;     // the unit's base name
  std::string Routine;  // as the unit names it
  // Index into CompiledCode::Routines; none when the code part has no block for the routine
  // (the compiler leaves out a routine nothing calls).
  std::optional<std::uint32_t> Compiled;
  NameDifference CompiledOnly;  // named by the code, not found by the source analysis
  NameDifference SourceOnly;    // found by the source analysis, not named by the code
  // The source's own span: the heading's line in the file, and the last line the source
  // analysis read when it tells it. Set against the code's first and last marker lines.
  std::optional<std::uint64_t> SourceFirstLine;
  std::optional<std::uint64_t> SourceLastLine;

  // The lines the code's markers give, when both ends are marked in the unit's own file.
  std::optional<std::uint64_t> CodeFirstLine(const CompiledCode& code) const;
  std::optional<std::uint64_t> CodeLastLine(const CompiledCode& code) const;
  // The code's last marked line lies after the end of the source analysis's span: the source
  // scan stopped before the routine's end.
  bool SpanDiffers(const CompiledCode& code) const;
  // Anything to show: no code, a name on either side, or a span that differs.
  bool Differs(const CompiledCode& code) const;
};

// Whether a global of the listing is a register or one of the compiler's own cells rather than
// a variable of the program. The program declares none of them, so the source analysis finding
// them or not says nothing, and no use of them makes a program variable of them.
using SetApartRule = std::function<bool(const VariableItem&)>;

// The rule used when none is given: the compiler's work cells R0..R15, its names that begin
// with "__", and every global of no module (the compiler writes each program variable
// with its unit's name or "_" before it; registers have neither).
bool SetApartByDefault(const VariableItem& variable);

// The names of the globals of the tables that the rule sets apart (the default rule when it is
// empty).
NameSet<Latin1Fold> SetApartNames(const ListingTables& tables, const SetApartRule& rule);

// The block of a unit's routine: the block whose Name equals the routine's ignoring case and
// whose module is the unit's (ignoring case); else the only block of that name.
std::optional<std::uint32_t> FindCompiledRoutine(const CompiledCode& code, std::string_view unit,
                                                 std::string_view routine);

// One routine checked: unit and routine name it, usedGlobals and calledRoutines are what its
// source analysis found. Names compare ignoring case, as the analysis compares them; each list
// keeps the order of the side it comes from. Globals in setApart are left out of both sides.
CompiledCheck CheckCompiledRoutine(const CompiledCode& code, std::string_view unit,
                                   std::string_view routine,
                                   const std::vector<std::string>& usedGlobals,
                                   const std::vector<std::string>& calledRoutines,
                                   const NameSet<Latin1Fold>& setApart);

}  // namespace vantrel
