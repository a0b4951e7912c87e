#include "runtime/boot/chunk_dispatch.h"

#include <algorithm>

#include "runtime/boot/area_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/code_chunks.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_link.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"

namespace {

void ReportContainerDamage() {
  g_Console->Output("Damaged game data: a chunk runs past the end of the file\n");
}

// Hands every chunk of one phase to its reader; `unknown` counts the tags no area reads.
bool Dispatch(uint8_t* block, size_t size, ChunkPhase phase, int* unknown) {
  return GameData_WalkChunks(block, size, [&](const GameDataChunk& c) {
    TagText name = GameData_TagText(c.tag);
    if (phase == ChunkPhase::Load) {
      g_DebugConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", name.text, c.length,
                             static_cast<double>(c.length) / 1048576.0);
    }
    if (c.length == 0) return;
    const AreaChunk* reader = Boot_FindChunk(c.tag, phase);
    if (reader == nullptr) {
      if (phase == ChunkPhase::Load) {
        g_Console->Output("unknown Chunk %s:%d\n", name.text, static_cast<int>(c.tag));
        ++*unknown;
      }
      return;
    }
    if (reader->read != nullptr) reader->read(GameChunk{c.tag, c.data, c.length, block, size});
  });
}

// Variable ids of the compiled code's globals (the code's variable references
// written again with them), then the global object that holds them (the
// collector's root).
void PrepareGlobals(CompiledCodeLink* link, uint8_t* block, size_t size) {
  if (link != nullptr) {
    Variable_AssignCodeIds(link->variableRefs, link->globalNameCount, link->variableNameCapacity,
                           g_GlobalObject != nullptr);
    VARI_Rebind(block, size);
  }
  GC_BeginLoading();
  if (g_GlobalObject == nullptr) {
    int32_t slots = std::max(Variable_GetGlobalNameCount(), link != nullptr ? link->variableNameCapacity : 0);
    Variable_CreateGlobalObject(slots);
  }
  // The roots hang on the global object; a global object made before the game
  // (by an embedder) gets them too, or nothing the engine roots would survive,
  // and so does a container made before the game. They are hung again at every
  // load: the variable ids were made anew, and the member's old id may now name
  // one of the game's globals, whose first write would drop the roots.
  GCRootContainer_Create(g_GlobalObject);
}

}  // namespace

bool LoadGameData_PreScan(uint8_t* block, size_t size) {
  GameData_Remember(block, size);
  // Occurrences of an earlier file must not be written into this one.
  VARI_ForgetOccurrences();
  if (!GameData_SizeMatches(block, size)) {
    Code_Error("Error attempting to load wad file with unexpected size %d szFORM %d\n", static_cast<int>(size),
               static_cast<int>(GameData_FormLength(block, size)));
    return false;
  }
  int unknown = 0;
  const bool sound = Dispatch(block, size, ChunkPhase::PreScan, &unknown);
  if (!sound) ReportContainerDamage();
  return sound;
}

bool LoadGameData() {
  g_DebugConsole->Output("LoadGameData()\n");
  return LoadGameData_ProcessChunks(GameData_RememberedBlock(), GameData_RememberedSize());
}

bool LoadGameData_ProcessChunks(uint8_t* block, size_t size) {
  g_DebugConsole->Output("initialise everything! %p, %u\n", static_cast<void*>(block), static_cast<unsigned>(size));
  Boot_BeginLoad();
  PrepareGlobals(GameData_GetLink(), block, size);

  bool result = false;
  // A file whose size the pre-scan refused loads nothing, and has not loaded.
  if (GameData_SizeMatches(block, size)) {
    int unknown = 0;
    const bool sound = Dispatch(block, size, ChunkPhase::Load, &unknown);
    if (!sound) ReportContainerDamage();
    result = sound && unknown == 0;
  }
  Boot_EndLoad();
  GC_EndLoading(g_GlobalObject);
  return result;
}
