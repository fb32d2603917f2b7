#pragma once
// Running many independent pieces of work side by side on the machine's cores: the routines of a
// unit, the units of a project. Each piece is an item, known by its index; the threads take the
// items (a batch at a time) from a shared counter until none is left.

#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>

#include "support/progress.h"

namespace vantrel {

// One item run on one worker. Worker 0 is the calling thread, the pool's own threads are 1 to
// WorkerPoolOptions::threads: a caller that needs scratch storage per worker keeps threads + 1 of
// them and indexes them by worker, so that no two threads ever share one.
using PoolItem = std::function<void(std::size_t item, unsigned worker)>;

// Starts one of the pool's threads; throws std::system_error when the system will not start it.
// Replaceable only so that a refusal can be shown without exhausting the system.
using ThreadStart = std::function<std::jthread(std::function<void()> body)>;

struct WorkerPoolOptions {
  // The threads the pool starts besides the caller, at most; never more than there are batches.
  unsigned threads = 0;
  // Items a thread takes at a time: few enough to share the work out evenly, enough that taking
  // them costs nothing beside running them.
  std::size_t batch = 1;
  // The calling thread takes items too, once `meanwhile` has returned. Without it the caller only
  // waits (and reports progress), unless none of the pool's threads started: then it runs every
  // item itself, since the work must be done all the same.
  bool callerTakesItems = false;
  // A stop ends the run early: no thread takes another batch once it is requested; the items
  // already taken are finished. The items not taken are never run.
  std::stop_token stop;
  // Run on the calling thread while the pool's threads work, before it takes items or waits.
  std::function<void()> meanwhile;
  // Told on the calling thread, after `meanwhile`, each time more items are done: (done, count),
  // ending with (count, count) when every item has run. Never told (0, count): the caller knows
  // that before it starts the pool.
  Progress progress;
  // How a thread is started; empty: a std::jthread.
  ThreadStart start;
};

// Runs item(i, worker) once for each i below count, on up to options.threads threads of the pool
// (and the caller, as the options say). A system that starts fewer threads than asked leaves the
// work to those that did start. Returns once every thread has ended. The first failure of an
// item (an exception, on whichever thread) ends the run early, as a stop does, and is thrown
// again here once all threads have been joined; so is a failure of `meanwhile` or `progress`.
void RunWorkerPool(std::size_t count, const PoolItem& item, const WorkerPoolOptions& options);

}  // namespace vantrel
