// The bound of the renderer's sequence buffer: a full buffer takes no more, and says so.
#include "console/seq.h"

#include <gtest/gtest.h>

namespace {

void fill(console::Seq& q, int n) {
  for (int i = 0; i < n; ++i) console::seq_add(q, static_cast<char>('a' + i % 26));
}

TEST(Seq, HoldsUpToItsBound) {
  console::Seq q{};
  fill(q, static_cast<int>(sizeof q.bytes));
  EXPECT_EQ(q.n, static_cast<int>(sizeof q.bytes));
  EXPECT_EQ(q.bytes[0], 'a');
  EXPECT_EQ(q.bytes[sizeof q.bytes - 1], static_cast<char>('a' + (sizeof q.bytes - 1) % 26));
}

TEST(SeqDeathTest, OneBytePastTheBoundIsAFault) {
  EXPECT_DEATH(
      {
        console::Seq q{};
        fill(q, static_cast<int>(sizeof q.bytes) + 1);
      },
      "escape sequence longer than its buffer");
}

}  // namespace
