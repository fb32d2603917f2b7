#pragma once
// vantrel-report --format html: one self-contained page (inline style, no script, nothing
// fetched) that a person can read and a CI job can keep as an artefact.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vantrel {

struct Report;

// The file's bytes shown as the screen shows them, with every character that HTML gives a
// meaning written as an entity, so that a name from a file is always text.
std::string HtmlText(std::string_view bytes);

// The page's frame, shared by the report and the diff.
void BeginHtmlPage(std::ostream& out, std::string_view title);
void EndHtmlPage(std::ostream& out);

// A bar value / max wide; a max of 0 draws an empty bar. over marks a figure beyond a limit.
std::string HtmlBar(std::uint64_t value, std::uint64_t max, bool over = false);

void PrintHtml(std::ostream& out, const Report& report);

}  // namespace vantrel
