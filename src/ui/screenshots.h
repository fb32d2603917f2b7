#pragma once
// Renders the two windows to PNG files for the documentation. Once the start-up has filled
// the routine list: the routine whose analysis fills the lists most is selected and its first
// used global searched for, the main window is rendered; the unit's routines are opened in the
// viewer and selected, the viewer is rendered; the overview is opened with F2 and each of its
// tabs rendered; the program ends (exit code 1 on a failure).

#include <QString>

namespace vantrel::ui {

class TForm1;
class TContentForm;

inline constexpr const char* kMainWindowScreenshot = "vantrel-main-window.png";
inline constexpr const char* kViewerScreenshot = "vantrel-text-viewer.png";
// The status line's tooltip as the pointer resting on it shows it.
inline constexpr const char* kStatusTipScreenshot = "vantrel-status-tooltip.png";
// The overview's tabs, in tab order.
inline constexpr const char* kOverviewScreenshots[] = {
    "vantrel-overview-calls.png", "vantrel-overview-memory.png", "vantrel-overview-project.png",
    "vantrel-overview-compiled.png"};

void ScheduleScreenshots(TForm1& form, TContentForm& viewer, const QString& folder);

}  // namespace vantrel::ui
