// Mapping strings: parsing, writing back, the list and lookup, and the value of a
// standard input computed from raw device values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/input/gamepad_library_rows.h"
#include "runtime/input/gamepad_mapping.h"
#include "runtime/input/gamepad_mapping_rows.h"
#include "runtime/platform/memory_manager.h"

namespace {

// These are slots of GamepadMapping::entries. A stick axis takes three slots in a row, the full
// axis and then its + and - halves: leftx 16, +leftx 17, -leftx 18. The back key stands after the
// axes at 28, apart from the first buttons, and the slot order is also the order in which a
// mapping is written out.
constexpr int kA = 0, kB = 1, kLeftTrigger = 6, kDpUp = 12, kDpLeft = 14, kLeftX = 16, kPlusLeftX = 17,
              kMinusLeftX = 18, kRightX = 22, kBack = 28;

// One mapping string and what parsing it must give. The platform is compared only when the string
// parses, and the expected entry only when a slot is named. An expected entry of {} means the slot
// must look as if nothing had been assigned to it.
struct ParseCase {
  const char* text;
  bool parses;
  int entry;  // an entry to look at (-1: none)
  GamepadMappingEntry expected;
  int32_t platform;
};

TEST(GamepadMappingParse, StringsIntoEntries) {
  // The expected entries list type, index, hat mask and modifiers, so h0.8 is hat 0 with mask 8,
  // and a3~ is axis 3 inverted. A string without a platform field counts as Linux, while a
  // platform name the parser does not know gives 0, the same value as Windows.
  const ParseCase cases[] = {
      {"0300,Pad,a:b3", true, kA, {kEntryButton, 3, -1, 0}, kGamepadPlatformLinux},
      {"0300,Pad,leftx:a0,platform:Windows", true, kLeftX, {kEntryAxis, 0, -1, 0}, 0},
      {"0300,Pad,rightx:a3~", true, kRightX, {kEntryAxis, 3, -1, kModInverted}, kGamepadPlatformLinux},
      {"0300,Pad,rightx:a12~", true, kRightX, {kEntryAxis, 12, -1, kModInverted}, kGamepadPlatformLinux},
      {"0300,Pad,+leftx:+a2", true, kPlusLeftX, {kEntryAxis, 2, -1, kModPositiveHalf}, kGamepadPlatformLinux},
      {"0300,Pad,-leftx:-a2", true, kMinusLeftX, {kEntryAxis, 2, -1, kModNegativeHalf}, kGamepadPlatformLinux},
      {"0300,Pad,dpup:h0.1,dpleft:h0.8", true, kDpLeft, {kEntryHat, 0, 8, 0}, kGamepadPlatformLinux},
      {"0300,Pad,DPUP:h1.4", true, kDpUp, {kEntryHat, 1, 4, 0}, kGamepadPlatformLinux},  // keys ignore case
      {"0300,Pad,a:z1", true, kA, {}, kGamepadPlatformLinux},             // unknown type letter: no entry
      {"0300,Pad,a:", true, kA, {}, kGamepadPlatformLinux},               // empty value skipped
      {"0300,Pad,", true, -1, {}, kGamepadPlatformLinux},                 // ends after the second comma
      {"0300,Pad,noColon,a:b1", true, kA, {}, kGamepadPlatformLinux},    // stops at the field without ':'
      {"0300,Pad,unknownkey:b1,b:b2", true, kB, {kEntryButton, 2, -1, 0}, kGamepadPlatformLinux},
      {"0300,Pad,platform:Mac OS X", true, -1, {}, 1},
      {"0300,Pad,platform:Plan9", true, -1, {}, 0},
      {"0300,Pad only one comma", false, -1, {}, 0},
      {"", false, -1, {}, 0},
  };
  for (const ParseCase& c : cases) {
    GamepadMapping* m = GamepadMapping_Parse(c.text);
    // The assertion is fatal because the checks below read through m. A row that is meant to fail
    // has nothing more to look at and goes on to the next.
    ASSERT_EQ(m != nullptr, c.parses) << c.text;
    if (m == nullptr) continue;
    EXPECT_STREQ(m->guid, "0300") << c.text;
    EXPECT_STREQ(m->name, "Pad") << c.text;
    EXPECT_EQ(m->platform, c.platform) << c.text;
    // Parsing alone does not put a mapping on the global list. It still belongs to the caller,
    // which is why the loop deletes it.
    EXPECT_FALSE(m->listed);
    if (c.entry >= 0) {
      const GamepadMappingEntry& e = m->entries[c.entry];
      EXPECT_EQ(e.type, c.expected.type) << c.text;
      EXPECT_EQ(e.index, c.expected.index) << c.text;
      EXPECT_EQ(e.hatMask, c.expected.hatMask) << c.text;
      EXPECT_EQ(e.modifiers, c.expected.modifiers) << c.text;
    }
    delete m;
  }
}

// A field without a colon ends the parse but does not reject the string: a, read before it, keeps
// its entry, b after it stays empty, and the mapping is still returned.
TEST(GamepadMappingParse, FieldsAfterAColonlessFieldAreIgnored) {
  GamepadMapping* m = GamepadMapping_Parse("0300,Pad,a:b0,broken,b:b1");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->entries[kA].type, kEntryButton);
  EXPECT_EQ(m->entries[kB].type, kEntryNone);
  delete m;
}

TEST(GamepadMappingWrite, PlatformFirstEntriesInOrderTrailingComma) {
  // The fields are out of slot order on purpose, with back first and b before a, and there is no
  // platform field. The written text must therefore take its order from the entries and its
  // platform from the parsed default, not from this string.
  const char* text = "0300,Pad,back:b6,b:b1,a:b0,leftx:a0,rightx:a3~,-lefty:-a1,dpup:h0.1";
  GamepadMapping* m = GamepadMapping_Parse(text);
  ASSERT_NE(m, nullptr);
  char* written = GamepadMapping_ToString(m);
  EXPECT_STREQ(written,
               "0300,Pad,platform:linux,a:b0,b:b1,dpup:h0.1,leftx:a0,-lefty:-a1,rightx:a3~,back:b6,");
  GamepadMapping* again = GamepadMapping_Parse(written);
  ASSERT_NE(again, nullptr);
  // Every slot is compared, including the empty ones, so an entry that the second parse put in the
  // wrong slot would show. The hat mask is covered by the exact text above, in dpup:h0.1.
  for (int i = 0; i < kGamepadMappingEntries; ++i) {
    EXPECT_EQ(again->entries[i].type, m->entries[i].type) << i;
    EXPECT_EQ(again->entries[i].index, m->entries[i].index) << i;
    EXPECT_EQ(again->entries[i].modifiers, m->entries[i].modifiers) << i;
  }
  // The writer spells the name in lower case. If the parser did not accept that spelling, the
  // platform would read back as 0, as an unknown name does.
  EXPECT_EQ(again->platform, kGamepadPlatformLinux);
  // The written text comes from the runtime's own allocator and goes back to it, while the
  // mappings are released with delete. The two must not be swapped.
  MemoryManager::Free(written);
  delete m;
  delete again;
}

TEST(GamepadMappingList, TextLinesCommentsAndLookup) {
  // The text mixes line ends (\n, \r\n and \r\r\n), and its last line has none, so the parser has
  // to work from the size and strip each stray \r.
  const std::string text =
      "# pads for the test\r\n"
      "\n"
      "aabbccdd000000000000000000000001,First,a:b0,platform:Linux\n"
      "not a mapping\n"
      "AABBCCDD000000000000000000000002,Second,a:b1,platform:Linux\r\r\n"
      "aabbccdd000000000000000000000002,Windows twin,a:b2,platform:Windows\n"
      "aabbccdd000000000000000000000001,First again,a:b3,platform:Linux";
  // The count covers mappings for other platforms and repeated GUIDs: First, Second, Windows twin
  // and First again make 4. The # line, the empty line and the line without commas add nothing.
  EXPECT_EQ(GamepadMapping_ParseText(text.data(), text.size()), 4);
  // Each mapping is added at the front, so the head is the last line of the text.
  EXPECT_STREQ(GamepadMapping_ListHead()->name, "First again");
  EXPECT_TRUE(GamepadMapping_ListHead()->listed);

  // The bytes not named here are zero, and byte 15 is the last pair of digits in the text: 2
  // stands for a GUID ending in 02.
  uint8_t guid[16] = {0xaa, 0xbb, 0xcc, 0xdd};
  guid[15] = 2;
  const GamepadMapping* found = GamepadMapping_FindByGUID(guid);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "Second");  // capitals still match; the Windows row is skipped
  guid[15] = 1;
  EXPECT_STREQ(GamepadMapping_FindByGUID(guid)->name, "First again");  // the last added wins
  guid[15] = 3;
  EXPECT_EQ(GamepadMapping_FindByGUID(guid), nullptr);
}

// Every row parses as a Linux row with an "a" button, one row per GUID.
void ExpectLinuxRowsOnePerDevice(const std::vector<std::string>& rows) {
  std::set<std::string> guids;
  for (const std::string& row : rows) {
    GamepadMapping* m = GamepadMapping_Parse(row.c_str());
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on with its
    // own checks.
    ASSERT_NE(m, nullptr) << row;
    EXPECT_EQ(m->platform, kGamepadPlatformLinux) << row;
    // insert reports false in second when the GUID is already there. The set holds its own copy of
    // the string, so m can be deleted at the end of the round.
    EXPECT_TRUE(guids.insert(m->guid).second) << "GUID twice: " << row;
    EXPECT_NE(m->entries[kA].type, kEntryNone) << row;
    delete m;
  }
}

TEST(GamepadMappingList, OwnRowsAreLinuxRowsOnePerDevice) {
  std::vector<std::string> rows;
  // The table ends with a null pointer and has no stored length.
  for (const char* const* row = kGamepadMappingRows; *row != nullptr; ++row) rows.emplace_back(*row);
  ExpectLinuxRowsOnePerDevice(rows);
  // The size check is fatal because the lines below index the rows directly.
  ASSERT_EQ(rows.size(), 3u);
  // 43 characters are the 32 GUID digits, a comma, and the 10 characters of the name with its
  // closing comma, so a longer name with the same beginning would fail.
  EXPECT_EQ(rows.front().substr(0, 43), "03000000c82d00001930000011010000,8BitDo 64,");
  // rfind with position 0 can match only at the start of the string, which makes it a prefix test.
  EXPECT_EQ(rows[1].rfind("03000000260900008888000000010000,Cyber Gadget GameCube Controller,", 0), 0u);
  // The commas on both sides pin the whole field: a half-axis key such as +righty, or a3 without
  // the inversion, would not match.
  EXPECT_NE(rows[1].find(",righty:a3~,"), std::string::npos);
  EXPECT_EQ(rows.back().rfind("03000000120c0000182e000011010000,Zeroplus PS4 Controller,", 0), 0u);
}

// The own rows keep the first and last places; the library's rows for other pads
// stand between, and a library row for a pad the own rows name is left out.
TEST(GamepadMappingList, LibraryRowsStandBetweenTheOwnFirstAndLastRows) {
  const std::vector<std::string> own{"0300000000000000000000000000000a,First,a:b0",
                                     "0300000000000000000000000000000b,Middle,a:b0",
                                     "0300000000000000000000000000000c,Last,a:b0"};
  // The second GUID ends in 0B where the own row has 0b, so the merge has to compare GUIDs without
  // regard to case to leave this row out.
  const std::vector<std::string> library{"0300000000000000000000000000000d,Lib one,a:b1",
                                         "0300000000000000000000000000000B,Library's middle,a:b2",
                                         "0300000000000000000000000000000e,Lib two,a:b1"};
  const std::vector<std::string> merged = GamepadMapping_MergeRows(own, library);
  const std::vector<std::string> expected{own[0], own[1], library[0], library[2], own[2]};
  EXPECT_EQ(merged, expected);
  // With no library rows to insert, the own rows come back unchanged and in the same order.
  EXPECT_EQ(GamepadMapping_MergeRows(own, {}), own);
}

// The system's SDL2 library (installed by scripts/install-deps) gives the
// built-in rows: far more than our own two, in its order, without the rows of
// SDL_GAMECONTROLLERCONFIG, which the list adds itself.
TEST(GamepadMappingList, BuiltInRowsComeFromTheSystemLibrary) {
  const char* kPad = "0300aaaa00000000000000000000ee01,Environment pad,a:b0,platform:Linux";
  // The variable is set before the load so that the library has an environment row to report;
  // without it, the later check that this row is absent would prove nothing.
  setenv("SDL_GAMECONTROLLERCONFIG", kPad, 1);
  std::vector<std::string> rows;
  const bool loaded = GamepadLibraryRows_Load("libSDL2-2.0.so.0", &rows);
  // The variable is removed before the skip below can leave the test, so it reaches neither the
  // built-in rows nor a later test.
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  if (!loaded) GTEST_SKIP() << "libSDL2-2.0.so.0 cannot be loaded here";
  EXPECT_GT(rows.size(), 100u);
  ExpectLinuxRowsOnePerDevice(rows);
  for (const std::string& row : rows) EXPECT_EQ(row.find("Environment pad"), std::string::npos) << row;
  // The list is built from the own rows with the library's between them, in
  // order: the own last row (Zeroplus) is found first, the own first row last.
  std::vector<std::string> own;
  for (const char* const* row = kGamepadMappingRows; *row != nullptr; ++row) own.emplace_back(*row);
  const std::vector<std::string>& builtIn = GamepadMapping_BuiltInRows();
  EXPECT_EQ(builtIn, GamepadMapping_MergeRows(own, rows));
  // The comparison above takes its expected value from the merge itself, so this bound is what
  // would show a merge that loses library rows wholesale.
  EXPECT_GT(builtIn.size(), rows.size() / 2);
  ExpectLinuxRowsOnePerDevice(builtIn);
  // Other tests may have left mappings on the list. It is emptied first so that the head and the
  // tail checked below come from this build.
  GamepadMapping_FreeList();
  GamepadMapping_BuildList();
  ASSERT_NE(GamepadMapping_ListHead(), nullptr);
  EXPECT_STREQ(GamepadMapping_ListHead()->guid, "03000000120c0000182e000011010000");
  EXPECT_STREQ(GamepadMapping_ListHead()->name, "Zeroplus PS4 Controller");
  const GamepadMapping* oldest = GamepadMapping_ListHead();
  while (oldest->next != nullptr) oldest = oldest->next;
  EXPECT_STREQ(oldest->name, "8BitDo 64");
  GamepadMapping_FreeList();
}

TEST(GamepadMappingList, AMissingLibraryGivesNoRows) {
  std::vector<std::string> rows{"kept"};
  // A failed load returns false and leaves the caller's vector as it was, neither cleared nor
  // added to.
  EXPECT_FALSE(GamepadLibraryRows_Load("liborvolith-no-such-library.so.0", &rows));
  EXPECT_EQ(rows, std::vector<std::string>{"kept"});
}

TEST(GamepadMappingList, UsedButtonsAndAxes) {
  // b9 lies past the five buttons asked about and must be passed over, and the hat entry marks
  // neither a button nor an axis.
  GamepadMapping* m = GamepadMapping_Parse("0300,Pad,a:b0,b:b3,leftx:a1,dpup:h0.1,x:b9");
  ASSERT_NE(m, nullptr);
  // The arrays are not initialised, so the calls must write the zeros as well as the ones.
  uint8_t buttons[5], axes[3];
  GamepadMapping_MarkUsedButtons(m, buttons, 5);
  GamepadMapping_MarkUsedAxes(m, axes, 3);
  // The length is given because the expected bytes contain zeros, which would otherwise end the
  // string at once.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buttons), 5), std::string("\1\0\0\1\0", 5));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(axes), 3), std::string("\0\1\0", 3));
  delete m;
}

struct ValueCase {
  const char* fields;
  int entry;
  float axis0, button0;
  int32_t hat0;
  float expected;
};

TEST(GamepadMappingValue, StandardInputsFromRawValues) {
  // A trigger turns the axis range -1..1 into 0..1, so 0 reads (0 + 1) / 2 = 0.5. Half keys
  // squeeze the full range in the same way: 0.5 gives (0.5 + 1) / 2 = 0.75 for +leftx, and -0.5
  // gives (-0.5 - 1) / 2 = -0.75 for -leftx. A hat entry counts as pressed when its mask bit is
  // set, so hat value 8 with -leftx:h0.8 gives the full -1.
  const ValueCase cases[] = {
      {"leftx:a0", kLeftX, 0.5f, 0, 0, 0.5f},
      {"leftx:a0", kLeftX, -1.0f, 0, 0, -1.0f},
      {"lefttrigger:a0", kLeftTrigger, -1.0f, 0, 0, 0.0f},  // a trigger at rest
      {"lefttrigger:a0", kLeftTrigger, 1.0f, 0, 0, 1.0f},
      {"lefttrigger:a0", kLeftTrigger, 0.0f, 0, 0, 0.5f},
      {"dpup:h0.1", kDpUp, 0, 0, 1, 1.0f},
      {"dpup:h0.1", kDpUp, 0, 0, 2, 0.0f},
      {"rightx:a0~", kRightX, 0.25f, 0, 0, -0.25f},
      {"a:b0", kA, 0, 1.0f, 0, 1.0f},
      {"back:a0", kBack, 2.0f, 0, 0, 0.0f},           // out of range: skipped
      {"+leftx:+a0", kLeftX, 0.5f, 0, 0, 0.75f},      // positive half key spans 0..1
      {"+leftx:+a0", kLeftX, -0.5f, 0, 0, 0.0f},      // wrong half: skipped
      {"-leftx:-a0", kLeftX, -0.5f, 0, 0, -0.75f},    // negative half key spans -1..0
      {"-leftx:h0.8,+leftx:h0.2", kLeftX, 0, 0, 8, -1.0f},  // hat left
      {"-leftx:h0.8,+leftx:h0.2", kLeftX, 0, 0, 0, 0.0f},
      {"leftx:b0", kLeftX, 0, 1.0f, 0, 1.0f},
      {"a:b4", kA, 0, 1.0f, 0, 0.0f},                 // no such button
  };
  for (const ValueCase& c : cases) {
    const std::string text = std::string("0300,Pad,") + c.fields;
    GamepadMapping* m = GamepadMapping_Parse(text.c_str());
    ASSERT_NE(m, nullptr);
    // There is one raw value of each kind and the counts are passed along, so b4 names a button
    // past the end and reads 0.
    const float axes[1] = {c.axis0};
    const float buttons[1] = {c.button0};
    const int32_t hats[1] = {c.hat0};
    // The full axis is asked for even where the string has only half keys, so the lookup of leftx
    // must also take in +leftx and -leftx.
    EXPECT_FLOAT_EQ(getMappedPadValueForMappingInput(m, c.entry, axes, 1, buttons, 1, hats, 1), c.expected)
        << c.fields << " axis " << c.axis0 << " hat " << c.hat0;
    delete m;
  }
}

}  // namespace
