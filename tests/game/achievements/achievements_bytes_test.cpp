// The achievements file's bytes: the default record, a record written and read
// back, and damaged files refused as a whole.
#include <gtest/gtest.h>

#include <string>

#include "game/achievements/achievements.h"

namespace {

using game::achievements::DecodeRecord;
using game::achievements::EncodeRecord;
using game::achievements::Record;

Record SampleBytesRecord() {
  Record r;
  r.pelcoins = 1234567890123;
  r.survWins = 1;
  r.exeWins = 2;
  r.exeKills = 3;
  r.survStuns = 4;
  r.characters[1] = true;
  r.characters[9] = true;
  r.changed = {7, 0, 49};
  r.achievements[0] = true;
  r.achievements[21] = true;
  r.achievements[49] = true;
  r.maps = {"Act9", "Fart", ""};
  return r;
}

TEST(AchievementsBytes, TheDefaultRecordIs86ZeroBytes) {
  const std::string bytes = EncodeRecord(Record());
  EXPECT_EQ(bytes, std::string(86, '\0'));
}

TEST(AchievementsBytes, EveryFieldComesBackInItsPlace) {
  const Record in = SampleBytesRecord();
  const std::string bytes = EncodeRecord(in);
  // 86 + three indices + "Act9\0" "Fart\0" "\0".
  EXPECT_EQ(bytes.size(), 86u + 3 + 5 + 5 + 1);
  // Little-endian counters right after the balance, each in its own place.
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[12], 2);
  EXPECT_EQ(bytes[16], 3);
  EXPECT_EQ(bytes[20], 4);
  Record out;
  std::string error;
  ASSERT_TRUE(DecodeRecord(bytes, &out, &error)) << error;
  EXPECT_EQ(out.pelcoins, in.pelcoins);
  EXPECT_EQ(out.survWins, 1u);
  EXPECT_EQ(out.exeWins, 2u);
  EXPECT_EQ(out.exeKills, 3u);
  EXPECT_EQ(out.survStuns, 4u);
  for (int i = 0; i < game::achievements::kCharacterCount; ++i) EXPECT_EQ(out.characters[i], in.characters[i]) << i;
  for (int i = 0; i < game::achievements::kAchievementCount; ++i) {
    EXPECT_EQ(out.achievements[i], in.achievements[i]) << i;
  }
  EXPECT_EQ(out.changed, in.changed);
  EXPECT_EQ(out.maps, in.maps);
  // A negative balance (spent below zero) survives too.
  Record negative;
  negative.pelcoins = -5;
  ASSERT_TRUE(DecodeRecord(EncodeRecord(negative), &out, &error)) << error;
  EXPECT_EQ(out.pelcoins, -5);
}

TEST(AchievementsBytes, ListsLongerThanACountByteKeepTheirFirst255) {
  Record in;
  in.maps.assign(300, "m");
  Record out;
  std::string error;
  ASSERT_TRUE(DecodeRecord(EncodeRecord(in), &out, &error)) << error;
  EXPECT_EQ(out.maps.size(), 255u);
}

// The fields are read as they come: what follows the last map name is not
// read, a flag byte other than 0 or 1 reads as set, as the buffer's bool
// reads it, and a new achievement's number past the fifty loads as it stands.
// Only a missing, unreadable or short file (below) fails.
TEST(AchievementsBytes, BytesAfterTheRecordAndFlagBytesOtherThanOneAreRead) {
  const std::string good = EncodeRecord(SampleBytesRecord());
  std::string flags = std::string(86, '\0');
  flags[24] = char(0xFF);  // the first character flag (after 8 + 16 bytes)
  flags[40] = 2;           // an achievement flag (they start after 8 + 16 + 10 + 1 bytes)
  Record past49 = SampleBytesRecord();
  past49.changed = {50, 200, 255, 3};
  struct Case {
    const char* name;
    std::string bytes;
    std::string record;  // the bytes of the record read
  };
  const Case cases[] = {{"a trailing byte", good + std::string(1, '\0'), good},
                        {"twice the record", good + good, good},
                        {"new achievements numbered past 49", EncodeRecord(past49), EncodeRecord(past49)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record out;
    std::string error;
    ASSERT_TRUE(DecodeRecord(c.bytes, &out, &error)) << error;
    EXPECT_EQ(EncodeRecord(out), c.record);
  }
  Record out;
  std::string error;
  ASSERT_TRUE(DecodeRecord(flags, &out, &error)) << error;
  EXPECT_TRUE(out.characters[0]);
  EXPECT_FALSE(out.characters[1]);
  EXPECT_TRUE(out.achievements[40 - 35]);
  EXPECT_FALSE(out.achievements[0]);
}

TEST(AchievementsBytes, DamagedFilesAreRefusedAndTheTargetKept) {
  const std::string good = EncodeRecord(SampleBytesRecord());
  std::string hugeChanged = std::string(86, '\0');
  hugeChanged[34] = char(255);  // the count of new achievements with too few bytes after it
  std::string hugeMaps = std::string(86, '\0');
  hugeMaps[85] = char(255);
  std::string nameWithoutEnd = good.substr(0, good.size() - 1);
  nameWithoutEnd.back() = 'x';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", std::string(1, '\0')},
      {"cut in the counters", good.substr(0, 13)},
      {"cut after the achievement flags", std::string(85, '\0')},
      {"cut inside a map name", good.substr(0, good.size() - 3)},
      {"255 new achievements announced", hugeChanged},
      {"255 maps announced", hugeMaps},
      {"a map name without its 0 byte", nameWithoutEnd},
      {"text", std::string("pelcoins=100\nsurvWins=3\nthis is not the record, it is a note typed by hand ok\n")},
      {"all 0xFF", std::string(200, char(0xFF))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record out = SampleBytesRecord();
    std::string error;
    EXPECT_FALSE(DecodeRecord(c.bytes, &out, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out.pelcoins, SampleBytesRecord().pelcoins);
    EXPECT_EQ(out.maps, SampleBytesRecord().maps);
  }
}

}  // namespace
