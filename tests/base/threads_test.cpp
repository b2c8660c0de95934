// The crew of threads: every piece of every round done exactly once, the
// round over before Run returns, whatever the number of threads; in a round
// of one piece a thread, each piece on a thread of its own and the last on
// the calling thread.
#include "base/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace zelto {
namespace {

TEST(Crew, EveryPieceOfEveryRoundRunsOnceBeforeTheRoundEnds) {
  struct Case {
    size_t threads, pieces;
  } cases[] = {{1, 5}, {2, 1}, {3, 0}, {4, 4}, {4, 37}, {8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.pieces) + " pieces");
    Crew crew(c.threads);
    EXPECT_GE(crew.Size(), 1u);
    EXPECT_LE(crew.Size(), c.threads);
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<int>> runs(c.pieces);
      std::atomic<int> firsts{0};
      const std::thread::id caller = std::this_thread::get_id();
      std::thread::id firstOn;
      crew.RunBeside(
          [&] {
            firstOn = std::this_thread::get_id();
            ++firsts;
          },
          c.pieces, [&](size_t p) { ++runs[p]; });
      ASSERT_EQ(firsts, 1);
      EXPECT_EQ(firstOn, caller);
      for (size_t p = 0; p < c.pieces; ++p) ASSERT_EQ(runs[p], 1) << "piece " << p;
      // A plain round after it sees every write of the pieces.
      std::vector<int> square(c.pieces, 0);
      crew.Run(c.pieces, [&](size_t p) { square[p] = int(p * p); });
      for (size_t p = 0; p < c.pieces; ++p) ASSERT_EQ(square[p], int(p * p));
    }
  }
}

// Pieces that wait for one another (the PDB reader's scanners wait for the
// applying piece) need each piece on its own thread and the last on the
// caller: every piece waits here until all have started.
TEST(Crew, RunEachGivesEveryPieceAThreadOfItsOwnAndTheLastToTheCaller) {
  for (const size_t threads : {1, 2, 4, 6}) {
    for (const size_t pieces : {1, 2, 4, 6}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(pieces) + " pieces");
      Crew crew(threads);
      const size_t together = std::min(crew.Size(), pieces);
      std::vector<std::thread::id> ranOn(pieces);
      std::atomic<size_t> started{0};
      crew.RunEach(pieces, [&](size_t p) {
        ranOn[p] = std::this_thread::get_id();
        // The pieces on the crew and the first on the caller meet; the
        // caller's later pieces run once those are done.
        if (p < together) {
          ++started;
          while (started.load() < together) std::this_thread::yield();
        }
      });
      EXPECT_EQ(ranOn[pieces - 1], std::this_thread::get_id());
      for (size_t p = 0; p < pieces; ++p)
        for (size_t q = p + 1; q < together; ++q) EXPECT_NE(ranOn[p], ranOn[q]);
      for (size_t p = together; p < pieces; ++p) EXPECT_EQ(ranOn[p], std::this_thread::get_id());
    }
  }
}

TEST(RunPieces, RunsEveryPieceOnceEachOnAThreadOfItsOwn) {
  for (const size_t count : {0, 1, 3, 9}) {
    SCOPED_TRACE(std::to_string(count) + " pieces");
    std::vector<std::thread::id> ranOn(count);
    std::vector<int> runs(count, 0);
    std::atomic<size_t> started{0};
    RunPieces(count, [&](size_t p) {
      ranOn[p] = std::this_thread::get_id();
      ++runs[p];
      ++started;
      while (started.load() < count) std::this_thread::yield();
    });
    for (size_t p = 0; p < count; ++p) EXPECT_EQ(runs[p], 1) << "piece " << p;
    if (count == 0) continue;
    EXPECT_EQ(ranOn[count - 1], std::this_thread::get_id());
    for (size_t p = 0; p < count; ++p)
      for (size_t q = p + 1; q < count; ++q) EXPECT_NE(ranOn[p], ranOn[q]);
  }
}

// A piece that runs out of memory ends only itself: the others of its round
// still run, every thread is back, and the caller gets the bad_alloc after
// the round (it was thrown past joinable threads, and the program
// aborted). The crew serves later rounds as before.
TEST(Crew, APieceThatThrowsEndsItselfAndTheCallerGetsItAfterTheRound) {
  enum class Round { Each, Shared, Beside };
  for (const Round round : {Round::Each, Round::Shared, Round::Beside}) {
    for (const size_t threads : {1, 3, 6}) {
      for (const size_t thrower : {0, 2, 5}) {  // 5: the last piece, on the caller
        SCOPED_TRACE(std::to_string(int(round)) + " round, " + std::to_string(threads) +
                     " threads, piece " + std::to_string(thrower) + " throws");
        Crew crew(threads);
        std::vector<std::atomic<int>> runs(6);
        const auto work = [&](size_t p) {
          ++runs[p];
          if (p == thrower) throw std::bad_alloc();
        };
        const auto run = [&] {
          if (round == Round::Each) return crew.RunEach(6, work);
          if (round == Round::Shared) return crew.Run(6, work);
          crew.RunBeside([] {}, 6, work);
        };
        EXPECT_THROW(run(), std::bad_alloc);
        for (size_t p = 0; p < 6; ++p) EXPECT_EQ(runs[p], 1) << "piece " << p;
        std::atomic<int> later{0};
        crew.Run(4, [&](size_t) { ++later; });
        EXPECT_EQ(later, 4);
      }
    }
  }
  // RunPieces, whose crew lives for one round, the same.
  std::atomic<int> ran{0};
  EXPECT_THROW(RunPieces(4,
                         [&](size_t p) {
                           ++ran;
                           if (p == 1) throw std::bad_alloc();
                         }),
               std::bad_alloc);
  EXPECT_EQ(ran, 4);
}

}  // namespace
}  // namespace zelto
