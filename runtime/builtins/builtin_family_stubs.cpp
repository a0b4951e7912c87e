/*
 * Registers builtin families and supplies the body that stands in for a builtin without one. A
 * registrar hands over to a family's own init function, merges groups of rows through
 * Builtin_RegisterFamily, or adds a null-ended list of names bound to Builtin_NotBuilt. The order
 * of registration matters, since a name keeps its first entry. The set of builtins already
 * reported is shared by all stubs and lasts until Builtin_ResetNotBuiltReports clears it.
 */
#include "runtime/builtins/builtin_family_stubs.h"

#include <unordered_set>

#include "runtime/audio/builtins/sound_builtins.h"
#include "runtime/builtins/colour_builtins.h"
#include "runtime/builtins/core_families.h"
#include "runtime/builtins/display_builtins.h"
#include "runtime/builtins/gpu_state_builtins.h"
#include "runtime/builtins/matrix_builtins.h"
#include "runtime/builtins/sprite_draw_builtins.h"
#include "runtime/builtins/text_builtins.h"
#include "runtime/net/builtins/network_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/function_registry.h"

Mutex* g_pBufferMutex = nullptr;
Mutex* g_pSocketMutex = nullptr;

namespace {

// Holds the addresses taken from g_CurrentBuiltin, not names, so telling builtins apart costs no
// text comparison.
std::unordered_set<const void*> s_reported;

// A name registered already keeps its first entry; the stub is reported, as
// the families' rows are.
void AddStub(const char* name) {
  // The count -1 accepts any number of arguments, because a list of names carries no counts.
  if (!Function_AddIfNew(name, &Builtin_NotBuilt, -1)) {
    g_Console->Output("Builtin stub %s is registered already\n", name);
  }
}

void AddAll(const char* const* names) {
  for (; *names != nullptr; ++names) AddStub(*names);
}

}  // namespace

void Builtin_NotBuilt(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Set before the early return below, so the later calls that print nothing still answer
  // undefined.
  RValue_SetUndefined(&result);
  // Once per builtin: a game calls the same builtins every frame.
  if (!s_reported.insert(g_CurrentBuiltin).second) return;
  g_Console->Output("%s is not built yet\n", Function_GetName(g_CurrentBuiltin));
}

void Builtin_ResetNotBuiltReports() { s_reported.clear(); }

void Math_RegisterBuiltins() { Function_Math_Init(); }
void Graphics_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      Colour_Builtins(),
      Text_DrawBuiltins(),
      Sprite_DrawBuiltins(),
      Display_Builtins(),
      BuiltinGroup_Stubs(kStubNamesGraphics),
  };
  Builtin_RegisterFamily("Graphics", groups);
}
void Resource_RegisterBuiltins() { Function_Resource_Init(); }
void Matrix_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Matrix_Builtins(), Gpu_Builtins(), BuiltinGroup_Stubs(kStubNamesMatrix)};
  Builtin_RegisterFamily("Matrix", groups);
  MatrixStack_Reset();
}
void Particle_RegisterBuiltins() { AddAll(kStubNamesParticle); }

void Misc_RegisterBuiltins() {
  // The init comes first: the replacement swaps the function of a row that must already be in the
  // table.
  Function_Misc_Init();
  // Built by the script runtime; its row stays where this family puts it.
  Function_Replace("debug_get_callstack", F_DebugGetCallstack);
}

void Time_RegisterBuiltins() { AddAll(kStubNamesTime); }
void Sound_RegisterBuiltins() { Sound_RegisterFunctions(); }
void Physics_RegisterBuiltins() { AddAll(kStubNamesPhysics); }

void VertexBuffer_RegisterBuiltins() { AddAll(kStubNamesVertexBuffer); }

void Network_RegisterBuiltins() {
  // Made once: registering again keeps the existing mutex, so pointers to it stay good.
  if (g_pSocketMutex == nullptr) g_pSocketMutex = new Mutex("SocketMutex");
  Network_RegisterFunctions();
}

void VertexFormat_RegisterBuiltins() { AddAll(kStubNamesVertexFormat); }
void Rollback_RegisterBuiltins() { AddAll(kStubNamesRollback); }
void Wallpaper_RegisterBuiltins() { AddAll(kStubNamesWallpaper); }

void Builtin_AddStubs(const char* const* names) { AddAll(names); }
