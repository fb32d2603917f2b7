#include "ui/project_runner.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace vantrel::ui {

ProjectRunner::ProjectRunner(QObject* parent) : QObject(parent) {}

// Joined here, while the object still takes deliveries; what the run posted is dropped with it.
ProjectRunner::~ProjectRunner() { StopAndJoin(); }

void ProjectRunner::Deliver(std::uint64_t run, const std::function<void()>& step) {
  // Queued to the window's thread; a run stopped meanwhile is no longer current there.
  QMetaObject::invokeMethod(
      this,
      [this, run, step] {
        if (run == run_) step();
      },
      Qt::QueuedConnection);
}

void ProjectRunner::Start(ProjectJob job) {
  StopAndJoin();
  const std::uint64_t run = ++run_;
  running_ = true;
  worker_ =
      std::jthread([this, run, job = std::move(job), hook = hook_](const std::stop_token& stop) {
        ProjectAnalysisOptions options;
        options.Stop = stop;
        options.Progress = [&](std::size_t done, std::size_t total) {
          if (hook) hook(done, total, stop);
          Deliver(run, [this, done, total] {
            emit Progress(static_cast<qint64>(done), static_cast<qint64>(total));
          });
        };
        auto outcome = std::make_shared<ProjectOutcome>();
        // Nothing may leave the thread as an exception: it would end the program.
        try {
          *outcome = job(options);
        } catch (const std::exception& failure) {
          outcome->Error = failure.what();
        } catch (...) {
          outcome->Error = "the project analysis failed";
        }
        Deliver(run, [this, outcome = std::shared_ptr<const ProjectOutcome>(std::move(outcome))] {
          running_ = false;
          // The thread has nothing left to do but return.
          if (worker_.joinable()) worker_.join();
          emit Finished(outcome);
        });
      });
}

void ProjectRunner::Cancel() {
  if (running_) worker_.request_stop();
}

void ProjectRunner::StopAndJoin() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  // Whatever the stopped run posted is no longer current.
  ++run_;
  running_ = false;
}

}  // namespace vantrel::ui
