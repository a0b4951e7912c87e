#include "runtime/platform/game_header.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/audio/audio.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/views.h"

GameHeader g_GameHeader;
GameOptions g_Options;

namespace {

// "options.ini" DisplayName wins over the header's, whichever is read first.
char* s_iniDisplayName = nullptr;

constexpr uint64_t kResetOptionBits = (1ull << kOptionShowCursor) | (1ull << 9);
// Bits 27 to 36 (the collision mode and the language options among them)
// outlive a reload until the next options chunk sets them.
constexpr uint64_t kKeptOptionBits = ((1ull << 10) - 1) << 27;

void FreeConstants() {
  for (int32_t i = 0; i < g_Options.constantCount; ++i) {
    if (g_Options.constantNames != nullptr) MemoryManager::Free(g_Options.constantNames[i]);
    if (g_Options.constantValues != nullptr) MemoryManager::Free(g_Options.constantValues[i]);
  }
  MemoryManager::Free(g_Options.constantNames);
  MemoryManager::Free(g_Options.constantValues);
  g_Options.constantNames = nullptr;
  g_Options.constantValues = nullptr;
  g_Options.constantCount = 0;
}

// Both arrays sized for `count` entries, cleared.
bool SizeConstants(int32_t count) {
  FreeConstants();
  if (count <= 0) return true;
  size_t bytes = sizeof(char*) * static_cast<size_t>(count);
  g_Options.constantNames = static_cast<char**>(MemoryManager::Alloc(bytes, "Files/Option/Option_Main", 214, true));
  g_Options.constantValues = static_cast<char**>(MemoryManager::Alloc(bytes, "Files/Option/Option_Main", 215, true));
  return g_Options.constantNames != nullptr && g_Options.constantValues != nullptr;
}

char* CopyText(const char* text) { return EngineString_Dup(text, __FILE__, __LINE__); }

// The bytes of one well-formed UTF-8 character at `p` (no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when it is not one.
size_t Utf8CharBytes(const unsigned char* p) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  auto cont = [&](int i, unsigned char lo, unsigned char hi) { return p[i] >= lo && p[i] <= hi; };
  if (c >= 0xC2 && c <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The project name names directories (the save area, the cache, the temporary
// directory): anything but one plain directory name of a length the system
// takes comes from a damaged header, and would make or reach directories
// elsewhere.
bool UsableProjectName(const char* name) {
  constexpr size_t kLongest = 255;
  const size_t length = strnlen(name, kLongest + 1);
  if (length > kLongest || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  for (size_t at = 0; at < length;) {
    if (p[at] < 0x20 || p[at] == 0x7F || p[at] == '/' || p[at] == '\\') return false;
    const size_t n = Utf8CharBytes(p + at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

void SetRoomOrder(const ChunkReader& r, uint32_t roomCountAt) {
  MemoryManager::Free(g_GameHeader.roomOrder);
  g_GameHeader.roomOrder = nullptr;
  g_GameHeader.roomCount = 0;
  uint32_t n = r.U32(roomCountAt);
  if (!r.Has(uint64_t(roomCountAt) + 4, uint64_t(n) * 4)) {
    r.damaged = true;
    return;
  }
  if (n == 0) return;
  auto* order = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * n, __FILE__, __LINE__, false));
  if (order == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(r.U32(uint64_t(roomCountAt) + 4 + 4ull * i));
  g_GameHeader.roomOrder = order;
  g_GameHeader.roomCount = static_cast<int32_t>(n);
}

constexpr uint32_t kMaxWindowSide = 32767;

void ReadWindow(const ChunkReader& r, uint8_t v) {
  if (v < gamedata::VERSION_WINDOW) return;
  g_GameHeader.windowWidth = r.U32(gamedata::GEN8_WINDOW_WIDTH);
  g_GameHeader.windowHeight = r.U32(gamedata::GEN8_WINDOW_HEIGHT);
  // A window (and the application surface of its size) is at most 32767 pixels
  // a side, the most a window of the display can be: a size beyond is damage,
  // and the window keeps its default for that side.
  if (g_GameHeader.windowWidth > kMaxWindowSide || g_GameHeader.windowHeight > kMaxWindowSide) {
    g_Console->Output("Damaged game data: the window size %u by %u cannot be a window's; the default is used\n",
                      g_GameHeader.windowWidth, g_GameHeader.windowHeight);
    r.damaged = true;
    if (g_GameHeader.windowWidth > kMaxWindowSide) g_GameHeader.windowWidth = 0;
    if (g_GameHeader.windowHeight > kMaxWindowSide) g_GameHeader.windowHeight = 0;
  }
  g_GameHeader.windowFlags = r.U32(gamedata::GEN8_WINDOW_FLAGS);
  if (g_CommandLine.inAWindow) g_GameHeader.windowFlags &= ~gamedata::WINDOW_FULLSCREEN;
}

// The fields every read takes: flag byte, version, names, id counters, game id.
void ReadAlways(const ChunkReader& r) {
  g_GameHeader.flagByte = r.U8(gamedata::GEN8_FLAGS);
  g_GameHeader.formatVersion = r.U8(gamedata::GEN8_VERSION);
  const char* config = r.Text(gamedata::GEN8_CONFIG_NAME);
  g_GameHeader.configName = config != nullptr ? config : "Default";
  g_GameHeader.instanceIdCounter = r.U32(gamedata::GEN8_ID_COUNTER);
  g_GameHeader.secondIdCounter = r.U32(gamedata::GEN8_SECOND_COUNTER);
  g_GameHeader.gameId = r.U32(gamedata::GEN8_GAME_ID);
  const char* project = r.Text(gamedata::GEN8_PROJECT_NAME);
  if (project != nullptr && project[0] != '\0' && !UsableProjectName(project)) {
    g_Console->Output("Damaged game data: the project name is not a usable directory name; the game has none\n");
    r.damaged = true;
    project = nullptr;
  }
  g_GameHeader.projectName = project;
  g_GameHeader.loaded = true;
}

// Room order and, from version 14, the game speed; returns the speed offset or 0.
uint32_t ReadRoomsAndSpeed(const ChunkReader& r, uint8_t v) {
  uint32_t at = gamedata::Gen8RoomCountOffset(v);
  SetRoomOrder(r, at);
  if (v < gamedata::VERSION_GEN8_SPEED) return 0;
  uint32_t speedAt = at + 44 + 4 * static_cast<uint32_t>(g_GameHeader.roomCount);
  g_GameHeader.gameSpeed = r.F32(speedAt);
  if (!GameTimer::UsableFPS(g_GameHeader.gameSpeed)) {
    // No clock steps at that speed (not a number, or a step past 64 bits): the
    // field is damage, and the game runs unpaced.
    r.damaged = true;
    g_GameHeader.gameSpeed = 0.0f;
    return 0;
  }
  return speedAt;
}

}  // namespace

void ChunkReader_ReportDamage(const ChunkReader& reader) {
  if (reader.damaged) {
    g_Console->Output(
        "Damaged game data: chunk %s has fields, counts or offsets that its data cannot hold; they were not read\n",
        reader.tag);
  }
}

const char* GameHeader_GetProjectName() { return g_GameHeader.projectName; }

bool GameHeader_DebugMode() { return (g_GameHeader.flagByte & gamedata::GEN8_FLAG_NO_DEBUG) == 0; }

void GameHeader_Read(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "GEN8"};
  ReadAlways(r);
  uint8_t v = g_GameHeader.formatVersion;
  ReadWindow(r, v);
  g_GameHeader.displayName = s_iniDisplayName;
  if (s_iniDisplayName == nullptr && v >= gamedata::VERSION_DISPLAY_NAME) {
    g_GameHeader.displayName = r.Text(gamedata::GEN8_DISPLAY_NAME);
  }
  g_GameHeader.optionFlagsWord = v >= gamedata::VERSION_OPTION_FLAGS ? r.U64(gamedata::GEN8_OPTION_FLAGS) : ~0ull;
  g_GameHeader.debuggerPort = v >= 14 ? r.U32(gamedata::GEN8_DEBUGGER_PORT) : 0;
  ReadRoomsAndSpeed(r, v);
  ChunkReader_ReportDamage(r);
}

bool GEN8_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "GEN8"};
  ReadAlways(r);
  uint8_t v = g_GameHeader.formatVersion;
  ReadWindow(r, v);
  if (ReadRoomsAndSpeed(r, v) != 0) g_GameTimer.SetFPS(g_GameHeader.gameSpeed);
  ChunkReader_ReportDamage(r);
  return true;
}

void Options_Reset() {
  FreeConstants();
  g_Options.bits = kResetOptionBits | (g_Options.bits & kKeptOptionBits);
  g_Options.windowColour = 0xFFFFFF;
  // The values of "@@DrawColour", "@@SleepMargin" and the version constants
  // stay as an earlier load left them; only the marks of what this load's
  // chunk sets start clear.
  g_Options.drawColourSet = false;
  g_Options.sleepMarginSet = false;
  // The reset turns the error dialog back on, whatever "-noerrors" said.
  g_CommandLine.errorDialog = true;
}

bool OPTN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "OPTN"};
  if (static_cast<int32_t>(r.U32(gamedata::OPTN_MARKER)) >= 0) {
    SizeConstants(g_Options.constantCount);
    return true;
  }
  if (r.U32(gamedata::OPTN_VERSION) != gamedata::OPTN_VERSION_VALUE) return false;

  uint64_t bits = r.U64(gamedata::OPTN_BITS);
  if (g_CommandLine.inAWindow) bits &= ~(1ull << kOptionFullScreenKept);
  if (g_CommandLine.wallpaper) bits &= ~(1ull << kOptionSavePathsAsGiven);
  g_Options.bits = bits;
  Audio_SetThrowOnError((bits >> kOptionAudioErrorsQuiet & 1) == 0);
  g_Options.windowColour = r.U32(gamedata::OPTN_WINDOW_COLOUR);
  Window_SetColour(g_Options.windowColour);

  uint32_t count = r.U32(gamedata::OPTN_CONSTANT_COUNT);
  if (!r.Has(gamedata::OPTN_CONSTANTS, uint64_t(count) * 8)) {
    r.damaged = true;
    count = (length > gamedata::OPTN_CONSTANTS ? length - gamedata::OPTN_CONSTANTS : 0) / 8;
  }
  // Names and values are read once and copied: entries naming one long text
  // again and again run out of what the block can pay for.
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  std::vector<const char*> names(count), values(count);
  for (uint32_t i = 0; i < count; ++i) {
    names[i] = texts.Text(block, blockSize, r.U32(gamedata::OPTN_CONSTANTS + 8ull * i));
    values[i] = texts.Text(block, blockSize, r.U32(gamedata::OPTN_CONSTANTS + 8ull * i + 4));
  }
  auto nameAt = [&](uint32_t i) { return names[i]; };
  auto valueAt = [&](uint32_t i) { return values[i]; };
  auto isApplied = [](const char* name) {
    return std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0;
  };

  int32_t userCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = nameAt(i);
    const char* value = valueAt(i);
    if (name == nullptr) continue;
    if (value == nullptr) value = "";
    if (std::strcmp(name, "@@SleepMargin") == 0) {
      g_Options.sleepMargin = std::atoi(value);
      g_Options.sleepMarginSet = true;
    } else if (std::strcmp(name, "@@DrawColour") == 0) {
      g_Options.drawColour = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
      g_Options.drawColourSet = true;
    } else {
      ++userCount;
    }
  }
  SizeConstants(userCount);
  int32_t stored = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = nameAt(i);
    const char* value = valueAt(i);
    if (name == nullptr || isApplied(name)) continue;
    if (value == nullptr) value = "";
    if (std::strcmp(name, "@@VersionMajor") == 0) g_Options.versionMajor = std::atoi(value);
    else if (std::strcmp(name, "@@VersionMinor") == 0) g_Options.versionMinor = std::atoi(value);
    else if (std::strcmp(name, "@@VersionBuild") == 0) g_Options.versionBuild = std::atoi(value);
    else if (std::strcmp(name, "@@VersionRevision") == 0) g_Options.versionRevision = std::atoi(value);
    if (g_Options.constantNames == nullptr || stored >= userCount) continue;
    g_Options.constantNames[stored] = CopyText(name);
    g_Options.constantValues[stored] = CopyText(value);
    ++stored;
  }
  g_Options.constantCount = stored;
  ChunkReader_ReportDamage(r);
  return true;
}

void GameHeader_SetDisplayName(const char* name) {
  EngineString_Set(s_iniDisplayName, name, __FILE__, __LINE__);
  g_GameHeader.displayName = s_iniDisplayName;
}

void GameHeader_Free() {
  MemoryManager::Free(g_GameHeader.roomOrder);
  EngineString_Free(s_iniDisplayName);
  FreeConstants();
  g_GameHeader = GameHeader{};
}
