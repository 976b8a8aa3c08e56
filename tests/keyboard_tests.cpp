// The keyboard queue that both devices fill: the 15 keys it keeps, the keys beyond them, and
// the two bytes of an extended key.
#include <gtest/gtest.h>

#include <vector>

#include "machine/seam/keyboard.h"

namespace kotir {
namespace {

// Every byte the queue gives, in order, until it has none.
std::vector<int> Drain(KeyQueue& queue) {
  std::vector<int> bytes;
  while (queue.HasByte()) bytes.push_back(queue.ReadByte());
  return bytes;
}

TEST(KeyQueue, KeepsFifteenKeysInOrderAndDropsTheSixteenth) {
  KeyQueue queue;
  for (int i = 0; i < 16; ++i) queue.Push({static_cast<uint8_t>('a' + i), 0});
  EXPECT_EQ(queue.waiting_keys(), 15u);
  std::vector<int> expected(15);
  for (int i = 0; i < 15; ++i) expected[i] = 'a' + i;
  EXPECT_EQ(Drain(queue), expected) << "the 16th key, p, is lost, not kept for later";
  EXPECT_EQ(queue.bytes_read(), 15);
}

TEST(KeyQueue, AKeyReadMakesRoomForOneMore) {
  KeyQueue queue;
  for (int i = 0; i < 15; ++i) queue.Push({'1', 0});
  EXPECT_EQ(queue.ReadByte(), '1');
  queue.Push({'x', 0});
  queue.Push({'y', 0});  // full again: dropped
  const std::vector<int> bytes = Drain(queue);
  ASSERT_EQ(bytes.size(), 15u);
  EXPECT_EQ(bytes.back(), 'x');
}

TEST(KeyQueue, AnExtendedKeyIsOneKeyThatReadsAsZeroThenItsScanCode) {
  KeyQueue queue;
  queue.Push({'a', 30});  // an ordinary key gives its character, never its scan code
  queue.Push({0, scan::F2});
  queue.Push({0, scan::Left});
  queue.Push({'b', 48});
  EXPECT_EQ(queue.waiting_keys(), 4u);
  EXPECT_EQ(queue.ReadByte(), 'a');
  EXPECT_EQ(queue.ReadByte(), 0);
  // The scan code waits as a byte of its own, though its key has left the buffer.
  EXPECT_TRUE(queue.HasByte());
  EXPECT_EQ(queue.waiting_keys(), 2u);
  EXPECT_EQ(Drain(queue), (std::vector<int>{scan::F2, 0, scan::Left, 'b'}));
  EXPECT_EQ(queue.bytes_read(), 6);
}

TEST(KeyQueue, FifteenExtendedKeysFillTheBufferAndGiveThirtyBytes) {
  KeyQueue queue;
  for (int i = 0; i < 16; ++i) queue.Push({0, static_cast<uint8_t>(scan::F1 + i % 10)});
  std::vector<int> expected;
  expected.reserve(30);
  for (int i = 0; i < 15; ++i) expected.insert(expected.end(), {0, scan::F1 + i % 10});
  EXPECT_EQ(Drain(queue), expected);
}

TEST(KeyQueue, LineInputDropsOnlyTheWaitingScanCode) {
  KeyQueue queue;
  queue.Push({0, scan::F10});
  queue.Push({'z', 0});
  EXPECT_EQ(queue.ReadByte(), 0);
  queue.DiscardPendingScan();
  EXPECT_EQ(Drain(queue), (std::vector<int>{'z'}));
  // With no scan code waiting there is nothing to drop.
  queue.Push({'q', 0});
  queue.DiscardPendingScan();
  EXPECT_EQ(Drain(queue), (std::vector<int>{'q'}));
}

}  // namespace
}  // namespace kotir
