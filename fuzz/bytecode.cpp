// Bytecode comes from the game data file: any bytes, taken as a code unit, must
// be refused by the verifier or run inside their stack and code, ending in a
// result or a runtime error, and leave nothing allocated.
//
// Input: byte 0 the locals count (low 3 bits), byte 1 the argument count and
// flags, then the code (cut to whole words). The unit runs with a struct as self
// and other and two arguments. Code that branches backwards is verified but not
// run: a loop that never ends is the code's right, not a fault of the reader.
#include <cstdint>
#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interpreter.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_prepared.h"
#include "runtime/script/vm_try.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

namespace {

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  MemoryManager::Init();
  Thread_MarkMainThread();
  BuiltinVariable_Init();
  // Globals are the collector's root, as in a loaded game: the prototypes and
  // caches hang off them.
  Variable_CreateGlobalObject(16);
  GCRootContainer_Create(g_GlobalObject);
  g_GCRootProvider = [] { GC_AddRoot(g_GlobalObject); };
  Code_SetVariableTablesReady(true);
  g_CodeErrorSwallow = false;
  g_CodeErrorAbort = false;
  // The builtins interpreted code reaches for first (exceptions, try statements,
  // new structs); each registers once.
  if (Function_FindBuiltin("exception_unhandled_handler") < 0) Exception_RegisterBuiltins();
  if (Function_FindBuiltin("@@try_hook@@") < 0) VMTry_RegisterBuiltins();
  if (Function_FindBuiltin("@@NewKwLObject@@") < 0) Struct_RegisterBuiltins();
}

bool BranchesBackwards(const VMPrepared* p) {
  for (int32_t i = 0; i < p->count; ++i) {
    uint32_t word;
    std::memcpy(&word, p->code + p->offsets[i], 4);
    const uint8_t op = vm::OpcodeOf(word);
    const bool branch = op == vm::kOpBranch || op == vm::kOpBranchTrue || op == vm::kOpBranchFalse;
    if (branch && vm::BranchWords(word) <= 0) return true;
  }
  return false;
}

}  // namespace

// Code may ask for any amount of memory (an array index of two billion): a
// large block is refused as on a machine without it, and the runtime must turn
// that into a runtime error.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=256"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size < 2) return 0;
  const int32_t locals = data[0] & 7;
  const int32_t argumentsAndFlags = data[1];
  const size_t codeSize = (size - 2) & ~size_t(3);
  auto* code = static_cast<uint8_t*>(MemoryManager::Alloc(codeSize + 4, __FILE__, __LINE__, true));
  std::memcpy(code, data + 2, codeSize);
  auto* buffer = new VMBuffer(code, int32_t(codeSize), locals, argumentsAndFlags);
  CCode* unit = Code_NewBytecodeUnit("fuzz_unit", buffer, 0);

  // Refused code runs too: the interpreter must refuse it again with an error.
  char error[256];
  const bool verified = buffer->Prepare() && buffer->VerifyEntry(0, error, sizeof error);
  const bool runnable = !verified || !BranchesBackwards(buffer->m_prepared);
  if (runnable) {
    QkObjectBase* self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(self);
    GC_PushOwner(self);
    RValue args[2];
    RValue_SetReal(&args[0], 3);
    RValue_SetString(&args[1], "text");
    RValue result;
    RValue_SetUndefined(&result);
    try {
      VM_Execute(unit, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self), &result, nullptr, 2,
                 args);
    } catch (QkKwLException&) {
      // A runtime error: the unit stopped, as it should.
    }
    RValue_Free(&result);
    RValue_Free(&args[1]);
    GC_PopOwners(1);
  }
  delete unit;
  // Nothing holds the structs made: they are collected with the input that made
  // them, so that what an input finds, it finds again on its own.
  GC_CollectAllAndDispose();
  return 0;
}
