#include "ui/project_runner.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace vantrel::ui {

JobRunner::JobRunner(QObject* parent) : QObject(parent) {}

// Joined here, while the object still takes deliveries; what the run posted is dropped with it.
JobRunner::~JobRunner() { StopAndJoin(); }

void JobRunner::Deliver(std::uint64_t run, std::function<void()> step) {
  // Queued to the window's thread; a run stopped meanwhile is no longer current there.
  QMetaObject::invokeMethod(
      this,
      [this, run, step = std::move(step)] {
        if (run == run_) step();
      },
      Qt::QueuedConnection);
}

void JobRunner::Start(Job job, Fault fault) {
  StopAndJoin();
  const std::uint64_t run = ++run_;
  running_ = true;
  worker_ = std::jthread([this, run, job = std::move(job),
                          fault = std::move(fault)](const std::stop_token& stop) {
    const Post post = [this, run](std::function<void()> step) { Deliver(run, std::move(step)); };
    std::function<void()> last;
    // Nothing may leave the thread as an exception: it would end the program.
    try {
      last = job(stop, post);
    } catch (const std::exception& failure) {
      const std::string message = failure.what();
      last = [fault, message] {
        if (fault) fault(message);
      };
    } catch (...) {
      last = [fault] {
        if (fault) fault("the work failed");
      };
    }
    Deliver(run, [this, last = std::move(last)] {
      running_ = false;
      // The thread has nothing left to do but return.
      if (worker_.joinable()) worker_.join();
      if (last) last();
    });
  });
}

void JobRunner::Cancel() {
  if (running_) worker_.request_stop();
}

void JobRunner::StopAndJoin() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  // Whatever the stopped run posted is no longer current.
  ++run_;
  running_ = false;
}

ProjectRunner::ProjectRunner(QObject* parent) : QObject(parent) {}

void ProjectRunner::Start(ProjectJob job) {
  jobs_.Start(
      [this, job = std::move(job), hook = hook_](
          const std::stop_token& stop, const JobRunner::Post& post) -> std::function<void()> {
        ProjectAnalysisOptions options;
        options.Stop = stop;
        options.Progress = [&](std::size_t done, std::size_t total) {
          if (hook) hook(done, total, stop);
          post([this, done, total] {
            emit Progress(static_cast<qint64>(done), static_cast<qint64>(total));
          });
        };
        auto outcome = std::make_shared<ProjectOutcome>();
        try {
          *outcome = job(options);
        } catch (const std::exception& failure) {
          outcome->Error = failure.what();
        } catch (...) {
          outcome->Error = "the project analysis failed";
        }
        return [this, outcome = std::shared_ptr<const ProjectOutcome>(std::move(outcome))] {
          emit Finished(outcome);
        };
      });
}

}  // namespace vantrel::ui
