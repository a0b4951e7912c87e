#include "runtime/builtins/builtin_family_stubs.h"

#include <cstring>
#include <unordered_set>

#include "runtime/builtins/store_flag_stub.h"
#include "runtime/builtins/string_builtin_stub.h"
#include "runtime/platform/console.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/exception.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

Mutex* g_pBufferMutex = nullptr;
Mutex* g_pSocketMutex = nullptr;

namespace {

std::unordered_set<const void*> s_reported;

// A name some built area registered already keeps its real builtin.
void AddStub(const char* name) {
  if (Function_FindBuiltin(name) < 0) Function_Add(name, &Builtin_NotBuilt, -1, false);
}

void AddAll(const char* const* names) {
  for (; *names != nullptr; ++names) AddStub(*names);
}

bool IsExternalCall(const char* name) {
  return std::strcmp(name, "external_define") == 0 || std::strcmp(name, "external_call") == 0 ||
         std::strcmp(name, "external_free") == 0;
}

}  // namespace

void Builtin_NotBuilt(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetUndefined(&result);
  // Once per builtin: a game calls the same builtins every frame.
  if (!s_reported.insert(g_CurrentBuiltin).second) return;
  g_Console->Output("%s is not built yet\n", Function_GetName(g_CurrentBuiltin));
}

void Builtin_ResetNotBuiltReports() { s_reported.clear(); }

void Builtin_AddStubNames(const char* const* names) { AddAll(names); }

void Math_RegisterBuiltins() {
  // Object expressions (new, typeof, instanceof, ...) exist already.
  if (Function_FindBuiltin("@@NewKwLObject@@") < 0) Struct_RegisterBuiltins();
  AddAll(kStubNamesMath);
}
void Graphics_RegisterBuiltins() { AddAll(kStubNamesGraphics); }
void File_RegisterBuiltins() { AddAll(kStubNamesFile); }
void Resource_RegisterBuiltins() { AddAll(kStubNamesResource); }
void Interaction_RegisterBuiltins() { AddAll(kStubNamesInteraction); }
void Matrix_RegisterBuiltins() { AddAll(kStubNamesMatrix); }
void Particle_RegisterBuiltins() { AddAll(kStubNamesParticle); }

void Misc_RegisterBuiltins() {
  // The builtins of this family that exist already.
  if (Function_FindBuiltin("exception_unhandled_handler") < 0) Exception_RegisterBuiltins();
  if (Function_FindBuiltin("gc_collect") < 0) GC_RegisterBuiltins();
  if (Function_FindBuiltin("@@string@@") < 0) Function_Add("@@string@@", &F_String, -1, false);
  for (const char* const* name = kStubNamesMisc; *name != nullptr; ++name) {
    if (g_StoreFlag && IsExternalCall(*name)) continue;
    AddStub(*name);
  }
}

void Time_RegisterBuiltins() { AddAll(kStubNamesTime); }
void DS_RegisterBuiltins() { AddAll(kStubNamesDS); }
void Sound_RegisterBuiltins() { AddAll(kStubNamesSound); }
void Physics_RegisterBuiltins() { AddAll(kStubNamesPhysics); }
void Gamepad_RegisterBuiltins() { AddAll(kStubNamesGamepad); }

void Buffer_RegisterBuiltins() {
  if (g_pBufferMutex == nullptr) g_pBufferMutex = new Mutex("BufferMutex");
  AddAll(kStubNamesBuffer);
}

void VertexBuffer_RegisterBuiltins() { AddAll(kStubNamesVertexBuffer); }

void Network_RegisterBuiltins() {
  if (g_pSocketMutex == nullptr) g_pSocketMutex = new Mutex("SocketMutex");
  AddAll(kStubNamesNetwork);
}

void Shader_RegisterBuiltins() { AddAll(kStubNamesShader); }
void VertexFormat_RegisterBuiltins() { AddAll(kStubNamesVertexFormat); }
void Platform_RegisterServiceBuiltins() { AddAll(kStubNamesService); }
void Platform_RegisterOtherPlatformBuiltins() { AddAll(kStubNamesOtherPlatform); }
void Rollback_RegisterBuiltins() { AddAll(kStubNamesRollback); }
void Wallpaper_RegisterBuiltins() { AddAll(kStubNamesWallpaper); }
void Camera_RegisterBuiltins() { AddAll(kStubNamesCamera); }
