// The crew of threads: every piece of every round done exactly once, the
// round over before Run returns, whatever the number of threads.
#include "model/threads.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace zelto
