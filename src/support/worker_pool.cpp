#include "support/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace vantrel {

void RunWorkerPool(std::size_t count, const PoolItem& item, const WorkerPoolOptions& options) {
  const std::size_t batch = std::max<std::size_t>(options.batch, 1);
  const std::size_t batches = count / batch + (count % batch != 0 ? 1 : 0);

  std::atomic<std::size_t> nextBatch{0};
  // Set by the first failure: the others take no more work, which would only be thrown away.
  std::atomic<bool> halted{false};
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by mutex.
  std::size_t done = 0;
  unsigned running = 0;  // the pool's threads that have not ended yet
  std::exception_ptr fault;
  // The caller's alone.
  std::size_t reported = 0;

  const auto halt = [&](std::exception_ptr failure) {
    halted = true;
    {
      const std::lock_guard lock(mutex);
      if (!fault) fault = std::move(failure);
    }
    changed.notify_all();
  };
  // The progress the caller has not told yet; only ever called on the caller's thread.
  const auto report = [&](std::unique_lock<std::mutex>& lock) {
    if (!options.progress || done <= reported || halted) return;
    reported = done;
    lock.unlock();
    options.progress(reported, count);
    lock.lock();
  };
  const auto takeBatches = [&](unsigned worker) {
    try {
      while (!halted && !options.stop.stop_requested()) {
        const std::size_t b = nextBatch.fetch_add(1);
        if (b >= batches) return;
        const std::size_t first = b * batch;
        const std::size_t end = std::min(count, first + batch);
        for (std::size_t i = first; i < end; ++i) item(i, worker);
        std::unique_lock lock(mutex);
        done += end - first;
        if (worker == 0) {
          report(lock);
        } else {
          lock.unlock();
          changed.notify_all();
        }
      }
    } catch (...) {
      halt(std::current_exception());
    }
  };

  {
    // Declared after what the threads use, so that it is joined before any of that goes.
    std::vector<std::jthread> pool;
    try {
      const auto wanted = static_cast<unsigned>(std::min<std::size_t>(options.threads, batches));
      pool.reserve(wanted);
      for (unsigned worker = 1; worker <= wanted; ++worker) {
        std::function<void()> body = [&, worker] {
          takeBatches(worker);
          {
            const std::lock_guard lock(mutex);
            --running;
          }
          changed.notify_all();
        };
        {
          const std::lock_guard lock(mutex);
          ++running;
        }
        try {
          pool.push_back(options.start ? options.start(std::move(body))
                                       : std::jthread(std::move(body)));
        } catch (const std::system_error&) {
          // A system that starts no more threads leaves the work to those that run.
          const std::lock_guard lock(mutex);
          --running;
          break;
        }
      }
      if (options.meanwhile) options.meanwhile();
      if (options.callerTakesItems || pool.empty()) takeBatches(0);
      std::unique_lock lock(mutex);
      for (;;) {
        changed.wait(lock, [&] {
          return running == 0 || (options.progress && !halted && done > reported);
        });
        if (running == 0 && (done == reported || !options.progress || halted)) break;
        report(lock);
      }
    } catch (...) {
      halt(std::current_exception());
    }
  }
  if (fault) std::rethrow_exception(fault);
}

}  // namespace vantrel
