#pragma once
// The main window: the unit's routines, the analysis of the selected routine, the routines
// using a selected global, and a copy button over each list.

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/analysis_model.h"
#include "reading/command_line.h"
#include "reading/read_build.h"
#include "ui/content_screen.h"
#include "ui/dialogs.h"
#include "ui/list_box.h"
#include "ui/overview_data.h"
#include "ui/overview_window.h"
#include "ui/project_runner.h"
#include "ui/rebuild_watcher.h"
#include "ui/status_line.h"

namespace vantrel::ui {

// What the window keeps of its own between clicks: the caption it was designed with and the
// names the copy buttons put in their viewer titles.
struct WindowState {
  std::string SavedCaption;
  std::string SelectedRoutine;
  std::string SelectedGlobal;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 892;
  static constexpr int kClientHeight = 504;
  static constexpr int kTimer1IntervalMs = 100;
  static constexpr const char* kDesignCaption = "Vantrel (v4.2)";

  // commandLine: the whole command line, executable token first.
  TForm1(Dialogs& dialogs, const std::string& commandLine, QWidget* parent = nullptr);
  ~TForm1() override;

  // The viewer the copy buttons fill; created after this window.
  void SetContentForm(TContentForm* contentForm) { contentForm_ = contentForm; }
  // The hide file the start-up step reads (the one beside the executable by default).
  void SetHideFile(std::string hideFile) { hideFile_ = std::move(hideFile); }
  // The device table (the one beside the executable by default).
  void SetDeviceFile(std::string file) {
    deviceFile_ = std::move(file);
    devices_.reset();
  }

  // The build the window shows: the last one read.
  const AnalysisModel& Model() const { return *model_; }
  // The lists of the last routine analysed (or the search's last routine).
  const RoutineResults& Results() const { return results_; }
  // Tests put a build of their own making in place, as a reload would.
  void SetBuildForTest(std::shared_ptr<const AnalysisModel> build) { model_ = std::move(build); }
  const WindowState& State() const { return state_; }
  // True while a routine analysis or a global usage search runs.
  bool Busy() const { return busy_; }
  // True while a reload (the start-up step's, the button's or a rebuild's) runs.
  bool Reloading() const { return reloading_; }

  void FormCreate(const std::string& commandLine);
  void FormShow();
  void Timer1Timer();
  void Button4Click();
  void UpdateControls();
  void ShowListInViewer(const TListBox& listBox, const std::string& title);

  void ListBox1Click();
  void ListBox2Click();
  void ListBox3Click();
  void ListBox4Click();
  void ListBox5Click();
  void ListBox6Click();
  void ToClipBoardButton1Click();
  void ToClipBoardButton2Click();
  void ToClipBoardButton3Click();
  void ToClipBoardButton4Click();
  void ToClipBoardButton5Click();
  void ToClipBoardButton6Click();
  void ToClipBoardButton7Click();

  // A rebuild was noticed: the Reload button's work as if pressed, once no analysis, search or
  // reload runs; the selected routine and global are selected again where they still exist. It
  // never opens a box: a listing still missing or cut short leaves everything as it was and says
  // it waits for the build; a failure shows in the status line over the last good figures. A
  // changed project file runs the start-up step (device name, hide list) again first.
  void ReloadAfterRebuild();
  // True while a rebuild waits for running work to end.
  bool RebuildPending() const { return rebuildPending_; }
  const RebuildWatcher* Watcher() const { return watcher_; }
  const StatusLine& Status() const { return *status_; }
  // The overview, made when first needed, on a tab (or the one shown, for -1) and possibly an
  // entry of it.
  void OpenOverview(int tab, const std::string& name, const std::string& owner = {});
  // The overview, once opened.
  OverviewWindow* Overview() { return overview_.get(); }
  const OverviewData& OverviewFigures() const { return overviewData_; }
  // Selects a routine of the unit as a click would; false when the unit lacks it or work runs.
  bool SelectRoutine(const std::string& routine);

  // The menu a right-click on a list opens at pos (in the list's viewport); it never changes
  // the list's selection.
  std::unique_ptr<QMenu> ListContextMenu(TListBox& list, QPoint pos);

  // The title of the first copy button's list: the unit's file name without its folder and
  // with its extension removed twice.
  static std::string UnitTitleName(const std::string& unitFile);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // One list of the window with the label above it and the copy button below it.
  struct Pane {
    TListBox* list = nullptr;
    QLabel* label = nullptr;
    QPushButton* copyButton = nullptr;
  };
  struct PaneDesign;
  // Every pane's design, content and handlers, in the order the panes read on the screen.
  static const PaneDesign kPanes[7];
  static const PaneDesign& DesignOf(Pane TForm1::*pane);

  template <class Handler>
  void Guarded(Handler handler) {
    RunGuarded(dialogs_, handler);
  }
  void CreateControls();
  void ConnectHandlers();
  bool ReloadAllowed() const;
  // The entry a click on a selection list chose, taken up as the list's selection; or -1 when
  // the click is refused, the selection then going back to the entry whose results are shown.
  int TakeSelection(TListBox& list) const;
  // A routine analysis: busy, wait cursor, Reload disabled; then the normal cursor and
  // UpdateControls. After a failure the cursor and Reload come back and the failure goes on.
  void RunBusy(const std::function<void()>& work);
  void BeginBusy();
  // failed: only Reload is set again, not the copy buttons.
  void EndBusy(bool failed);
  void CopyPane(Pane TForm1::*pane);
  enum class ReloadKind { kStartup, kButton, kRebuild };
  // The start-up step or a reload on the job runner, with the watcher told that what it reads is
  // the new state; the outcome is drawn by FinishReload. startup: the device name and the hide
  // list are read first.
  void RunReload(ReloadKind kind, bool startup);
  void FinishReload(ReloadKind kind, const std::shared_ptr<const AnalysisModel>& read,
                    const ReloadOutcome& outcome, const OverviewData& figures);
  void FinishSearch(const std::shared_ptr<const std::optional<Failure>>& failure,
                    const std::shared_ptr<RoutineResults>& results);
  // What the status line says when a rebuild's reload did not complete: the last good figures,
  // marked stale, and why.
  void ShowStale(const QString& why);
  // The project file's size and time, to tell a changed one at a rebuild.
  QString ProjectFileStamp() const;
  void ReselectAfterReload(const std::string& routine, const std::string& global);
  // After an analysis, a search or a reload: a rebuild noticed meanwhile gets its reload now.
  void EndOfWork();
  // The status line and the overview from the figures of what the reload read (worked out by
  // the reload's job: the call graph reads the whole code part).
  void ShowFigures(bool reloadCompleted, const OverviewData& figures);
  // The project analysis of the build shown; it holds the build it reads.
  ProjectJob CurrentProjectJob() const;
  void CopySelectedEntries(const TListBox& list) const;

  Dialogs& dialogs_;
  // Replaced whole by each reload; a job holds on to the one it reads.
  std::shared_ptr<const AnalysisModel> model_ = std::make_shared<const AnalysisModel>();
  RoutineResults results_;
  WindowState state_;
  TContentForm* contentForm_ = nullptr;
  std::string hideFile_;
  std::string deviceFile_;
  std::shared_ptr<const DeviceTable> devices_;  // read from deviceFile_ at the first reload
  OverviewData overviewData_;
  std::unique_ptr<OverviewWindow> overview_;
  bool busy_ = false;
  bool centred_ = false;
  bool startedUp_ = false;
  bool reloading_ = false;
  bool rebuildPending_ = false;
  bool reloadCompleted_ = false;  // the last reload ran to its end
  QString projectStamp_;          // the project file as the start-up step last read it
  WindowOptions options_;
  JobRunner* jobs_ = nullptr;  // the reload and the global search

  QPushButton* reload_ = nullptr;      // Button4
  QTimer* startupTimer_ = nullptr;     // Timer1
  RebuildWatcher* watcher_ = nullptr;  // none with --no-watch
  StatusLine* status_ = nullptr;
  Pane unitRoutines_;
  Pane parameters_;
  Pane localVariables_;
  Pane eliminatedLocals_;
  Pane usedGlobals_;
  Pane calledRoutines_;
  Pane routinesUsingGlobal_;
};

}  // namespace vantrel::ui
