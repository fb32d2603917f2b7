#pragma once
// vantrel-report --project drawn as JSON and text (every unit of the project, the users of
// globals and the source callers of routines across the units), and the terminal's progress bar
// while the core analyses the project.

#include <iosfwd>
#include <memory>

#include "app/json_writer.h"
#include "content/project_section.h"

namespace vantrel {

void WriteProjectJson(JsonWriter& w, const ProjectSection& section);
void PrintProject(std::ostream& out, const ProjectSection& section);

// A bar drawn on out (when not null) once the project's analysis takes over a second.
std::unique_ptr<ProjectProgress> TerminalProgressBar(std::ostream* out);

// Whether err is the process's standard error and that is a terminal.
bool IsTerminalStderr(const std::ostream& err);

}  // namespace vantrel
