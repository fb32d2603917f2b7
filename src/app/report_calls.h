#pragma once
// The report's call graph (--calls), memory (--memory) and check (--check) drawn as JSON and
// text; the core assembles them.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/json_writer.h"
#include "content/calls_section.h"

namespace vantrel {

void WriteCallsJson(JsonWriter& w, const CallsSection& calls);
void WriteMemoryJson(JsonWriter& w, const MemorySection& memory);

void PrintCalls(std::ostream& out, const CallsSection& calls);

void WriteCheckJson(JsonWriter& w, const std::vector<std::string>& failures);
void PrintMemory(std::ostream& out, const MemorySection& memory);
// --summary: one line each for the stack against the device, RAM and ROM.
void PrintSummaryLines(std::ostream& out, const CallsSection& calls, const MemorySection& memory);

}  // namespace vantrel
