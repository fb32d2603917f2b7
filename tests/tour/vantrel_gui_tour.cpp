// Walks the main window through what a user does in one session, without a user: start-up on
// the given command line, a routine selected, the overview's three tabs shown (the project
// analysed to its end on its worker thread), a reload after a rebuild and the project analysed
// again. Prints the project's summary and the status line; exit code 1 when a step did not
// finish. The no-writes test runs it under strace.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "reading/command_line.h"
#include "ui/content_screen.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/overview_window.h"
#include "ui/wait_cursor.h"

namespace {

// Boxes would wait for a user: their texts go to the output instead.
class PrintingDialogs final : public vantrel::ui::Dialogs {
 public:
  void ShowMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
  void ShowError(const std::string& text) override { std::printf("error: %s\n", text.c_str()); }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool AskYesNo(const std::string& text) override {
    std::printf("question: %s\n", text.c_str());
    return false;
  }
};

bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 20000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string commandLine = vantrel::CommandLineFromArgs(argc, argv);
  QApplication app(argc, argv);
  PrintingDialogs dialogs;
  vantrel::ui::TForm1 form(dialogs, commandLine);
  vantrel::ui::TContentForm viewer(dialogs);
  form.SetContentForm(&viewer);
  form.show();
  const auto* timer = form.findChild<QTimer*>(QStringLiteral("Timer1"));
  if (!WaitFor([&] { return !timer->isActive() && !vantrel::ui::IsWaitCursorShown(); })) return 1;

  const vantrel::StringList& routines = form.Model().Unit.UnitRoutines;
  const std::string first = routines.Empty() ? std::string() : std::string(routines[0]);
  if (!first.empty()) form.SelectRoutine(first);
  using vantrel::ui::OverviewWindow;
  for (const int tab : {OverviewWindow::kCallsTab, OverviewWindow::kMemoryTab}) {
    form.OpenOverview(tab, first);
    QApplication::processEvents();
  }
  form.OpenOverview(OverviewWindow::kProjectTab, {});
  OverviewWindow& overview = *form.Overview();
  const auto analysed = [&] {
    return overview.Project() != nullptr && !overview.Runner().Running();
  };
  if (!WaitFor(analysed)) return 1;
  std::printf("%s\n", overview.ProjectStateShown().toUtf8().constData());
  // As the watcher calls it: a reload that fails shows its error box (printed here) instead of
  // ending the tour with an exception.
  vantrel::ui::RunGuarded(dialogs, [&] { form.ReloadAfterRebuild(); });
  if (!WaitFor([&] {
        return !form.RebuildPending() &&
               form.Status().Text().contains(QStringLiteral("reloaded after rebuild"));
      }))
    return 1;
  // The reload made the project stale; the tab in sight analyses it again.
  if (!WaitFor(analysed)) return 1;
  std::printf("%s\n", overview.ProjectStateShown().toUtf8().constData());
  std::printf("%s\n", form.Status().Text().toUtf8().constData());
  return 0;
}
