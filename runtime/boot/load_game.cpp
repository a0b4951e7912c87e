/*
 * Brings the game data block into memory for one pass and keeps what belongs to it: the link
 * record, the options file and the debug side file. RunnerLoadGame settles the path, applies the
 * options, reads the side file and then the block, ending the process if there is no block. The
 * results live in file-level variables that the getters hand out without copying. UnloadGameData
 * drops them together, so pointers obtained from the getters must not outlive it.
 */
#include "runtime/boot/load_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/input/click_on_tap.h"
#include "runtime/io/extension_calls.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/ini_file.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/timing.h"
#include "runtime/script/code_link.h"

namespace {

// Either a heap block from LoadSave_ReadFile or the data embedded in the program, which must not
// be freed. UnloadGameData tells them apart by comparing with the link record.
uint8_t* s_gameData = nullptr;
size_t s_gameDataSize = 0;
char* s_gamePathCopy = nullptr;
IniFile* s_optionsIni = nullptr;
CompiledCodeLink* s_link = nullptr;

// Debug side file and its tables.
uint8_t* s_sideData = nullptr;
size_t s_sideSize = 0;
// The debug lookup has two levels: an entry table indexed by code unit gives a position in the
// offset table, and that gives a byte offset into the side file. These pointers and the name
// tables point into s_sideData and own nothing.
uint32_t s_dbgiEntryCount = 0;
const uint8_t* s_dbgiEntries = nullptr;
uint32_t s_dbgiOffsetCount = 0;
const uint8_t* s_dbgiOffsets = nullptr;
const uint8_t* s_instNames = nullptr;
uint32_t s_instLength = 0;
const uint8_t* s_scptNames = nullptr;
uint32_t s_scptLength = 0;

// Copies the bytes because chunk data need not be aligned for a direct 32-bit read.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Clears the tables together with the block they point into. It also runs before each new read, so
// a game without a side file doesn't see the tables of an earlier one.
void ForgetSideFile() {
  MemoryManager::Free(s_sideData);
  s_sideData = nullptr;
  s_sideSize = 0;
  s_dbgiEntryCount = s_dbgiOffsetCount = 0;
  s_dbgiEntries = s_dbgiOffsets = nullptr;
  s_instNames = s_scptNames = nullptr;
  s_instLength = s_scptLength = 0;
}

// "True" and "False" as written, else the integer's truth.
bool IniTruth(const char* value) {
  if (std::strcmp(value, "True") == 0) return true;
  if (std::strcmp(value, "False") == 0) return false;
  return std::atoi(value) != 0;
}

// The section names of an INI text in order of appearance (the file object offers
// lookups by name only).
std::vector<std::string> SectionNames(const char* text) {
  std::vector<std::string> names;
  if (text == nullptr) return names;
  for (const char* line = text; *line != '\0';) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = std::strpbrk(p, "\r\n");
    size_t lineLength = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    if (*p == '[') {
      // The search stops at the end of the line, so an unclosed bracket yields no name. For
      // "[Linux]" it covers the six characters after the bracket and keeps five.
      const void* close = std::memchr(p + 1, ']', lineLength > 0 ? lineLength - 1 : 0);
      if (close != nullptr) names.emplace_back(p + 1, static_cast<const char*>(close) - (p + 1));
    }
    if (end == nullptr) break;
    // Steps over one line-end character. With "\r\n" an empty line is seen in between, which adds
    // no name.
    line = end + 1;
  }
  return names;
}

// The path with its last slash (else backslash) and everything after it replaced.
std::string BesideFile(const char* path, const char* name) {
  // A backslash counts only when the path has no slash at all. "games/demo.dat" with "options.ini"
  // gives "games/options.ini".
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strrchr(path, '\\');
  if (slash == nullptr) return std::string();
  return std::string(path, static_cast<size_t>(slash - path)) + "/" + name;
}

void ReadOptionsIni(const char* gamePath) {
  delete s_optionsIni;
  s_optionsIni = nullptr;
  std::string iniPath = BesideFile(gamePath, "options.ini");
  // A game path without a separator looks for no options file.
  if (iniPath.empty()) return;
  g_DebugConsole->Output("Checking if INIFile exists at %s\n", iniPath.c_str());
  if (!LoadSave_BundleFileExists(iniPath.c_str())) return;
  g_DebugConsole->Output("INIFile %s Exists, loading....\n", iniPath.c_str());
  s_optionsIni = new IniFile(iniPath.c_str(), true, true);
  size_t size = 0;
  // The text is read besides the parsed object because the section names can be listed only from
  // it. It is needed just for the call below, while the object is kept for GameData_OptionsIni.
  char* text = LoadSave_ReadBundleFile(iniPath.c_str(), &size);
  Options_ApplyIni(s_optionsIni, text);
  MemoryManager::Free(text);
}

void ReadSideFile(const char* gamePath) {
  ForgetSideFile();
  // The last dot is replaced along with what follows: "games/demo.dat" looks for
  // "games/demo.qkdebug". A path without a dot has no side file.
  const char* dot = std::strrchr(gamePath, '.');
  if (dot == nullptr) return;
  std::string sidePath = std::string(gamePath, static_cast<size_t>(dot - gamePath)) + ".qkdebug";
  if (!LoadSave_BundleFileExists(sidePath.c_str())) return;
  size_t size = 0;
  char* block = LoadSave_ReadBundleFile(sidePath.c_str(), &size);
  // Ownership passes on here, so the block must not be freed in this function, whatever the
  // result.
  if (block != nullptr) GameData_ReadDebugSideFile(reinterpret_cast<uint8_t*>(block), size);
}

}  // namespace

void Options_ReadLinuxSection(IniFile* ini, const char* text) {
  if (ini == nullptr) return;
  // The display name is what the window is created with, so this names the
  // window as well as the game.
  if (ini->FindValue("Linux", "DisplayName") != nullptr) {
    const char* name = ini->ReadString("Linux", "DisplayName", "");
    GameHeader_SetDisplayName(name);
    g_Console->Output("INI DisplayName=%s\n", name);
  }
  // Visits every section, not just "Linux", in the order of the text; sections without the key are
  // passed over.
  for (const std::string& section : SectionNames(text)) {
    if (ini->FindValue(section.c_str(), "PreGraphicsInitFile") == nullptr) continue;
    Extension_PreGraphicsInit(ini->ReadString(section.c_str(), "PreGraphicsInitFile", ""),
                              "PreGraphicsInitialisation",
                              ini->ReadString(section.c_str(), "PreGraphicsInitArg", ""));
  }
}

void Options_ApplyIni(IniFile* ini, const char* text) {
  if (ini == nullptr) return;
  g_ClickOnTap = ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0) != 0;
  Options_ReadLinuxSection(ini, text);
  // The orientation keys reach the platform's orientation hook, which does nothing
  // on this platform; they are read so that a malformed value is harmless.
  for (const char* key : {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait", "OrientPortraitFlipped"}) {
    (void)IniTruth(ini->ReadString("Linux", key, "0"));
  }
  // Sets the overlay flags when the key is non-zero; zero or a missing key leaves them as they
  // were.
  if (ini->ReadInt("Linux", "Debug", 0) != 0) OverlayFlags = 0x40000002u;
  // A key that is present overrides the command line in both directions, so 0 turns tracing off; a
  // missing key keeps the command line's choice.
  if (ini->FindValue("Linux", "Trace") != nullptr) g_CommandLine.trace = ini->ReadInt("Linux", "Trace", 0) != 0;
}

bool GameData_ReadDebugSideFile(uint8_t* block, size_t size) {
  ForgetSideFile();
  if (block == nullptr) return false;
  if (!GameData_SizeMatches(block, size)) {
    // A side file that does not match is ignored.
    MemoryManager::Free(block);
    return false;
  }
  // Stored before the walk, since the tables found there point into this block.
  s_sideData = block;
  s_sideSize = size;
  GameData_WalkChunks(block, size, [&](const GameDataChunk& c) {
    g_DebugConsole->Output("Process Chunk: %s   %d\n", GameData_TagText(c.tag).text, static_cast<int>(c.length));
    if (c.length == 0) return;
    if (c.tag == gamedata::MakeTag('D', 'B', 'G', 'I')) {
      // Counts are held in 64 bits so that 4 * n can't wrap: 0x40000000 entries would come to 0
      // bytes in 32 bits and pass the length test.
      uint64_t n = c.length >= 4 ? ReadU32(c.data) : 0;
      if (4 + 4 * n + 4 > c.length) return;
      uint64_t m = ReadU32(c.data + 4 + 4 * n);
      if (8 + 4 * n + 4 * m > c.length) return;
      // Set after both length tests, so a damaged chunk leaves the tables empty. With 3 entries
      // and 2 offsets the chunk needs 28 bytes: the entries start at byte 4 and the offsets at 20.
      s_dbgiEntryCount = static_cast<uint32_t>(n);
      s_dbgiEntries = c.data + 4;
      s_dbgiOffsetCount = static_cast<uint32_t>(m);
      s_dbgiOffsets = c.data + 8 + 4 * n;
    } else if (c.tag == gamedata::MakeTag('I', 'N', 'S', 'T')) {
      s_instNames = c.data;
      s_instLength = c.length;
    } else if (c.tag == gamedata::MakeTag('S', 'C', 'P', 'T') && c.length >= 4) {
      s_scptNames = c.data + 4;
      s_scptLength = c.length - 4;
    }
  });
  return true;
}

// Each step is checked against its own table. If entry 5 holds 2 and offset 2 holds 300, the
// result is byte 300 of the whole side file, not of the chunk.
const uint8_t* LoadGameData_GetDebugInfo(int32_t codeIndex) {
  if (codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= s_dbgiEntryCount) return nullptr;
  uint32_t entry = ReadU32(s_dbgiEntries + 4 * static_cast<size_t>(codeIndex));
  if (entry >= s_dbgiOffsetCount) return nullptr;
  uint32_t offset = ReadU32(s_dbgiOffsets + 4 * static_cast<size_t>(entry));
  return offset < s_sideSize ? s_sideData + offset : nullptr;
}

const uint8_t* GameData_DebugSideFile(size_t* size) {
  if (size != nullptr) *size = s_sideData != nullptr ? s_sideSize : 0;
  return s_sideData;
}

const uint8_t* GameData_DebugInstanceNames(uint32_t* length) {
  if (length != nullptr) *length = s_instLength;
  return s_instNames;
}

const uint8_t* GameData_DebugScriptNames(uint32_t* length) {
  if (length != nullptr) *length = s_scptLength;
  return s_scptNames;
}

void RunnerLoadGame() {
  const char* gamePath = g_CommandLine.gamePath;
  g_DebugConsole->Output("RunnerLoadGame: %s\n", gamePath != nullptr ? gamePath : "(null)");
  delete s_link;
  s_link = new CompiledCodeLink();
  // The link record is filled first because its embedded data, when present, replaces the file
  // read and makes a game path unnecessary.
  CompiledCode_InitLink(s_link);
  GameData_SetLink(s_link);

  char path[kLoadSavePathSize] = "";
  if (s_link->embeddedData != nullptr) {
    std::snprintf(path, sizeof path, "%s", Platform_GetExeName());
  } else if (gamePath != nullptr && gamePath[0] != '\0') {
    if (!LoadSave_WorkingDirectoryIsSet()) LoadSave_SetWorkingDirectoryFromPath(gamePath);
    // The exact spelling first, so a game file named in capitals is still found.
    if (!LoadSave_ResolveBundlePath(gamePath, path, sizeof path)) {
      LoadSave_GetSavePath(path, gamePath);
      g_DebugConsole->Output("not in bundle\n");
    }
    g_DebugConsole->Output("RunnerLoadGame() - %s\n", path);
  } else {
    // No file picker on this platform: nothing to run, with or without -headless.
    std::exit(1);
  }
  if (!LoadSave_WorkingDirectoryIsSet()) LoadSave_SetWorkingDirectoryFromPath(path);
  // The options and side file are looked for beside the path as given, while the block is read
  // from the resolved one. Without a game path both are the program's own name.
  const char* usePath = gamePath != nullptr && gamePath[0] != '\0' ? gamePath : path;

  g_DebugConsole->Output("QkG Game launching. Game file: %s\n", usePath);
  // Applied before the block is read, so the display name and trace setting are in place early.
  ReadOptionsIni(usePath);
  ReadSideFile(usePath);

  int64_t start = Timing_GetMicroseconds();
  uint8_t* data = nullptr;
  size_t size = 0;
  if (s_link->embeddedData != nullptr) {
    data = const_cast<uint8_t*>(s_link->embeddedData);
    size = static_cast<size_t>(s_link->embeddedDataSize);
  } else {
    data = reinterpret_cast<uint8_t*>(LoadSave_ReadFile(path, &size));
    if (data == nullptr) {
      g_Console->Output("FAILED to load File %s\n", path);
    } else {
      g_DebugConsole->Output("Loaded File %s(%d)\n", path, static_cast<int>(size));
    }
    g_DebugOverlayGameDataBytes = static_cast<int64_t>(size) + 128;
  }
  g_Console->Output("Reading File %s took %d ms\n", path,
                    static_cast<int>((Timing_GetMicroseconds() - start) / 1000));

  if (data == nullptr) {
    char message[1024];
    // The text before the path takes 23 characters; with at most 1000 of the path and the
    // terminator it fills the 1024 bytes exactly.
    std::snprintf(message, sizeof message, "Unable to find game!!: %.1000s", usePath);
    ShowMessage(message);
    std::exit(1);
  }
  // Embedded data gives the same pointer on every load, and the comparison keeps it from being
  // freed while still in use.
  if (s_gameData != nullptr && s_gameData != data) MemoryManager::Free(s_gameData);
  s_gameData = data;
  s_gameDataSize = size;
  if (s_gamePathCopy == nullptr) s_gamePathCopy = EngineString_Dup(usePath, __FILE__, __LINE__);
}

// The kept tables and the header go before the block that holds their data.
void UnloadGameData() {
  GameData_ForgetTables();
  GameHeader_Free();
  // Has to come before the link record is deleted, as the comparison reads its embedded data
  // pointer.
  if (s_link == nullptr || s_gameData != s_link->embeddedData) MemoryManager::Free(s_gameData);
  s_gameData = nullptr;
  s_gameDataSize = 0;
  delete s_link;
  s_link = nullptr;
  GameData_SetLink(nullptr);
  delete s_optionsIni;
  s_optionsIni = nullptr;
  ForgetSideFile();
  EngineString_Free(s_gamePathCopy);
}

// Valid until UnloadGameData or until a later RunnerLoadGame puts another block in its place; the
// caller doesn't own it.
uint8_t* GameData_Block() { return s_gameData; }
size_t GameData_Size() { return s_gameDataSize; }
const char* GameData_Path() { return s_gamePathCopy; }
IniFile* GameData_OptionsIni() { return s_optionsIni; }
