/*
 * Builds the failure texts users see, from the message alone or with its file name and line.
 */
#include "support/errors.h"

#include "support/folders.h"

namespace vantrel {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Compared unsigned, so a message ending in a non-ASCII byte gets its period too; one ending in
  // "!" (below ".") does not.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

std::string LocationText(const ErrorLocation& location) {
  std::string text(FileNameOf(location.File));
  if (!text.empty()) text += ", ";
  text += "line " + std::to_string(location.Line);
  return text;
}

std::string FailureLine(std::string_view message, const std::optional<ErrorLocation>& location) {
  if (!location) return ErrorBoxText(message);
  std::string text(message);
  text += " (" + LocationText(*location) + ").";
  return text;
}

}  // namespace vantrel
