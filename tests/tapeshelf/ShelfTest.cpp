// Reading a shelf in parallel: output written in the shelf's order however the threads run,
// with jobs ahead of the first waiting while the text held for later is large.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "tapeshelf/engine/Shelf.h"

namespace {

using tapeshelf::OrderedOutput;

// Checks that OrderedOutput passes on the text of many jobs in job order, whichever thread adds it
// first. Workers call WaitToStart, Add and Finish for each job; text of a later job is held until
// all jobs before it have finished, and every job must be finished or the turn stops there.
TEST(OrderedOutput, WritesInJobOrderWhateverTheThreadsDo) {
  constexpr std::size_t kJobs = 60;
  for (const std::size_t holdLimit : {std::size_t{0}, std::size_t{16}, std::size_t{1} << 20}) {
    std::string written;
    std::size_t pieces = 0;
    OrderedOutput output(
        [&](int stream, const std::string& text) {
          // Neither variable has a lock, so the test relies on the sink being called by one thread
          // at a time.
          written += (stream == 1 ? "!" : "") + text;
          ++pieces;
        },
        holdLimit);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        std::mt19937 random{static_cast<unsigned>(t)};
        // The shared counter gives each job to exactly one thread, in rising order.
        for (std::size_t job; (job = next++) < kJobs;) {
          output.WaitToStart(job, 16);  // bytes: a few jobs' texts
          for (int piece = 0; piece < 3; ++piece) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
            std::string text = std::to_string(job) + "." + std::to_string(piece) + " ";
            // The middle piece of every seventh job goes to stream 1, which the sink marks with
            // "!".
            output.Add(job, text, job % 7 == 0 && piece == 1 ? 1 : 0);
            // Add leaves the caller's string empty, ready for the next piece.
            EXPECT_TRUE(text.empty());
          }
          output.Finish(job);
        }
      });
    for (auto& t : threads) t.join();
    std::string expected;
    for (std::size_t job = 0; job < kJobs; ++job)
      for (int piece = 0; piece < 3; ++piece)
        expected += (job % 7 == 0 && piece == 1 ? "!" : "") + std::to_string(job) + "." + std::to_string(piece) + " ";
    EXPECT_EQ(written, expected) << "hold limit " << holdLimit;
    EXPECT_EQ(pieces, kJobs * 3);
  }
}

TEST(OrderedOutput, AJobAheadStartsOnceTheHeldTextIsUnderTheBudget) {
  std::string written;
  OrderedOutput output([&](int, const std::string& text) { written += text; }, 1000);
  std::string held(100, 'b');
  // Job 0 is still open, so these 100 bytes are held, twice the budget of 50 that job 2 waits for.
  output.Add(1, held);
  output.Finish(1);
  output.WaitToStart(0, 50);  // the first job never waits
  std::atomic<bool> started{false};
  std::thread ahead([&] {
    output.WaitToStart(2, 50);
    started = true;
  });
  // A thread that is slow to start can't fail this check; it only makes the check weaker.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(started) << "job 2 started while 100 bytes were held";
  std::string first = "a";
  output.Add(0, first);
  // Finishing job 0 lets job 1's text out, which frees job 2; without this the join would hang.
  output.Finish(0);
  ahead.join();
  EXPECT_TRUE(started);
  EXPECT_EQ(written, "a" + std::string(100, 'b'));
}

TEST(OrderedOutput, JobsWithoutTextStillPassTheTurn) {
  std::string written;
  OrderedOutput output([&](int, const std::string& text) { written += text; }, 1000);
  std::string a = "a", c = "c";
  output.Add(2, c);
  output.Finish(1);  // no text at all
  // Job 0 has the turn, so its text is written at once, before Finish.
  output.Add(0, a);
  EXPECT_EQ(written, "a");
  // The turn passes over the finished, empty job 1 to job 2, whose held text is written although
  // job 2 is still open.
  output.Finish(0);
  EXPECT_EQ(written, "ac");
  output.Finish(2);
  EXPECT_EQ(written, "ac");
}

}  // namespace
