#pragma once
// Where the files' bytes meet Qt's strings. Every model string that reaches a widget goes
// through ToDisplay; text the user types comes back as UTF-8 bytes.

#include <QString>
#include <string>
#include <string_view>

namespace vantrel::ui {

// The caption of the task bar entry, every message box and every error box.
inline constexpr const char* kApplicationTitle = "Vantrel";

QString ToDisplay(std::string_view bytes);

// What the user typed, as UTF-8 bytes.
std::string FromUserText(const QString& text);

}  // namespace vantrel::ui
