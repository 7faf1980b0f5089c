#include "base/stop_token.h"

#include <gtest/gtest.h>

namespace ardel {
namespace {

// A token within another stops when either is requested, and so does one within it; the outer
// one heeds its own request and those outside it, not the inner one's.
TEST(StopToken, ANestedStopAddsToTheOuterOnes) {
  const struct {
    bool run, outer, inner, ends;
  } cases[] = {{false, false, false, false}, {false, true, false, true}, {false, false, true, true},
               {false, true, true, true},    {true, false, false, true}};
  for (const auto& c : cases) {
    StopToken run;
    StopToken outer(&run);
    StopToken inner(&outer);
    const StopToken below(&inner);
    if (c.run) run.request();
    if (c.outer) outer.request();
    if (c.inner) inner.request();
    for (const StopToken* token : {static_cast<const StopToken*>(&inner), &below}) {
      EXPECT_EQ(token->stop_requested(), c.ends) << c.run << c.outer << c.inner;
      if (c.ends)
        EXPECT_THROW(token->check(), Cancelled);
      else
        EXPECT_NO_THROW(token->check());
    }
    EXPECT_EQ(outer.stop_requested(), c.run || c.outer);
  }
}

}  // namespace
}  // namespace ardel
