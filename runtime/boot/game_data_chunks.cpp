#include "runtime/boot/game_data_chunks.h"

#include "runtime/boot/init_functions.h"
#include "runtime/builtins/store_flag.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/method_value.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/string_parse.h"

namespace {

ChunkReader ReaderOf(const GameChunk& c, const char* tag) {
  return ChunkReader{c.block, c.blockSize, c.data, c.length, tag};
}

// A kept table: {u32 count, count u32 words}, the count cut to what the chunk holds.
bool KeepTable(const GameChunk& c, const char* tag, int32_t* count, const uint8_t** table) {
  ChunkReader r = ReaderOf(c, tag);
  *count = r.CountedTable(0, table);
  ChunkReader_ReportDamage(r);
  return true;
}

}  // namespace

bool GameData_PreScanHeader(const GameChunk& c) {
  g_DebugConsole->Output("Get Header Information\n");
  GameHeader_Read(c.data, c.length, c.block, c.blockSize);
  g_GameData.gen8 = c.data;
  g_GameData.bytecodeFormat = g_GameHeader.formatVersion > 14;
  Variable_SetBytecodeVersion(g_GameHeader.formatVersion);
  // This game's header decides, with "-steam": nothing is left from an earlier game.
  g_StoreFlag = g_CommandLine.storeFlag || (g_GameHeader.windowFlags & gamedata::WINDOW_STORE) != 0;
  g_DebugConsole->Output("InitKwLFunctions\n");
  InitKwLFunctions();
  return true;
}

bool GameData_KeepStrings(const GameChunk& c) {
  g_DebugConsole->Output("ID_STRG\n");
  return KeepTable(c, "STRG", &g_GameData.stringCount, &g_GameData.stringOffsets);
}

bool GameData_LoadHeader(const GameChunk& c) {
  GEN8_Load(c.data, c.length, c.block, c.blockSize);
  // New instances take the numbers after the highest one the rooms use.
  Instance_SetIdCounter(static_cast<int32_t>(g_GameHeader.instanceIdCounter & 0x7FFFFFFFu));
  Room_SetSecondIdCounter(static_cast<int32_t>(g_GameHeader.secondIdCounter & 0x7FFFFFFFu));
  return true;
}

bool GameData_LoadOptions(const GameChunk& c) {
  if (!OPTN_Load(c.data, c.length, c.block, c.blockSize)) return true;
  // "@@SleepMargin" replaces a "-sleepmargin" value.
  if (g_Options.sleepMarginSet) g_SleepMargin = g_Options.sleepMargin;
  if (g_Options.drawColourSet) GR_Draw_TakeOptionColour(g_Options.drawColour);
  // The language options of the values the game was made with.
  g_ArrayCopyOnWrite = Options_Flag(kOptionArraysCopyOnWrite);
  g_StrictNumberParse = !Options_Flag(kOptionLenientNumbers);
  g_MethodCallOther = !Options_Flag(kOptionMethodOtherKept);
  return true;
}

bool GameData_KeepGlobalInit(const GameChunk& c) {
  return KeepTable(c, "GLOB", &g_GameData.globalInitCount, &g_GameData.globalInitIds);
}

bool GameData_KeepGameEnd(const GameChunk& c) {
  return KeepTable(c, "GMEN", &g_GameData.gameEndCount, &g_GameData.gameEndIds);
}

bool GameData_KeepFeatures(const GameChunk& c) {
  ChunkReader r = ReaderOf(c, "FEAT");
  const uint8_t* table = nullptr;
  const int32_t count = r.CountedTable(0, &table);
  MemoryManager::Free(g_GameData.features);
  g_GameData.features = nullptr;
  g_GameData.featureCount = 0;
  if (count > 0) {
    g_GameData.features = static_cast<const char**>(
        MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    if (g_GameData.features != nullptr) {
      // Entries naming one long text again and again run out of this.
      ChunkBudget texts = ChunkBudget::ForBlock(c.blockSize);
      for (int32_t i = 0; i < count; ++i) g_GameData.features[i] = texts.Text(c.block, c.blockSize, r.U32(4 + 4ull * i));
      g_GameData.featureCount = count;
    }
  }
  ChunkReader_ReportDamage(r);
  return true;
}

bool GameData_KeepTexturePages(const GameChunk& c) {
  g_GameData.tpag = c.data;
  g_GameData.tpagLength = c.length;
  return true;
}

bool GameData_ReadNineSlices(const GameChunk&) {
  g_Console->Output("Nine-slice resource type not handled yet\n");
  return true;
}

bool GameData_ReadExtensions(const GameChunk& c) {
  Extension_Load(c.data, c.length, c.block, c.blockSize);
  Extension_LoadNativeLibraries();
  return true;
}

void GameData_BeginLoad() {
  // The language options come from kept option bits, so they stay as an
  // earlier load left them until this load's options chunk says otherwise.
  Options_Reset();
}
