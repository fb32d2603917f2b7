#pragma once
// Work off the window's thread. JobRunner runs one job at a time on a worker thread: what the job
// hands over (progress, its result) reaches the window's thread as queued calls, so the window
// stays responsive, never processes its events re-entrantly, and never reads a half-built
// result. A run is stopped and joined before anything it reads is replaced or freed. The reload,
// the global search and the project analysis all run through it.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "analysis/project_analysis.h"
#include "ui/overview_data.h"

namespace vantrel::ui {

class JobRunner final : public QObject {
  Q_OBJECT

 public:
  // Hands a step to the window's thread; a step of a run that is no longer current is dropped.
  using Post = std::function<void(std::function<void()> step)>;
  // Runs on the worker thread; the step it returns runs on the window's thread when it ends.
  using Job = std::function<std::function<void()>(const std::stop_token& stop, const Post& post)>;
  // What an exception leaving the job becomes, on the window's thread.
  using Fault = std::function<void(const std::string& message)>;

  explicit JobRunner(QObject* parent = nullptr);
  ~JobRunner() override;
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Runs the job on a new worker thread; a run still going is stopped and joined first.
  void Start(Job job, Fault fault = {});
  // Asks the run to stop and returns at once; its last step follows with what it got done.
  void Cancel();
  // Asks the run to stop and waits for its thread; nothing of the run arrives afterwards.
  void StopAndJoin();
  // A run was started and its last step has not run yet.
  bool Running() const { return running_; }
  bool CancelRequested() const { return running_ && worker_.get_stop_token().stop_requested(); }

 private:
  void Deliver(std::uint64_t run, std::function<void()> step);

  std::jthread worker_;
  std::uint64_t run_ = 0;  // the current run; a delivery of any other is dropped
  bool running_ = false;
};

// The project analysis through a JobRunner, with its progress and result as signals.
class ProjectRunner final : public QObject {
  Q_OBJECT

 public:
  // Called on the worker thread at each progress step, before the step is handed on; the tests
  // hold a run at a known point with it until they stop it.
  using ProgressHook =
      std::function<void(std::size_t done, std::size_t total, const std::stop_token& stop)>;

  explicit ProjectRunner(QObject* parent = nullptr);
  ProjectRunner(const ProjectRunner&) = delete;
  ProjectRunner& operator=(const ProjectRunner&) = delete;

  void Start(ProjectJob job);
  void Cancel() { jobs_.Cancel(); }
  // Quick: the analysis looks at the request between routines.
  void StopAndJoin() { jobs_.StopAndJoin(); }
  bool Running() const { return jobs_.Running(); }
  bool CancelRequested() const { return jobs_.CancelRequested(); }

  void SetProgressHook(ProgressHook hook) { hook_ = std::move(hook); }

 signals:
  void Progress(qint64 done, qint64 total);
  void Finished(std::shared_ptr<const ProjectOutcome> outcome);

 private:
  ProgressHook hook_;
  JobRunner jobs_;  // last: its run ends before the hook goes
};

}  // namespace vantrel::ui
