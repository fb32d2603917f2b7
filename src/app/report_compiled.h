#pragma once
// vantrel-report --compiled drawn as JSON and text: each routine's source analysis held against
// its compiled code, as the core checked it.

#include <iosfwd>

#include "app/json_writer.h"
#include "content/compiled_section.h"

namespace vantrel {

void WriteCompiledJson(JsonWriter& w, const CompiledSection& section);
void PrintCompiled(std::ostream& out, const CompiledSection& section);

}  // namespace vantrel
