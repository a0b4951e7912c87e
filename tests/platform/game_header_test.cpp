// Game header and options chunks, and "options.ini", applied to the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/builtins/store_flag.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/input/click_on_tap.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/ini_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/boot/load_game.h"
#include "runtime/platform/views.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "tools/builder/builder.h"

namespace {

// Console text gathered by the hook. It lies outside the fixture because the hook is a plain
// function with no user pointer to carry a test object.
std::string g_log;
void Capture(const char* text) { g_log += text; }

class GameHeaderTest : public ::testing::Test {
 protected:
  // Header, options and switches are process-wide and reset for each test. The hook goes in last,
  // so nothing printed by the resets counts as a message of the test.
  void SetUp() override {
    GameHeader_Free();
    Options_Reset();
    g_CommandLine.inAWindow = false;
    g_CommandLine.wallpaper = false;
    g_StoreFlag = false;
    g_log.clear();
    Console_EnableDebugOutput();
    g_ConsoleLogHook = Capture;
  }
  void TearDown() override {
    g_ConsoleLogHook = nullptr;
    // The tables and header texts point into file_, so they are dropped here, while the fixture
    // and its bytes still exist.
    GameData_ForgetTables();
    GameHeader_Free();
    Options_Reset();
    g_CommandLine.inAWindow = false;
    g_CommandLine.wallpaper = false;
    g_StoreFlag = false;
  }
  // Builds, pre-scans and processes a file; the bytes stay alive in file_.
  void Load(const orvbuild::GameFileBuilder& b) {
    // The bytes go into a member because the header's texts are used in place. The pre-scan runs
    // before the chunks are processed, and both get the same block.
    file_ = b.build();
    ASSERT_TRUE(LoadGameData_PreScan(file_.data(), file_.size()));
    ASSERT_TRUE(LoadGameData_ProcessChunks(file_.data(), file_.size()));
  }
  std::vector<uint8_t> file_;
};

// Copies byte by byte, so the offset needs no alignment. The caller must leave room for four bytes
// at that offset.
void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

TEST_F(GameHeaderTest, HeaderFieldsFromTheBuilder) {
  orvbuild::GameFileBuilder b;
  auto& h = b.header();
  h.project = "HeaderGame";
  h.display_name = "Header Game";
  h.config = "Release";
  h.game_id = 4242;
  h.window_width = 800;
  h.window_height = 600;
  h.window_flags = gamedata::WINDOW_FULLSCREEN | gamedata::WINDOW_RESIZABLE | gamedata::WINDOW_STORE;
  h.option_flags = 0x1234;
  h.debugger_port = 6502;
  h.fps = 30.0f;
  b.add_room(0, "r0", 64, 64);
  b.add_room(1, "r1", 64, 64);
  // The order differs from the order in which the rooms were added, so a reader that ignored the
  // stored list and counted up from 0 would fail.
  h.room_order = std::vector<int>{1, 0};
  Load(b);
  const GameHeader& g = g_GameHeader;
  EXPECT_EQ(g.formatVersion, gamedata::FORMAT_VERSION);
  EXPECT_STREQ(g.projectName, "HeaderGame");
  EXPECT_STREQ(g.displayName, "Header Game");
  EXPECT_STREQ(g.configName, "Release");
  EXPECT_EQ(g.gameId, 4242u);
  EXPECT_EQ(g.windowWidth, 800u);
  EXPECT_EQ(g.windowHeight, 600u);
  EXPECT_EQ(g.windowFlags, h.window_flags);
  EXPECT_EQ(g.optionFlagsWord, 0x1234u);
  EXPECT_EQ(g.debuggerPort, 6502u);
  ASSERT_EQ(g.roomCount, 2);
  EXPECT_EQ(g.roomOrder[0], 1);
  EXPECT_EQ(g.roomOrder[1], 0);
  EXPECT_FLOAT_EQ(g.gameSpeed, 30.0f);
  // The speed has to reach the game clock as well as the header: loading passes it on.
  EXPECT_DOUBLE_EQ(g_GameTimer.GetTargetFPS(), 30.0);
  EXPECT_TRUE(g_StoreFlag);
  EXPECT_FALSE(GameHeader_DebugMode());
  EXPECT_STREQ(GameHeader_GetProjectName(), "HeaderGame");
  // The texts are used in place, inside the block.
  EXPECT_TRUE(GameData_Contains(g.projectName));
}

TEST_F(GameHeaderTest, InAWindowClearsTheFullScreenBit) {
  orvbuild::GameFileBuilder b;
  b.header().window_flags = gamedata::WINDOW_FULLSCREEN | gamedata::WINDOW_F11_TOGGLES;
  b.header().debug = true;
  // The switch must be set before loading, since the flag is cleared while the header is read.
  // Other window flags stay as the file has them.
  g_CommandLine.inAWindow = true;
  Load(b);
  EXPECT_EQ(g_GameHeader.windowFlags, gamedata::WINDOW_F11_TOGGLES);
  EXPECT_TRUE(GameHeader_DebugMode());
}

// A raw header chunk of `size` bytes inside a block that is the chunk itself.
std::vector<uint8_t> RawHeader(uint8_t version, size_t size) {
  std::vector<uint8_t> v(size, 0);
  // The format version is the second byte of the chunk and decides where later fields are looked
  // for. The other fields stay 0 until a test sets them.
  v[1] = version;
  return v;
}

TEST_F(GameHeaderTest, OlderVersionsReadTheirRoomOrderElsewhere) {
  // Version 9: room order at 100, no display name, no game speed.
  std::vector<uint8_t> v9 = RawHeader(9, 160);
  PutU32(v9, 60, 320);
  // A room order is a count followed by one four-byte number per room: count 2 at 100, then rooms
  // 5 and 6 at 104 and 108.
  PutU32(v9, 100, 2);
  PutU32(v9, 104, 5);
  PutU32(v9, 108, 6);
  // The chunk comes first and the block around it second, because text offsets count from the
  // block. Here both are the same bytes.
  GameHeader_Read(v9.data(), static_cast<uint32_t>(v9.size()), v9.data(), v9.size());
  EXPECT_EQ(g_GameHeader.displayName, nullptr);
  EXPECT_EQ(g_GameHeader.windowWidth, 320u);
  ASSERT_EQ(g_GameHeader.roomCount, 2);
  EXPECT_EQ(g_GameHeader.roomOrder[0], 5);
  EXPECT_EQ(g_GameHeader.roomOrder[1], 6);
  EXPECT_EQ(g_GameHeader.optionFlagsWord, ~0ull);  // below version 12

  // Version 14 with 3 rooms: the game speed sits at 128 + 44 + 12 = 184.
  std::vector<uint8_t> v14 = RawHeader(14, 188);
  // Each room moves the speed by four bytes. The chunk is exactly 188 bytes long, so the speed is
  // its last field and a wrong offset would read past the end or find 0.
  PutU32(v14, 128, 3);
  float speed = 50.0f;
  std::memcpy(v14.data() + 184, &speed, 4);
  GameHeader_Read(v14.data(), static_cast<uint32_t>(v14.size()), v14.data(), v14.size());
  EXPECT_EQ(g_GameHeader.roomCount, 3);
  EXPECT_FLOAT_EQ(g_GameHeader.gameSpeed, 50.0f);
}

// No game runs at a speed the game clock cannot step by: such a speed is damage,
// and neither the header nor the clock keep it. Any other speed is the clock's.
TEST_F(GameHeaderTest, OnlyASpeedTheClockCannotStepByIsDamage) {
  // Zero, negative and extreme speeds are passed on unchanged; the header reader does not limit
  // them to a sensible range.
  for (float speed : {0.0f, -30.0f, 1e12f, 200000.0f, 1e-3f}) {
    g_log.clear();
    // A known speed before each load shows whether the load changed the clock, as the damaged
    // speeds below must not.
    g_GameTimer.SetFPS(60);
    std::vector<uint8_t> v = RawHeader(17, 200);
    // With no rooms the speed sits at 128 + 44 + 0 = 172.
    PutU32(v, 128, 0);
    std::memcpy(v.data() + 172, &speed, 4);
    ASSERT_TRUE(GEN8_Load(v.data(), static_cast<uint32_t>(v.size()), v.data(), v.size()));
    EXPECT_EQ(g_GameHeader.gameSpeed, speed) << speed;
    EXPECT_DOUBLE_EQ(g_GameTimer.GetTargetFPS(), double(speed)) << speed;
    EXPECT_EQ(g_log.find("Damaged game data"), std::string::npos) << speed;
  }
  for (float speed : {1e-30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    g_log.clear();
    g_GameTimer.SetFPS(60);
    std::vector<uint8_t> v = RawHeader(17, 200);
    PutU32(v, 128, 0);
    std::memcpy(v.data() + 172, &speed, 4);
    // A bad speed does not stop the load: it still returns true, the header holds 0, the clock
    // keeps its 60 and the damage is logged.
    ASSERT_TRUE(GEN8_Load(v.data(), static_cast<uint32_t>(v.size()), v.data(), v.size()));
    EXPECT_EQ(g_GameHeader.gameSpeed, 0.0f) << speed;
    EXPECT_DOUBLE_EQ(g_GameTimer.GetTargetFPS(), 60.0) << speed;
    EXPECT_NE(g_log.find("Damaged game data: chunk GEN8"), std::string::npos) << speed;
  }
}

TEST_F(GameHeaderTest, ShortOrDamagedHeadersReadNothingOutsideTheChunk) {
  // 20 bytes of header: everything past it reads as 0 and the damage is reported.
  std::vector<uint8_t> block(64, 0);
  block[1] = 17;
  // The offset 1000 lies past the 64 bytes, so the name cannot be read and "Default" takes its
  // place.
  PutU32(block, 8, 1000);  // config name offset outside the block
  PutU32(block, 40, 0);
  GameHeader_Read(block.data(), 20, block.data(), block.size());
  EXPECT_STREQ(g_GameHeader.configName, "Default");
  EXPECT_EQ(g_GameHeader.windowWidth, 0u);
  EXPECT_EQ(g_GameHeader.roomCount, 0);
  EXPECT_NE(g_log.find("Damaged game data: chunk GEN8"), std::string::npos) << g_log;
  // A room count larger than the chunk gives no room order.
  std::vector<uint8_t> v = RawHeader(17, 200);
  // Four bytes for each of these rooms come to 0x100000000, which wraps to 0 in 32 bits. A size
  // check done in 32 bits would therefore let this count through.
  PutU32(v, 128, 0x40000000u);
  GameHeader_Read(v.data(), static_cast<uint32_t>(v.size()), v.data(), v.size());
  EXPECT_EQ(g_GameHeader.roomCount, 0);
  EXPECT_EQ(g_GameHeader.roomOrder, nullptr);
}

TEST_F(GameHeaderTest, AProjectNameThatIsNoPlainDirectoryNameIsDamage) {
  // The name makes the save area, the cache and the temporary directory: one
  // from a damaged header must not make or reach directories elsewhere.
  const struct {
    std::string name;
    bool usable;
  } cases[] = {
      {"Orvolith", true},
      {"My Game 2", true},
      {"\xC3\x9C" "ber \xE2\x9C\x93 \xF0\x9F\x8E\xAE", true},
      {std::string(255, 'a'), true},
      {"", true},  // no name: no save area, as without one
      {"a/b", false},
      {"../escape", false},
      {"..", false},
      {".", false},
      {"a\\b", false},
      {"two\nlines", false},
      {std::string(256, 'a'), false},
      {"\xC0\xAE\xC0\xAE", false},  // ".." written overlong
      {"\xE0\x80\xAF", false},        // "/" written overlong
      {"caf\xE9", false},               // a lone Latin-1 byte
      {"\xED\xA0\x80", false},        // a surrogate
      {"\xF4\x90\x80\x80", false},    // above U+10FFFF
  };
  // The limit counts bytes, not letters: 255 pass and 256 do not, matching the longest file name
  // common Linux file systems take. An empty name is accepted and returned as "", while a refused
  // one gives null.
  for (const auto& c : cases) {
    g_log.clear();
    std::vector<uint8_t> v = RawHeader(17, 200);
    const float speed = 60.0f;
    std::memcpy(v.data() + 172, &speed, 4);
    // The name is appended behind the 200-byte chunk, so its offset is 200. The read below passes
    // 200 as the chunk size and the longer length as the block size, since a text may lie outside
    // the chunk.
    PutU32(v, gamedata::GEN8_PROJECT_NAME, uint32_t(v.size()));
    v.insert(v.end(), c.name.begin(), c.name.end());
    v.push_back(0);
    GameHeader_Read(v.data(), 200, v.data(), v.size());
    if (c.usable) {
      ASSERT_NE(GameHeader_GetProjectName(), nullptr) << c.name;
      EXPECT_EQ(GameHeader_GetProjectName(), c.name);
      EXPECT_EQ(g_log.find("Damaged game data"), std::string::npos) << c.name << "\n" << g_log;
    } else {
      EXPECT_EQ(GameHeader_GetProjectName(), nullptr) << c.name;
      EXPECT_NE(g_log.find("Damaged game data: the project name"), std::string::npos) << c.name << "\n" << g_log;
    }
  }
}

TEST_F(GameHeaderTest, ConstantsNamingOneLongTextAreNotCopiedForEach) {
  // Every constant names one long text as name and value: read as trusted, a
  // few kilobytes copy it for each constant.
  constexpr uint32_t kConstants = 256, kLongText = 64 * 1024;
  // A table entry takes eight bytes, a name offset and a value offset, so the shared text starts
  // right behind 256 * 8 = 2048 bytes of table.
  const uint32_t text = gamedata::OPTN_CONSTANTS + 8 * kConstants;
  std::vector<uint8_t> chunk(text + kLongText + 4, 'c');
  std::memset(chunk.data(), 0, text);
  chunk.back() = 0;
  PutU32(chunk, gamedata::OPTN_MARKER, gamedata::OPTN_MARKER_VALUE);
  PutU32(chunk, gamedata::OPTN_VERSION, gamedata::OPTN_VERSION_VALUE);
  PutU32(chunk, gamedata::OPTN_CONSTANT_COUNT, kConstants);
  // The 512 offsets all lead to one text of about 64 KiB. Copying it for each would take about 32
  // MiB from a chunk of well under 1 MiB.
  for (uint32_t i = 0; i < 2 * kConstants; ++i) PutU32(chunk, gamedata::OPTN_CONSTANTS + 4 * i, text);
  const int64_t before = MemoryManager::GetBytesInUse();
  EXPECT_TRUE(OPTN_Load(chunk.data(), uint32_t(chunk.size()), chunk.data(), chunk.size()));
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  EXPECT_GE(g_Options.constantCount, 1);
  // A constant kept here costs two copies, about 2 * 64 KiB, and the total may reach twice the
  // chunk's size. For a chunk under 128 KiB the division gives 1, so together with the line above
  // exactly one constant is kept.
  EXPECT_LE(g_Options.constantCount, 2 * int64_t(chunk.size()) / (2 * kLongText));
  EXPECT_LT(used, int64_t(64) * int64_t(chunk.size()));
}

// Constants starting with "@@" set engine values. A table holding nothing else leaves the count at
// 0, but with one user constant the "@@" entries count too: the third case gives 2, with "MyConst"
// at index 1.
TEST_F(GameHeaderTest, OptionsTable) {
  const struct {
    const char* what;
    std::vector<orvbuild::OptionConstant> constants;
    int32_t userConstants;
    int sleepMargin;
    bool drawSet;
    uint32_t drawColour;
    int versionMajor;
  } cases[] = {
      {"applied only", {{"@@SleepMargin", "7"}, {"@@DrawColour", "0x00FF00"}}, 0, 7, true, 0xFF00, 0},
      {"decimal colour", {{"@@DrawColour", "255"}}, 0, -1, true, 255, 0},
      // The colour the load before set outlives this load, which sets none.
      {"user and version", {{"@@VersionMajor", "3"}, {"MyConst", "hello"}}, 2, -1, false, 255, 3},
  };
  for (const auto& c : cases) {
    // Set to -1 before each load, so a case without "@@SleepMargin" shows that the load leaves the
    // value alone.
    g_SleepMargin = -1;
    orvbuild::GameFileBuilder b;
    b.options().bits = (1ull << 4) | (1ull << 27) | (1ull << 35);
    b.options().window_colour = 0x123456;
    b.options().constants = c.constants;
    Load(b);
    EXPECT_EQ(g_Options.constantCount, c.userConstants) << c.what;
    EXPECT_EQ(g_SleepMargin, c.sleepMargin) << c.what;
    EXPECT_EQ(g_Options.drawColourSet, c.drawSet) << c.what;
    EXPECT_EQ(g_Options.drawColour, c.drawColour) << c.what;
    EXPECT_EQ(g_Options.versionMajor, c.versionMajor) << c.what;
    EXPECT_EQ(g_Options.bits, b.options().bits) << c.what;
    EXPECT_TRUE(Options_Flag(kOptionCollisionMode));
    EXPECT_EQ(g_Options.windowColour, 0x123456u);
    // Loading the options also hands the colour to the window, so it is checked in both places.
    EXPECT_EQ(Window_GetColour(), 0x123456u);
    if (c.userConstants == 2) {
      EXPECT_STREQ(g_Options.constantNames[1], "MyConst");
      EXPECT_STREQ(g_Options.constantValues[1], "hello");
    }
  }
}

// Together the two switches clear bit 0 and the save-path bit, whatever the file asks for. Bit 4
// stays, which shows that the rest of the word is not touched.
TEST_F(GameHeaderTest, SwitchesMaskOptionBits) {
  orvbuild::GameFileBuilder b;
  b.options().bits = 1ull | (1ull << kOptionSavePathsAsGiven) | (1ull << 4);
  g_CommandLine.inAWindow = true;
  g_CommandLine.wallpaper = true;
  Load(b);
  EXPECT_EQ(g_Options.bits, 1ull << 4);
}

TEST_F(GameHeaderTest, OtherOptionFormatsChangeNothing) {
  Options_Reset();
  const uint64_t before = g_Options.bits;
  std::vector<uint8_t> chunk(64, 0);
  PutU32(chunk, 0, 0x80000000u);
  PutU32(chunk, 4, 1);  // version 1
  // Bits that would be plain to see if the chunk were applied by mistake.
  PutU32(chunk, 8, 0xFFFFFFFFu);
  EXPECT_FALSE(OPTN_Load(chunk.data(), 64, chunk.data(), chunk.size()));
  EXPECT_EQ(g_Options.bits, before);
  // The results differ: an unsupported version with the marker fails the load, while a chunk
  // without the marker is passed over and counts as loaded.
  PutU32(chunk, 0, 5);  // an older form: nothing is read
  PutU32(chunk, 4, 2);
  EXPECT_TRUE(OPTN_Load(chunk.data(), 64, chunk.data(), chunk.size()));
  EXPECT_EQ(g_Options.bits, before);
}

TEST_F(GameHeaderTest, ResetDefaultsAndTheErrorDialog) {
  // Starting from all ones shows which bits a reset keeps, and starting from 0 further down shows
  // which it turns on by itself. Bits 27 to 36 stay 0 in the second run, so they are kept, not
  // set.
  g_Options.bits = ~0ull;
  g_CommandLine.errorDialog = false;
  Options_Reset();
  // Cursor and bit 9 on; bits 27 to 36 (collision mode among them) kept.
  EXPECT_EQ(g_Options.bits, (1ull << 4) | (1ull << 9) | (((1ull << 10) - 1) << 27));
  g_Options.bits = 0;
  Options_Reset();
  EXPECT_EQ(g_Options.bits, (1ull << 4) | (1ull << 9));
  EXPECT_EQ(g_Options.windowColour, 0xFFFFFFu);
  EXPECT_EQ(g_Options.constantCount, 0);
  EXPECT_TRUE(g_CommandLine.errorDialog);
  // What the "@@" constants set outlives the reset.
  g_Options.drawColour = 0xFF00FF00u;
  g_Options.sleepMargin = 7;
  g_Options.versionMajor = 3;
  g_Options.versionRevision = 9;
  Options_Reset();
  EXPECT_EQ(g_Options.drawColour, 0xFF00FF00u);
  EXPECT_EQ(g_Options.sleepMargin, 7);
  EXPECT_EQ(g_Options.versionMajor, 3);
  EXPECT_EQ(g_Options.versionRevision, 9);
}

TEST_F(GameHeaderTest, OptionsIniTable) {
  const struct {
    const char* text;
    bool clickOnTap;
    const char* displayName;  // null: unchanged
    uint32_t overlay;
    bool trace;
    const char* message;  // expected console text, or null
  } cases[] = {
      {"[IPAD_OPTIONS]\nCLICK_ON_TAP=1\n", true, nullptr, 0, false, nullptr},
      {"[Linux]\nDisplayName=My Game\nDebug=1\nTrace=1\n", false, "My Game", 0x40000002u, true,
       "INI DisplayName=My Game\n"},
      {"[Linux]\nDebug=0\nTrace=0\nOrientPortrait=True\n", false, nullptr, 0, false, nullptr},
      {"[Any]\nPreGraphicsInitFile=a.so|b.so\nPreGraphicsInitArg=x\n", false, nullptr, 0, false,
       "Failed to initialized extension, tried files: a.so|b.so.\n"},
  };
  for (const auto& c : cases) {
    g_ClickOnTap = false;
    OverlayFlags = 0;
    // Starts as true so that "Trace=0" is seen to turn it off and a text without the key is seen
    // to leave it alone.
    g_CommandLine.trace = true;
    // Drops the name set by the case before, which would otherwise still be there.
    GameHeader_SetDisplayName(nullptr);
    g_log.clear();
    IniFile ini;
    ASSERT_TRUE(ini.InitFromText(c.text));
    Options_ApplyIni(&ini, c.text);
    EXPECT_EQ(g_ClickOnTap, c.clickOnTap) << c.text;
    if (c.displayName != nullptr) {
      EXPECT_STREQ(g_GameHeader.displayName, c.displayName) << c.text;
    }
    EXPECT_EQ(OverlayFlags, c.overlay) << c.text;
    // Trace is only touched when the key is there.
    bool hasTrace = std::strstr(c.text, "Trace=") != nullptr;
    EXPECT_EQ(g_CommandLine.trace, hasTrace ? c.trace : true) << c.text;
    if (c.message != nullptr) {
      EXPECT_NE(g_log.find(c.message), std::string::npos) << g_log;
    }
  }
  // TearDown does not reset the trace switch or the overlay flags, so the test clears them itself.
  g_CommandLine.trace = false;
  OverlayFlags = 0;
}

// The Linux section's start-up settings alone: the name and the pre-graphics
// libraries, not the touch, overlay or trace settings of the same file.
TEST_F(GameHeaderTest, LinuxSectionReadsTheNameAndThePreGraphicsLibrariesOnly) {
  // The library key stands in "[Other]", so its message below shows that it is found outside the
  // Linux section too. "Debug=1" and the tap setting are there to be ignored.
  const char* text = "[IPAD_OPTIONS]\nCLICK_ON_TAP=1\n[Linux]\nDisplayName=Linux Name\nDebug=1\n"
                     "[Other]\nPreGraphicsInitFile=none.so\n";
  g_ClickOnTap = false;
  OverlayFlags = 0;
  GameHeader_SetDisplayName(nullptr);
  g_log.clear();
  IniFile ini;
  ASSERT_TRUE(ini.InitFromText(text));
  // Takes both the parsed file and its raw text, which must be the same content.
  Options_ReadLinuxSection(&ini, text);
  EXPECT_STREQ(g_GameHeader.displayName, "Linux Name");
  EXPECT_NE(g_log.find("INI DisplayName=Linux Name\n"), std::string::npos) << g_log;
  EXPECT_NE(g_log.find("Failed to initialized extension, tried files: none.so.\n"), std::string::npos) << g_log;
  EXPECT_FALSE(g_ClickOnTap);
  EXPECT_EQ(OverlayFlags, 0u);
}

TEST_F(GameHeaderTest, IniDisplayNameSurvivesTheHeaderRead) {
  // The name is set before the load, in the order a start-up settings file and the game file would
  // come. Reading the header must then leave it in place instead of storing its own.
  GameHeader_SetDisplayName("From Ini");
  orvbuild::GameFileBuilder b;
  b.header().display_name = "From Header";
  Load(b);
  EXPECT_STREQ(g_GameHeader.displayName, "From Ini");
}

}  // namespace
