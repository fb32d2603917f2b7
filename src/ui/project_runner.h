#pragma once
// The project analysis off the window's thread: one worker at a time, its progress and its
// result handed to the window's thread as queued calls, so the window stays responsive and
// never reads a half-built result. A run is stopped and joined before anything it reads is
// replaced or freed (a reload, the window closing).

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "project/project_analysis.h"
#include "ui/overview_data.h"

namespace vantrel::ui {

class ProjectRunner final : public QObject {
  Q_OBJECT

 public:
  // Called on the worker thread at each progress step, before the step is handed on; the tests
  // hold a run at a known point with it until they stop it.
  using ProgressHook =
      std::function<void(std::size_t done, std::size_t total, const std::stop_token& stop)>;

  explicit ProjectRunner(QObject* parent = nullptr);
  ~ProjectRunner() override;
  ProjectRunner(const ProjectRunner&) = delete;
  ProjectRunner& operator=(const ProjectRunner&) = delete;

  // Runs the job on a new worker thread; a run still going is stopped and joined first.
  void Start(ProjectJob job);
  // Asks the run to stop and returns at once; Finished follows with what it got done.
  void Cancel();
  // Asks the run to stop and waits for its thread; nothing of the run arrives afterwards. Quick:
  // the analysis looks at the request between routines.
  void StopAndJoin();
  // A run was started and its result has not arrived yet.
  bool Running() const { return running_; }
  bool CancelRequested() const { return running_ && worker_.get_stop_token().stop_requested(); }

  void SetProgressHook(ProgressHook hook) { hook_ = std::move(hook); }

 signals:
  void Progress(qint64 done, qint64 total);
  void Finished(std::shared_ptr<const ProjectOutcome> outcome);

 private:
  void Deliver(std::uint64_t run, const std::function<void()>& step);

  std::jthread worker_;
  ProgressHook hook_;
  std::uint64_t run_ = 0;  // the current run; a delivery of any other is dropped
  bool running_ = false;
};

}  // namespace vantrel::ui
