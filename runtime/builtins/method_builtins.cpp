// Method values from scripts' point of view: making them bound or unbound,
// calling them with arguments from an array, and reading back their function
// index and bound self.
#include "runtime/builtins/method_builtins.h"

#include "runtime/builtins/asset_lookup.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_tables.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/gfx_usage.h"
#include "runtime/particle/particle_usage.h"
#include "runtime/timesource/time_source_ops.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_error.h"
#include "runtime/script/method_call.h"
#include "runtime/script/script_table.h"
#include "runtime/value/gc.h"
#include "runtime/value/held_values.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace {

inline CScriptRef* AsFunction(QkObjectBase* object) { return reinterpret_cast<CScriptRef*>(object); }

// The unit of a script that runs as bytecode; null for a compiled script.
CCode* BytecodeUnitOf(CScript* script) {
  return script->m_code != nullptr && script->m_code->m_bytecode != nullptr ? script->m_code : nullptr;
}

// The script whose bytecode unit this is; null for a unit outside the script table.
CScript* ScriptOfUnit(CCode* code) {
  for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
    CScript* script = Script_Get(i);
    if (script != nullptr && script->m_code == code) return script;
  }
  return nullptr;
}

// `method` with a function value: a script's function is made afresh for the
// script (bound to the context when there is one); a builtin's or extension's
// comes back as it is.
void MethodForValue(RValue& result, const RValue& function, QkObjectBase* bound) {
  CScriptRef* ref = AsFunction(function.obj);
  CScript* script = nullptr;
  if (CCode* code = Method_BytecodeUnit(ref)) {
    script = ScriptOfUnit(code);
    if (script == nullptr) {
      // Bytecode outside the script table: the same function, with the new binding.
      QkObjectBase* copy = Method_Clone(function.obj);
      Method_SetBoundSelf(AsFunction(copy), bound);
      Result_SetObject(result, copy);
      return;
    }
  } else if (const auto compiled = Method_CompiledFunction(ref)) {
    script = Script_FindByFunction(reinterpret_cast<CompiledFn>(compiled));
  }
  if (script != nullptr) {
    Method_CreateForScript(&result, script, bound);
  } else {
    RValue_Assign(&result, &function);
  }
}

// `method` with a function index g and a bound self (or none). Unbound methods
// are made once per g and kept. `anyExtension`: an id above the extension base
// makes a function object even when no extension function has it (the builtin
// does so; a call of it does nothing); otherwise it names nothing callable.
void MethodForIndex(RValue& result, int32_t g, QkObjectBase* bound, bool anyExtension) {
  if (bound == nullptr) {
    if (QkObjectBase* cached = Method_FindCachedForIndex(g)) {
      Result_SetObject(result, cached);
      return;
    }
  }
  const int32_t i = g & 0xFFFFFF;
  if (g != -1 && i < Function_Count()) {
    BuiltinFunction* entry = Function_GetEntry(i);
    if (entry == nullptr) return;
    QkObjectBase* function = Function_CreateNative(entry->function, entry->argc > 0 ? uint32_t(entry->argc) : 0, false);
    if (bound != nullptr) {
      Method_SetBoundSelf(AsFunction(function), bound);
    } else {
      Method_CacheForIndex(g, function);  // a builtin index with flag bits above it
    }
    Result_SetObject(result, function);
    return;
  }
  if ((uint32_t(g) & 0x01000000u) != 0) return;
  CScript* script = i >= kFunctionIndexScriptBase ? Script_Get(i - kFunctionIndexScriptBase) : Script_FindByCodeIndex(i);
  if (script != nullptr) {
    Method_CreateForScript(&result, script, bound);
    if (bound == nullptr && Method_IsMethod(&result)) Method_CacheForIndex(g, result.obj);
    return;
  }
  if (i > kFunctionIndexExtensionBase) {
    if (anyExtension) {
      Method_CreateExtensionForId(&result, i - kFunctionIndexExtensionBase);
    } else {
      Method_CreateExtension(&result, i - kFunctionIndexExtensionBase);
    }
    if (Method_IsMethod(&result)) {
      if (bound != nullptr) {
        Method_SetBoundSelf(AsFunction(result.obj), bound);
      } else {
        Method_CacheForIndex(g, result.obj);
      }
      return;
    }
  }
  // Nothing callable: a struct value that holds no object.
  Result_SetObject(result, nullptr);
}

void F_Method(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  const RValue& context = args[0];
  QkObjectBase* bound = nullptr;
  if (RValue_Kind(&context) == VALUE_OBJECT) {
    bound = context.obj;
  } else if (RValue_Kind(&context) != VALUE_UNDEFINED) {
    const int32_t id = QkGetInt32(args, 0);
    WithIterator it;
    WithIterator::Init(&it, id, self, other, false);
    bound = WithIterator::Current(&it);
    if (bound == nullptr && id != -16) {
      Code_Error("Unable to find instance for id %d", id);
      return;
    }
  }
  const RValue& function = args[1];
  if (RValue_Kind(&function) == VALUE_OBJECT) {
    if (function.obj == nullptr || !IsScriptRefObject(function.obj)) return;
    const GCOwnerScope owner(bound);
    MethodForValue(result, function, bound);
    return;
  }
  const int32_t g = QkGetInt32(args, 1);
  const GCOwnerScope owner(bound);
  MethodForIndex(result, g, bound, true);
}

void F_MethodCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 1) {
    Code_Error("method_call : wrong number of arguments");
    return;
  }
  const ArrayRef* array = nullptr;
  if (argc >= 2) {
    if (args[1].kind != VALUE_ARRAY) {
      Code_Error("method_call : argument 1 must be an array");
    } else {
      array = args[1].arr;
    }
  }
  const int32_t length = array != nullptr ? array->length : 0;
  const int32_t offset = argc > 2 ? QkGetInt32(args, 2) : 0;
  const int32_t count = argc > 3 ? QkGetInt32(args, 3) : length;
  int64_t s = offset < 0 ? int64_t(offset) + length : offset;
  if (s < 0) s = 0;
  if (s > length) s = length;
  int64_t start = s;
  int64_t step = 1;
  int64_t n = 0;
  if (count >= 0) {
    n = count < length - s ? count : length - s;
  } else if (length > 0) {
    start = s < length - 1 ? s : length - 1;
    step = -1;
    n = -int64_t(count) < start + 1 ? -int64_t(count) : start + 1;
  }
  ScratchList<RValue*, 16> pointers{size_t(n)};
  if (!pointers.Ready(size_t(n))) return;
  for (int64_t k = 0; k < n; ++k) pointers[size_t(k)] = &array->items[start + step * k];
  Code_CallMethod(self, other, &result, int(n), &args[0], n > 0 ? pointers.Data() : nullptr);
}

void F_MethodGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (!Method_IsMethod(&args[0])) return;
  Result_SetRef(result, kRefTagScript, Method_GetIndex(&args[0]));
}

void F_MethodGetSelf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (!Method_IsMethod(&args[0])) return;
  QkObjectBase* bound = Method_BoundSelf(AsFunction(args[0].obj));
  if (bound == nullptr) return;
  if (Object_IsInstance(bound)) {
    Result_SetRef(result, kRefTagInstance, CInstance_GetId(bound));
  } else {
    Result_SetObject(result, bound);
  }
}

const BuiltinRow kRows[] = {
    {"method", F_Method, 2},
    {"method_call", F_MethodCall, -1},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
};

}  // namespace

void Method_ForIndex(RValue& result, int32_t index, QkObjectBase* bound) { MethodForIndex(result, index, bound, false); }

int32_t Method_GetIndex(const RValue* method) {
  if (!Method_IsMethod(method)) return -1;
  CScriptRef* function = AsFunction(method->obj);
  const auto compiled = Method_CompiledFunction(function);
  CCode* unit = Method_BytecodeUnit(function);
  if (compiled != nullptr || unit != nullptr) {
    // A script with a unit is matched by the unit, one without by its compiled function.
    for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
      CScript* script = Script_Get(i);
      if (script == nullptr) continue;
      CCode* scriptUnit = BytecodeUnitOf(script);
      const bool match =
          scriptUnit != nullptr
              ? scriptUnit == unit
              : compiled != nullptr && script->m_row != nullptr &&
                    reinterpret_cast<void*>(script->m_row->function) == reinterpret_cast<void*>(compiled);
      if (match) return kFunctionIndexScriptBase + i;
    }
    return -1;
  }
  const NativeFunction native = Method_NativeFunction(function);
  for (int32_t i = Function_Count() - 1; native != nullptr && i >= 0; --i) {
    const BuiltinFunction* entry = Function_GetEntry(i);
    if (entry != nullptr && entry->function == native) return i;
  }
  return -1;
}

bool Ref_IsValid(uint32_t tag, int32_t index) {
  switch (tag >> 24) {
    case 0x01:
      return Asset_GetName(index, int32_t(tag & 0xFFFFFF)) != nullptr;
    case 0x02: {
      // ds_map 1, ds_list 2, ds_stack 3, ds_queue 4, ds_grid 5, ds_priority 6.
      int32_t type = 0;
      switch (tag) {
        case 0x02000002: type = 1; break;
        case 0x02000001: type = 2; break;
        case 0x02000010: type = 3; break;
        case 0x02000008: type = 4; break;
        case 0x02000004: type = 5; break;
        case 0x02000020: type = 6; break;
        default: return false;
      }
      return DS_Exists(type, index);
    }
    case 0x04:
    case 0x08:
      switch (tag) {
        case 0x04000001:
          if (index == -4) return true;
          return index >= 100000 && index <= Instance_GetIdCounter();
        case 0x04000002: return index < DbgRef_Count();
        case 0x04000004: return index < ParticleSystem_SlotCount();
        case 0x04000010: return index < ParticleType_Count();
        case 0x08000001: return index < Buffer_Capacity();
        case 0x08000002: return index < g_VertexBufferCount;
        case 0x08000003: return index < g_VertexFormatCount;
        case 0x08000004: return index < g_SurfaceCount;
        case 0x08000005: return TimeSource_Exists(index);
        default: return true;
      }
    default:
      return true;
  }
}

BuiltinGroup Method_Builtins() { return BuiltinGroup_Of(kRows); }
