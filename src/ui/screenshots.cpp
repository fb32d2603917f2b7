#include "ui/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ui/content_screen.h"
#include "ui/main_window.h"
#include "ui/overview_window.h"

namespace vantrel::ui {

namespace {

// A message box left open by a failing start-up would wait for a user who is not there.
constexpr int kGiveUpAfterMs = 30000;

bool Save(QWidget& window, const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  const bool saved = window.grab().save(path, "PNG");
  std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

// The window is driven as a user would: through its controls, found by their design names.
template <class Control>
Control& Find(TForm1& form, const char* name) {
  auto* control = form.findChild<Control*>(QString::fromLatin1(name));
  if (control == nullptr) throw std::logic_error(std::string("no control ") + name);
  return *control;
}

// The reload and the global search run off the window's thread: their results arrive as events.
void WaitUntilIdle(const TForm1& form) {
  QElapsedTimer clock;
  clock.start();
  while (form.Reloading() || form.Busy()) {
    if (clock.elapsed() > kGiveUpAfterMs) throw std::runtime_error("the window stayed busy");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// The routine whose analysis fills the lists most.
int RichestRoutine(TForm1& form) {
  TListBox& routines = Find<TListBox>(form, "ListBox1");
  int best = -1;
  int bestCount = -1;
  for (int row = 0; row < routines.Count(); ++row) {
    routines.SelectIndex(row);
    form.ListBox1Click();
    int count = 0;
    for (const char* list : {"ListBox2", "ListBox3", "ListBox4", "ListBox5", "ListBox7"}) {
      count += Find<TListBox>(form, list).Count();
    }
    if (count > bestCount) {
      best = row;
      bestCount = count;
    }
  }
  return best;
}

int Render(TForm1& form, TContentForm& viewer, const QString& folder) {
  if (!QDir().mkpath(folder)) return 1;
  WaitUntilIdle(form);
  const int routine = RichestRoutine(form);
  if (routine < 0) return 1;
  Find<TListBox>(form, "ListBox1").SelectIndex(routine);
  form.ListBox1Click();
  TListBox& globals = Find<TListBox>(form, "ListBox4");
  if (globals.Count() > 0) {
    globals.SelectIndex(0);
    form.ListBox4Click();
    WaitUntilIdle(form);
  }
  QCoreApplication::processEvents();
  if (!Save(form, folder, kMainWindowScreenshot)) return 1;
  {
    // A tooltip is a window of its own, which grabbing the main window leaves out: its text is
    // drawn the way the tooltip draws it.
    QLabel tip(form.Status().toolTip());
    tip.setWindowFlags(Qt::ToolTip);
    tip.setPalette(QToolTip::palette());
    tip.setFont(QToolTip::font());
    tip.setMargin(4);
    tip.resize(tip.sizeHint());  // adjustSize would cut a long line at part of the screen
    tip.show();
    QCoreApplication::processEvents();
    if (!Save(tip, folder, kStatusTipScreenshot)) return 1;
  }
  form.ToClipBoardButton1Click();
  viewer.Button1Click();
  QCoreApplication::processEvents();
  if (!Save(viewer, folder, kViewerScreenshot)) return 1;
  viewer.close();
  // The overview as "Users of NAME across the project" leaves it, the global searched above
  // selected once the worker has analysed every unit; then on the routine analysed above, whose
  // callers in the source are known by then.
  form.OpenOverview(OverviewWindow::kProjectTab,
                    globals.Count() > 0 ? globals.Entry(0) : std::string());
  OverviewWindow& overview = *form.Overview();
  overview.resize(900, 560);
  QElapsedTimer clock;
  clock.start();
  while (overview.Project() == nullptr || overview.Runner().Running()) {
    if (clock.elapsed() > kGiveUpAfterMs)
      throw std::runtime_error("the project analysis did not end");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const std::string routineName = Find<TListBox>(form, "ListBox1").Entry(routine);
  form.OpenOverview(OverviewWindow::kCallsTab, routineName);
  // One picture a tab, each under its own name.
  const int named = static_cast<int>(std::size(kOverviewScreenshots));
  if (overview.Tabs().count() != named) throw std::logic_error("a tab without a picture name");
  for (int tab = 0; tab < named; ++tab) {
    overview.Tabs().setCurrentIndex(tab);
    QCoreApplication::processEvents();
    if (!Save(overview, folder, kOverviewScreenshots[tab])) return 1;
  }
  return 0;
}

}  // namespace

void ScheduleScreenshots(TForm1& form, TContentForm& viewer, const QString& folder) {
  // Connected after the window's own handler, so this runs once the start-up step has begun;
  // Render waits for its end.
  QObject::connect(&Find<QTimer>(form, "Timer1"), &QTimer::timeout, &form,
                   [&form, &viewer, folder] {
                     QTimer::singleShot(0, &form, [&form, &viewer, folder] {
                       int exitCode = 1;
                       try {
                         exitCode = Render(form, viewer, folder);
                       } catch (const std::exception& failure) {
                         std::fprintf(stderr, "screenshots failed: %s\n", failure.what());
                       }
                       QCoreApplication::exit(exitCode);
                     });
                   });
  QTimer::singleShot(kGiveUpAfterMs, &form, [] {
    std::fprintf(stderr, "screenshots: the start-up did not finish\n");
    QCoreApplication::exit(1);
  });
}

}  // namespace vantrel::ui
