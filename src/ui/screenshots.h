#pragma once
// Renders the two windows to PNG files for the documentation: once the start-up has filled
// the routine list, a routine is selected (the one whose analysis fills the lists most), its first
// used global is searched for, the main window is rendered, the used globals are opened in the
// viewer, the viewer is rendered, and the program ends (exit code 1 when something failed).

#include <QString>

namespace vantrel::ui {

class TForm1;
class TContentForm;

inline constexpr const char* kMainWindowScreenshot = "vantrel-main-window.png";
inline constexpr const char* kViewerScreenshot = "vantrel-text-viewer.png";

void ScheduleScreenshots(TForm1& form, TContentForm& viewer, const QString& folder);

}  // namespace vantrel::ui
