#pragma once
// The listing's code part read routine by routine: what each compiled routine calls, which
// variables its instructions name, how it moves the stack (16-bit cores keep the stack in RAM)
// and which source lines it was compiled from. The source analysis reads what the programmer
// wrote; this reads what the compiler made of it, so the two can be held against each other.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "support/name_table.h"
#include "support/string_list.h"

namespace vantrel {

// A source marker: ";Thermo.mpas,545 :: ..." gives {"Thermo.mpas", 545}.
struct SourceMark {
  std::string File;
  std::uint32_t Line = 0;
  friend bool operator==(const SourceMark&, const SourceMark&) = default;
};

// One move of the stack pointer, in code order.
struct StackStep {
  // Bytes: LNK #n gives n + 2; ULNK minus the frame LNK opened; PUSH +2; PUSH.D +4; POP -2;
  // POP.D -4; ADD #k, W15 gives +k and SUB #k, W15 -k (the stack grows upwards). n and k are
  // taken as written, whatever their size; beyond 2,147,483,645 they are clamped to it, with a
  // warning (CompiledCode::Warnings).
  std::int32_t Delta = 0;
  std::int32_t Call = -1;  // >= 0: this step is a call of Calls[Call] (Delta 0)
  friend bool operator==(const StackStep&, const StackStep&) = default;
};

struct CompiledRoutine {
  std::string Label;  // as written before ':' ("_DisplayLED", "bootloader_core_ReadInMessage")
  // The routine table's name when the label is one of the routines section's; otherwise the
  // label less one leading "_" (a helper's internal entry).
  std::string Name;
  std::string Module;                         // from the routine table; empty when not in it
  std::optional<std::uint32_t> RoutineIndex;  // row of ListingTables::RoutineTable
  std::uint32_t LabelLine = 0;                // 1-based line of the label in the listing
  // CALL, RCALL and CALL0 targets named as Name is named, distinct ignoring case, in the order
  // first met. GOTO and BRA are jumps, not calls.
  std::vector<std::string> Calls;
  // The globals (variables of no routine, as the variable table names them) its operands name,
  // after "+n", hi_addr(), lo_addr() and BitPos() are taken apart; distinct ignoring case, in
  // the order first met. Parameters and locals are not listed.
  std::vector<std::string> Globals;
  std::uint32_t FrameBytes = 0;  // LNK #n: n + 2 (the largest when it links more than once)
  std::uint32_t PushWords = 0;   // PUSH 1, PUSH.D 2, PUSH.S 0
  std::vector<StackStep> Steps;  // every stack move and every call, in code order
  std::optional<SourceMark> FirstLine, LastLine;  // first and last source marker in the block
  friend bool operator==(const CompiledRoutine&, const CompiledRoutine&) = default;
};

// Warnings a code part gives at most (one a line that is not what the code should hold).
inline constexpr std::size_t kMaxCodeWarnings = 100;

struct CompiledCode {
  std::vector<CompiledRoutine> Routines;  // listing order
  // Lines read other than as written, and why ("listing line 812: LNK #0x7FFFFFFF moves the
  // stack by more than ... bytes: taken as ..."); at most kMaxCodeWarnings.
  std::vector<std::string> Warnings;

  CompiledCode() = default;
  // A copy indexes its own routines; a move keeps them where they are, and so its index.
  CompiledCode(const CompiledCode& other) : Routines(other.Routines), Warnings(other.Warnings) {
    BuildIndex();
  }
  CompiledCode& operator=(const CompiledCode& other) {
    if (this != &other) {
      Routines = other.Routines;
      Warnings = other.Warnings;
      BuildIndex();
    }
    return *this;
  }
  CompiledCode(CompiledCode&&) noexcept = default;
  CompiledCode& operator=(CompiledCode&&) noexcept = default;

  // The first routine whose Name equals name ignoring case.
  std::optional<std::uint32_t> Find(std::string_view name) const;

  // Filled by ReadCompiledCode; a hand-built CompiledCode calls this after adding routines, and
  // after any later change to Routines before the next Find (the index views their names).
  void BuildIndex();

 private:
  // Split in two by the top bit of the name's hash, so that a large index is built by two
  // threads; equal names fall in the same half.
  std::array<NameViewMap<std::uint32_t, Latin1Fold>, 2> byName_;
};

// The code part (every line before the routines section) read against the tables the listing
// analysis gave for the same lines. A block runs from a label that is no local label ("L_...")
// to the next such label, a "; end of ..." line or the end of the code part; lines outside a
// block are skipped. Any content gives a result: nothing here throws for what the lines hold.
//
// A large code part is read in parts side by side, each from a label that opens a block to the
// next part's; parts: how many (0: by the code part's size and the machine's cores). The result
// is the same for any number.
CompiledCode ReadCompiledCode(const StringList& listingLines, const ListingTables& tables,
                              unsigned parts = 0);

}  // namespace vantrel
