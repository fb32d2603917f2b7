/*
 * Cuts a command line into its executable token and the text after it, and turns that text into
 * file paths. TakeWindowOptions and DerivePaths find the token's end with the same helper, so the
 * line the first returns can go straight into the second. CommandLineFromArgs quotes the token to
 * suit that helper.
 */
#include "project/command_line.h"

#include "support/folders.h"
#include "support/tuv_strings.h"
#include "support/wide_text.h"

namespace vantrel {

namespace {

// Drops the executable token: up to its closing quote, or up to and with the first space.
std::string_view WithoutExecutable(std::string_view text) {
  std::size_t p = 0;
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    p = Pos("\"", text);
  } else {
    p = Pos(" ", text);
  }
  if (p > 0) text.remove_prefix(p);
  return text;
}

}  // namespace

std::string TakeWindowOptions(std::string_view commandLine, WindowOptions& options) {
  const std::string_view rest = WithoutExecutable(commandLine);
  // rest is a tail of commandLine, so the difference in length is the token, including the space
  // after an unquoted one.
  const std::string_view executable = commandLine.substr(0, commandLine.size() - rest.size());
  std::string_view arguments = rest;
  for (;;) {
    const std::size_t start = arguments.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    // With no later space the count is huge, and substr clamps it to the end of the text.
    const std::string_view word = arguments.substr(start, arguments.find(' ', start) - start);
    if (word != kNoWatchOption) break;
    options.WatchForRebuilds = false;
    arguments.remove_prefix(start + word.size());
  }
  // What stays after an option starts with its blank or is empty, so the paths keep their
  // separation from the executable token.
  return std::string(executable) + std::string(arguments);
}

std::string WithExtension(std::string_view path, std::string_view extension) {
  std::size_t end = path.size();
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    // A dot in a folder name is no extension: "a.b/prog" becomes "a.b/prog.lst".
    if (IsFolderSeparator(c)) break;
    if (c == '.') {
      end = i - 1;
      break;
    }
  }
  return std::string(path.substr(0, end)).append(extension);
}

std::string ListingFileOf(std::string_view projectFile) {
  return WithExtension(projectFile, ".lst");
}

ProjectPaths DerivePaths(std::string_view commandLine) {
  const std::string_view rest = TrimView(WithoutExecutable(commandLine));
  const auto [before, after] = SplitAt(rest, ",");
  ProjectPaths paths;
  // Trimming comes first so that the quotes stand at the ends when they are stripped.
  paths.ProjectFile = StripQuotes(TrimView(before));
  paths.UnitFile = StripQuotes(TrimView(after));
  paths.ListingFile = ListingFileOf(paths.ProjectFile);
  // The suffix follows the whole name, extension included: "p.x" gives "p.x_callertable.txt" but
  // "p.lst".
  paths.CallerTableFile = paths.ProjectFile + "_callertable.txt";
  return paths;
}

std::string CommandLineFromArgs(int argc, const char* const* argv) {
  std::string line = "\"";
  if (argc > 0 && argv[0] != nullptr) line += argv[0];
  line += '"';
  for (int i = 1; i < argc; ++i) {
    line += ' ';
    line += argv[i];
  }
  return line;
}

std::string ProcessCommandLine([[maybe_unused]] int argc,
                               [[maybe_unused]] const char* const* argv) {
#ifdef _WIN32
  return WideCommandLine();
#else
  return CommandLineFromArgs(argc, argv);
#endif
}

}  // namespace vantrel
