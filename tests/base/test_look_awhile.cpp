// The spin lock keeps one holder at a time, with more threads than cores too; a look awhile
// sees what is ready and gives up, without hanging, on what never is.
#include "base/look_awhile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace ardel {
namespace {

TEST(SpinMutex, OneHolderAtATimeWithMoreThreadsThanCores) {
  SpinMutex mutex;
  int64_t unguarded = 0;  // read and written only under the lock
  std::atomic<int32_t> inside{0};
  bool overlapped = false;
  const int32_t threads = 2 * static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())) + 1;
  constexpr int32_t kRounds = 2000;
  std::vector<std::thread> running;
  for (int32_t t = 0; t < threads; ++t) {
    running.emplace_back([&] {
      for (int32_t r = 0; r < kRounds; ++r) {
        std::lock_guard<SpinMutex> lock(mutex);
        if (inside.fetch_add(1) != 0) overlapped = true;
        unguarded += 1;
        inside.fetch_sub(1);
      }
    });
  }
  for (std::thread& t : running) t.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(unguarded, int64_t{threads} * kRounds);
}

TEST(ComesSoon, SeesWhatIsReadyAndGivesUpOnWhatNeverIs) {
  std::atomic<bool> flag{false};
  EXPECT_FALSE(comes_soon([&] { return flag.load(); }));
  std::thread setter([&] { flag.store(true); });
  setter.join();
  EXPECT_TRUE(comes_soon([&] { return flag.load(); }));
}

}  // namespace
}  // namespace ardel
