/*
 * Checks the small helpers under the rollback library: checksum, bit packing, environment
 * switches, log and poll list. Expected checksums are fixed numbers, because peers compare these
 * values with each other. The log takes its settings from environment variables when
 * RollbackLogReload is called, so those tests change the variables, reload, and later undo both.
 * The tests share no fixture and each cleans up after itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/rollback/lib/bit_coding.h"
#include "runtime/rollback/lib/checksum.h"
#include "runtime/rollback/lib/poll_sinks.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {
namespace {

// Bytes are paired into words with the low byte first, and an odd last byte counts as a word of
// its own. For "abc" the words are 0x6261 and 0x63. Both sums start at 0xFFFF, so the low one
// reaches 0x162C3 and folds to 0x62C4, while the high one reaches 0x3C522 and folds to 0xC525.
TEST(RollbackChecksum, MatchesKnownValues) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t expected;
  } cases[] = {
      {{}, 0xFFFFFFFFu},
      {{'a', 'b', 'c'}, 0xC52562C4u},
      {{0x01}, 0x00000001u},
      {{0xFF, 0xFF}, 0xFFFEFFFEu},  // the word counts as -1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fletcher32(c.bytes.data(), c.bytes.size()), c.expected) << c.bytes.size() << " bytes";
  }
}

// Runs of the largest and smallest words carry the second sum past 32 bits
// within one fold; peers compare the wrapped values, so they stay as they were.
TEST(RollbackChecksum, ExtremeWordRunsWrapAsPeersExpect) {
  // Repeats one word: FF 7F is 32767 and 00 80 is -32768. With odd set, one more byte follows, so
  // 361 words plus a byte cover a full block, a short one and a lone tail.
  auto run = [](uint8_t low, uint8_t high, size_t words, bool odd) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < words; i++) bytes.insert(bytes.end(), {low, high});
    if (odd) bytes.push_back(0xFF);
    return bytes;
  };
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t expected;
  } cases[] = {
      {run(0xFF, 0x7F, 720, false), 0x0508FE97u},
      {run(0x00, 0x80, 720, false), 0x050AFE97u},
      {run(0xFF, 0x7F, 361, true), 0x80AA804Au},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fletcher32(c.bytes.data(), c.bytes.size()), c.expected) << c.bytes.size() << " bytes";
  }
}

TEST(RollbackChecksum, LongBuffersFoldWithoutOverflowAndSeeEveryByte) {
  // Beyond one 360-word block, with words that are negative as signed values.
  std::vector<uint8_t> bytes(5000, 0xF0);
  uint32_t base = Fletcher32(bytes.data(), bytes.size());
  // A block of 360 words is 720 bytes, so these are the first byte, the last byte of the first
  // block, the first byte of the second, and the last of all.
  for (size_t at : {size_t{0}, size_t{719}, size_t{720}, size_t{4999}}) {
    std::vector<uint8_t> changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_NE(Fletcher32(changed.data(), changed.size()), base) << "byte " << at;
  }
  // Swapping two words changes the position-weighted sum.
  std::vector<uint8_t> swapped = bytes;
  // The changed word is word 0 here and word 1 in the other buffer. The plain sums are equal, so
  // only the weighted sum can tell them apart.
  swapped[0] = 0x01;
  std::vector<uint8_t> other = bytes;
  other[2] = 0x01;
  EXPECT_NE(Fletcher32(swapped.data(), swapped.size()), Fletcher32(other.data(), other.size()));
}

TEST(RollbackBits, WriteThenReadLeastSignificantFirst) {
  uint8_t byte = 0;
  BitWriter writer{&byte, 8, 0};
  // 5 fills bits 0 to 2 as 101 and the 1 goes into bit 3, giving 1101, or 0x0D.
  writer.Write(5, 3);
  writer.Write(1, 1);
  EXPECT_EQ(byte, 0x0D);
  BitReader reader{&byte, 8, 0};
  EXPECT_EQ(reader.Read(3), 5);
  EXPECT_EQ(reader.Read(1), 1);
  // Writing clears bits too.
  BitWriter over{&byte, 8, 0};
  over.Write(0, 4);
  EXPECT_EQ(byte, 0x00);
}

TEST(RollbackBits, PositionsBeyondTheFirst256BytesDoNotWrap) {
  std::vector<uint8_t> data(300, 0);
  BitWriter writer{data.data(), 300 * 8, 280 * 8 + 3};
  writer.Write(0x5A, 8);
  // Byte 280 cut to eight bits would be 24, so a write that wrapped would land here.
  EXPECT_EQ(data[24], 0);
  // Starting at bit 3, the value spans two bytes: the low five bits go into byte 280 as 0xD0, and
  // the top three go into byte 281 as 2.
  EXPECT_EQ(data[280], static_cast<uint8_t>(0x5A << 3));
  EXPECT_EQ(data[281], 0x5A >> 5);
  BitReader reader{data.data(), 300 * 8, 280 * 8 + 3};
  EXPECT_EQ(reader.Read(8), 0x5A);
  EXPECT_EQ(reader._offset, 280 * 8 + 11);
}

TEST(RollbackEnv, ReadsIntegersAndBooleans) {
  unsetenv("orv_rollback_test_var");
  EXPECT_EQ(GetEnvInt("orv_rollback_test_var"), 0);
  EXPECT_FALSE(GetEnvBool("orv_rollback_test_var"));
  struct Case {
    const char* value;
    int32_t asInt;
    bool asBool;
  } cases[] = {{"15", 15, false}, {"abc", 0, false}, {"TRUE", 0, true}, {"tRuE", 0, true}, {"true ", 0, false},
               {"1", 1, false}};
  for (const Case& c : cases) {
    setenv("orv_rollback_test_var", c.value, 1);
    EXPECT_EQ(GetEnvInt("orv_rollback_test_var"), c.asInt) << c.value;
    EXPECT_EQ(GetEnvBool("orv_rollback_test_var"), c.asBool) << c.value;
  }
  unsetenv("orv_rollback_test_var");
}

TEST(RollbackLog, WritesToTheProcessFileWhenAskedWithTimePrefix) {
  auto dir = std::filesystem::temp_directory_path() / ("orv_rollback_log_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto previous = std::filesystem::current_path();
  // The log file is created in the current directory, so the test moves into a folder of its own
  // and goes back before any check can end it early.
  std::filesystem::current_path(dir);
  setenv("ggpo_log", "True", 1);
  setenv("ggpo_log_file", "true", 1);
  RollbackLogReload();
  RollbackLog("first %d\n", 1);
  RollbackLog("second\n");
  std::filesystem::current_path(previous);
  unsetenv("ggpo_log");
  unsetenv("ggpo_log_file");
  // Reloading with the variables gone turns the log off again before its file is read.
  RollbackLogReload();
  std::ifstream file(dir / ("log-" + std::to_string(getpid()) + ".log"));
  ASSERT_TRUE(file.good());
  std::string line1, line2;
  std::getline(file, line1);
  std::getline(file, line2);
  EXPECT_EQ(line1, "0.000 : first 1");
  // Only the first line is sure to show 0.000, since time may pass before the second, so its
  // prefix is not compared.
  EXPECT_NE(line2.find(" : second"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(RollbackLog, StandardOutputOnlyWhenSwitchedOn) {
  struct Case {
    const char* value;  // null: unset
    const char* expected;
  } cases[] = {{nullptr, ""}, {"false", ""}, {"TRUE", "0.000 : hello 7\n"}};
  unsetenv("ggpo_log_file");
  for (const Case& c : cases) {
    if (c.value) {
      setenv("ggpo_log", c.value, 1);
    } else {
      unsetenv("ggpo_log");
    }
    // Settings are read again for each case, and the time prefix starts over at 0.000.
    RollbackLogReload();
    testing::internal::CaptureStdout();
    RollbackLog("hello %d\n", 7);
    // Output may still sit in the stdio buffer, so it is flushed before the capture is read.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << (c.value ? c.value : "unset");
  }
  unsetenv("ggpo_log");
  RollbackLogReload();
}

TEST(RollbackPollSinks, PollsEverySinkInOrderAndReportsAFailure) {
  struct Sink : IPollSink {
    std::vector<int>* order;
    int id;
    bool result;
    Sink(std::vector<int>* o, int i, bool r) : order(o), id(i), result(r) {}
    bool OnLoopPoll() override {
      order->push_back(id);
      return result;
    }
  };
  std::vector<int> order;
  Sink a(&order, 1, true), b(&order, 2, false), c(&order, 3, true);
  PollSinks sinks;
  sinks.Append(&a);
  sinks.Append(nullptr);
  sinks.Append(&b);
  sinks.Append(&c);
  // True means that some sink reported a failure, here b. The sinks after it are still polled, and
  // the null entry is skipped.
  EXPECT_TRUE(sinks.Service());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  PollSinks healthy;
  healthy.Append(&a);
  EXPECT_FALSE(healthy.Service());
}

}  // namespace
}  // namespace Rollback
