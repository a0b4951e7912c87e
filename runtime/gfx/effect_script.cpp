#include "runtime/gfx/effect_script.h"

#include "runtime/gfx/effect_instance.h"
#include "runtime/script/script_table.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/struct.h"

namespace {

// The instance of the engine's internal object that constructors run with as
// other; kept alive as a collector root for the game's life.
CInstance* g_hostInstance = nullptr;

CInstance* HostInstance() {
  if (g_hostInstance == nullptr) {
    g_hostInstance = new CInstance(0, 0, 0, g_ObjectInternalIndex, false);
    GCRootContainer_Add(g_hostInstance);
  }
  return g_hostInstance;
}

void DisposeEffect(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  RValue_SetUndefined(&result);
  Effect_CallMethod(reinterpret_cast<QkObjectBase*>(self), "cleanup", 0, nullptr);
}

}  // namespace

QkObjectBase* EffectScript_Construct(const EffectDescription& description) {
  // The name is taken with or without its compiled-code prefix.
  const int32_t script = Script_FindId(description.scriptName.c_str());
  if (script < 0) return nullptr;
  RValue result, argument;
  RValue_SetUndefined(&result);
  argument.kind = VALUE_INT32;
  argument.flags = 0;
  argument.i32 = script;
  F_NewKwLObject(result, HostInstance(), HostInstance(), 1, &argument);
  if (RValue_Kind(&result) != VALUE_OBJECT || result.obj == nullptr) {
    RValue_Free(&result);
    return nullptr;
  }
  QkObjectBase* host = result.obj;
  GCOwnerScope owner(host);
  QkObjectBase* dispose = Function_CreateNative(DisposeEffect, 0, false);
  GCOwnerScope held(dispose);
  host->AddObjectMember("@@Dispose@@", dispose, 0);
  RValue_Free(&result);
  return host;
}

void Effect_CallMethod(QkObjectBase* host, const char* name, int argc, RValue* args) {
  if (host == nullptr) return;
  const RValue* member = host->FindMember(name);
  if (member == nullptr || !Method_IsMethod(member)) return;
  RValueTemp result;  // released also when the method raises
  // The member is read again by the call: keep the host alive through it.
  GCOwnerScope owner(host);
  Method_CallIfCallable(reinterpret_cast<CInstance*>(host), &result.v, member, argc, args);
}

void EffectScript_ReleaseHost() {
  if (g_hostInstance != nullptr) GCRootContainer_Remove(g_hostInstance);
  g_hostInstance = nullptr;
}
