/*
 * Runs RunWorkerPool under many settings and checks that each item runs once, that failures reach
 * the caller, that a stop ends the run and that threads which cannot start do not lose work.
 * Several tests pass the callback of a Tally as the work; it counts from whichever thread runs it,
 * and ExpectEachRanOnce reads the counts once the pool has returned. The pool's start hook is
 * replaced where a test has to count threads or refuse them.
 */
#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

// What a run did: how often each item ran, and whether two threads ever worked as one worker.
struct Tally {
  // One slot more than there are threads, because worker 0 is the caller: with 4 threads the valid
  // numbers are 0 to 4.
  explicit Tally(std::size_t count, unsigned threads)
      : runs(count),
        busy(std::make_unique<std::atomic<bool>[]>(threads + 1)),
        workers(threads + 1) {}

  // The callback holds a pointer to this Tally, which therefore has to outlive the run.
  PoolItem Item() {
    return [this](std::size_t item, unsigned worker) {
      // A number out of range would index past the end of `busy`, so it is counted and the item is
      // left without a run.
      if (worker >= workers) {
        ++strayWorkers;
        return;
      }
      // exchange returns the old value: true means another thread is inside an item under the same
      // worker number at this moment.
      if (busy[worker].exchange(true)) ++sharedWorkers;
      ++runs[item];
      busy[worker] = false;
    };
  }

  std::vector<std::atomic<int>> runs;
  std::unique_ptr<std::atomic<bool>[]> busy;
  unsigned workers;
  std::atomic<int> strayWorkers{0};
  std::atomic<int> sharedWorkers{0};
};

// The ASSERT leaves only this function, so a test that calls it goes on with its next case.
void ExpectEachRanOnce(const Tally& tally, const std::string& label) {
  for (std::size_t i = 0; i < tally.runs.size(); ++i) {
    ASSERT_EQ(tally.runs[i], 1) << label << ", item " << i;
  }
  EXPECT_EQ(tally.strayWorkers, 0) << label;
  EXPECT_EQ(tally.sharedWorkers, 0) << label;
}

TEST(WorkerPool, RunsEveryItemOnceWhateverTheCountThreadsAndBatch) {
  const std::thread::id caller = std::this_thread::get_id();
  // 15, 16 and 17 lie around the batch size of 16: one short of a batch, exactly one, and one item
  // over. With 0 threads the items still have to run, even when the caller is not asked to take
  // them.
  for (const std::size_t count : {0u, 1u, 2u, 15u, 16u, 17u, 100u, 1000u}) {
    for (const unsigned threads : {0u, 1u, 2u, 3u, 8u}) {
      for (const std::size_t batch : {0u, 1u, 16u}) {
        for (const bool callerTakesItems : {false, true}) {
          const std::string label = "count " + std::to_string(count) + ", threads " +
                                    std::to_string(threads) + ", batch " + std::to_string(batch) +
                                    (callerTakesItems ? ", caller works" : "");
          Tally tally(count, threads);
          // Needs no lock as long as progress comes on the calling thread, which `toldElsewhere`
          // checks.
          std::vector<std::size_t> told;
          bool toldElsewhere = false;
          bool meanwhileRan = false;
          WorkerPoolOptions options;
          options.threads = threads;
          options.batch = batch;
          options.callerTakesItems = callerTakesItems;
          options.meanwhile = [&] { meanwhileRan = true; };
          options.progress = [&](std::size_t done, std::size_t total) {
            if (std::this_thread::get_id() != caller) toldElsewhere = true;
            EXPECT_EQ(total, count) << label;
            told.push_back(done);
          };
          RunWorkerPool(count, tally.Item(), options);
          ExpectEachRanOnce(tally, label);
          EXPECT_TRUE(meanwhileRan) << label;
          // The progress grows on the calling thread and ends at the count; none for no items.
          EXPECT_FALSE(toldElsewhere) << label;
          if (count == 0) {
            EXPECT_TRUE(told.empty()) << label;
          } else {
            ASSERT_FALSE(told.empty()) << label;
            EXPECT_EQ(told.back(), count) << label;
            for (std::size_t k = 1; k < told.size(); ++k) EXPECT_LT(told[k - 1], told[k]) << label;
          }
        }
      }
    }
  }
}

TEST(WorkerPool, ZeroItemsRunNothingAndStartNoThread) {
  int started = 0;
  int items = 0;
  bool meanwhileRan = false;
  WorkerPoolOptions options;
  options.threads = 4;
  options.meanwhile = [&] { meanwhileRan = true; };
  options.progress = [&](std::size_t, std::size_t) { ADD_FAILURE() << "progress without items"; };
  // Stands in for the pool's own way of starting a thread, so the count shows that none of the 4
  // threads asked for was started.
  options.start = [&](std::function<void()> body) {
    ++started;
    return std::jthread(std::move(body));
  };
  RunWorkerPool(0, [&](std::size_t, unsigned) { ++items; }, options);
  EXPECT_EQ(items, 0);
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(meanwhileRan);
}

// The caller waits for an item in `meanwhile`: it can only be done if the threads work while
// the caller does something else. The wait is bounded only so that a broken pool fails instead
// of hanging the suite.
TEST(WorkerPool, TheThreadsWorkWhileTheCallerDoesSomethingElse) {
  std::promise<void> firstDone;
  std::atomic<bool> told{false};
  WorkerPoolOptions options;
  options.threads = 2;
  options.meanwhile = [&] {
    // The future may be taken after the promise was set, so it does not matter whether an item
    // finishes before the caller gets here.
    EXPECT_EQ(firstDone.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
  };
  Tally tally(50, options.threads);
  const PoolItem count = tally.Item();
  RunWorkerPool(
      50,
      [&](std::size_t item, unsigned worker) {
        EXPECT_NE(worker, 0u) << "the caller took an item it was not to take";
        count(item, worker);
        // Only the first item to get here sets the promise; a second set_value would throw.
        if (!told.exchange(true)) firstDone.set_value();
      },
      options);
  ExpectEachRanOnce(tally, "meanwhile");
}

TEST(WorkerPool, AFailingItemReachesTheCallerWhicheverThreadRanIt) {
  const struct {
    const char* label;
    unsigned threads;
    bool callerTakesItems;
  } cases[] = {
      {"the pool's threads only", 4, false},
      {"the caller only", 0, true},
      {"the caller among the threads", 3, true},
  };
  for (const auto& c : cases) {
    WorkerPoolOptions options;
    options.threads = c.threads;
    options.callerTakesItems = c.callerTakesItems;
    options.batch = 3;
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too: the
    // caller must get the item's own exception.
    try {
      RunWorkerPool(
          200,
          [](std::size_t item, unsigned) {
            if (item == 37) throw std::runtime_error("item 37 failed");
          },
          options);
      ADD_FAILURE() << c.label << ": the failure was lost";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 37 failed") << c.label;
    }
  }
}

TEST(WorkerPool, AFailureOfTheCallersOwnWorkEndsTheRunAndReachesTheCaller) {
  WorkerPoolOptions options;
  options.threads = 2;
  options.meanwhile = [] { throw std::runtime_error("meanwhile failed"); };
  EXPECT_THROW(RunWorkerPool(100, [](std::size_t, unsigned) {}, options), std::runtime_error);

  // Cleared so that the second exception can only come from `progress`.
  options.meanwhile = {};
  options.progress = [](std::size_t, std::size_t) { throw std::runtime_error("progress failed"); };
  EXPECT_THROW(RunWorkerPool(100, [](std::size_t, unsigned) {}, options), std::runtime_error);
}

TEST(WorkerPool, AStopEndsTheRunBeforeTheRestIsTaken) {
  // One thread takes the items one by one: the stop at item 5 is the last it runs.
  std::stop_source stop;
  WorkerPoolOptions options;
  options.threads = 1;
  options.stop = stop.get_token();
  // A plain vector is enough: one pool thread writes it, and it is read after the run has
  // returned.
  std::vector<std::size_t> ran;
  RunWorkerPool(
      100,
      [&](std::size_t item, unsigned) {
        ran.push_back(item);
        if (item == 5) stop.request_stop();
      },
      options);
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));

  // Stopped before it starts: nothing runs, on any thread.
  for (const bool callerTakesItems : {false, true}) {
    // The options still hold the token stopped at item 5. A stop cannot be withdrawn, so these
    // runs begin with it already requested.
    options.callerTakesItems = callerTakesItems;
    options.threads = 4;
    std::atomic<int> runs{0};
    RunWorkerPool(100, [&](std::size_t, unsigned) { ++runs; }, options);
    EXPECT_EQ(runs, 0);
  }
}

TEST(WorkerPool, ThreadsTheSystemWillNotStartLeaveTheWorkToTheOthers) {
  const struct {
    const char* label;
    int threadsThatStart;
    bool callerTakesItems;
  } cases[] = {
      {"none starts: the caller does it all", 0, false},
      {"one of four starts", 1, false},
      {"none starts, the caller works anyway", 0, true},
      {"two of four start beside the caller", 2, true},
  };
  for (const auto& c : cases) {
    WorkerPoolOptions options;
    options.threads = 4;
    options.callerTakesItems = c.callerTakesItems;
    int started = 0;
    options.start = [&](std::function<void()> body) {
      // Throws what std::jthread throws when the system has no thread to give. `started` no longer
      // grows after that, so later attempts fail too; with 1 allowed, the first call succeeds and
      // the second throws.
      if (started == c.threadsThatStart) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      ++started;
      return std::jthread(std::move(body));
    };
    // Sized for the 4 threads asked for, not for those that start, so worker numbers up to 4 stay
    // valid.
    Tally tally(300, options.threads);
    RunWorkerPool(300, tally.Item(), options);
    ExpectEachRanOnce(tally, c.label);
  }
}

}  // namespace
}  // namespace vantrel
