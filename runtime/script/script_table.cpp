/*
 * Holds the scripts read from the game data, with a list of name copies and a name map beside
 * them, and runs scripts and builtins by number. Script_Load fills the table, Script_Prepare then
 * binds the entries to a compiled row or a bytecode unit and executes the global scripts, and
 * Script_Free takes it all down. One index serves the script array, the name list and the map, so
 * these must be filled in step. Script_Perform sets the current arguments and hands the call to a
 * bytecode unit, a compiled function or a builtin. Two caches serve the reverse lookups.
 */
#include "runtime/script/script_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/debug/debugger_start.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/error_context.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/platform/runtime_hash_map.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_code_entry.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/struct.h"

namespace {

constexpr const char* kScriptPrefix = "kwl_Script_";
// Must equal the length of the prefix text (4 for "kwl_", 6 for "Script", 1 for the last
// underscore): Script_GetName skips this many characters.
constexpr size_t kScriptPrefixLength = 11;
constexpr const char* kMissingName = "Missing Func";

// Owned here, array and scripts both. A slot is null where the chunk gives offset 0 or an offset
// outside the file, so loops over it test for null.
CScript** s_scripts = nullptr;
int32_t s_count = 0;
int32_t s_capacity = 0;
// One memory-manager copy per script index ("Missing Func" for empty entries).
char** s_names = nullptr;
// Also the position the next AppendName writes to, which is why Script_Load compares it with its
// own index.
int32_t s_nameCount = 0;
NameMap* s_nameMap = nullptr;

// Both caches store a null for a search that found nothing, so a slot holding null means "known to
// be absent" and saves the scan.
RuntimeHashMap* s_codeIndexCache = nullptr;
RuntimeHashMap* s_functionCache = nullptr;

// One unit per global script that was started. An entry with a bad code index gets no unit.
CCode** s_globalCode = nullptr;
int32_t s_globalCount = 0;

QkObjectBase* s_methodPrototype = nullptr;

// Script names resolve before builtins in Function_Find.
const bool s_finderInstalled = (g_ScriptIndexFinder = &Script_FindIndex, true);

// Each name is a block of its own, so the names go before the array that points at them. Pointers
// and count are reset, which lets the next load start from an empty list.
void FreeNames() {
  for (int32_t i = 0; i < s_nameCount; ++i) Memory_FreeBlock(s_names[i]);
  MemoryManager::Free(s_names);
  s_names = nullptr;
  s_nameCount = 0;
  if (s_nameMap != nullptr) NameMap_Destroy(s_nameMap);
  s_nameMap = nullptr;
}

// The array gets its size at the first append and does not grow afterwards, so a caller must not
// append more names than the capacity it passed first. Script_Load passes the script count and
// appends one name per entry.
void AppendName(const char* text, int32_t capacity) {
  if (s_names == nullptr) {
    s_names = static_cast<char**>(
        MemoryManager::Alloc(sizeof(char*) * size_t(capacity > 0 ? capacity : 1), __FILE__, __LINE__, true));
    if (s_names == nullptr) return;
  }
  s_names[s_nameCount++] = Memory_StrDup(text);
}

// "function" and, when the function object carries one, a blank and its name.
void MethodToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  // A native function receives the object it is called on as self, here a function object and not
  // an instance, hence the cast and the test of the object kind.
  auto* object = reinterpret_cast<QkObjectBase*>(self);
  const char* name = object != nullptr && object->m_objectKind == OBJECT_KIND_SCRIPTREF ? object->m_className : nullptr;
  // A longer name is cut by snprintf, which still terminates the text.
  char text[1100];
  if (name != nullptr && name[0] != '\0') {
    std::snprintf(text, sizeof text, "function %s", name);
  } else {
    std::snprintf(text, sizeof text, "function");
  }
  RValue_SetString(&result, text);
}

void CreateMethodPrototype() {
  QkObjectBase* prototype = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  // The static pointer stays null on failure, so the next Script_Prepare tries again.
  if (prototype == nullptr) return;
  // Ends the prototype chain here: a member search that reaches this object goes no further.
  prototype->m_prototype = nullptr;
  prototype->m_className = "[[Method]]";
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  QkObjectBase* toString = Function_CreateNative(&MethodToString, 0, false);
  prototype->AddObjectMemberById(Variable_GetOrAddId("toString"), toString, 0);
  GCRootContainer_Add(prototype);
  s_methodPrototype = prototype;
}

// The scripts' rows run as compiled script functions: args[k] points at values[k].
bool CallCompiledScript(const ScriptTableRow* row, CInstance* self, CInstance* other, int argc, RValue* result,
                        RValue* values) {
  // Up to 32 arguments use the array on the stack; a call with 33 takes a heap block, and failing
  // to get it is the one case that returns false.
  constexpr int kOnStack = 32;
  RValue* onStack[kOnStack];
  RValue** pointers = onStack;
  if (argc > kOnStack) {
    pointers = static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(argc), __FILE__, __LINE__, false));
    if (pointers == nullptr) return false;
  }
  // The script works on the caller's values in place: what it writes through args[k] is seen in
  // values[k] afterwards.
  for (int k = 0; k < argc; ++k) pointers[k] = &values[k];
  g_CompiledRowCalling = row;
  // The destructor runs on a throw too, so the heap array is released whichever way the script
  // ends. The stack array is told apart by its address and left alone.
  struct FreeOnExit {
    RValue** pointers;
    RValue** onStack;
    ~FreeOnExit() {
      if (pointers != onStack) MemoryManager::Free(pointers);
    }
  } guard{pointers, onStack};
  ScriptRow_ScriptFn(row)(self, other, result, argc, argc > 0 ? pointers : nullptr);
  return true;
}

// A unit that reports failure: the last error text names the script it ran in.
void NoteFailedScript(const CScript* script) {
  const char* name = script->m_name != nullptr ? script->m_name : "<undefined>";
  const char* before = g_ErrorLast != nullptr && g_ErrorLast->text != nullptr ? g_ErrorLast->text : "";
  // The first pass measures, the second writes. For a script named "a" and no earlier text the
  // length is 13, and the second call may use 14 bytes, the last being the terminator the string
  // already has room for.
  const int length = std::snprintf(nullptr, 0, "In script %s:\n%s", name, before);
  std::string text(size_t(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "In script %s:\n%s", name, before);
  RValue record;
  RValue_SetString(&record, text.c_str());
  // The old record goes only now because the new text was built from its characters.
  if (g_ErrorLast != nullptr) RefString_Release(g_ErrorLast);
  // The single reference made by RValue_SetString passes to g_ErrorLast, so the local value must
  // not be freed.
  g_ErrorLast = record.str;
}

}  // namespace

// ---- CScript ---------------------------------------------------------------

CScript::CScript() : m_code(nullptr), m_row(nullptr), m_staticStruct(nullptr), m_codeIndex(0), m_name(nullptr) {}

// Only the bytecode unit is owned. The row, the static struct and the name belong to others and
// are just forgotten.
CScript::~CScript() {
  delete m_code;
  m_code = nullptr;
  m_row = nullptr;
  m_staticStruct = nullptr;
  m_codeIndex = 0;
  m_name = nullptr;
}

// The caller must have checked that 8 bytes are readable at the record. Any earlier binding is
// dropped, so the script needs Prepare again before it can run.
bool CScript::LoadFromChunk(const uint8_t* record, const uint8_t* block, size_t blockSize, ChunkBudget& names) {
  uint32_t nameOffset, codeIndex;
  // Copied byte by byte, since an offset taken from the file need not be aligned.
  std::memcpy(&nameOffset, record, 4);
  std::memcpy(&codeIndex, record + 4, 4);
  m_name = names.Text(block, blockSize, nameOffset);
  delete m_code;
  m_code = nullptr;
  m_row = nullptr;
  m_staticStruct = nullptr;
  // Bit 31 is kept here because IsConstructor reads it; Prepare masks it off.
  m_codeIndex = static_cast<int32_t>(codeIndex);
  return true;
}

bool CScript::Prepare() {
  // Clears the constructor bit to get the table index: 0x80000005 becomes 5.
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(m_codeIndex) & 0x7FFFFFFFu);
  // A script whose code the file does not hold cannot be bound.
  if (!Code_IndexInTable(index)) return false;
  m_row = CompiledCode_GetRow(index);
  // A script whose code entry carries bytecode runs it, built row or not (see CCode).
  BytecodeEntry entry;
  if (m_code == nullptr && Code_ReadBytecodeEntry(index, &entry)) {
    m_code = new CCode(m_codeIndex, 0);
    // The row is given up only when the unit really got bytecode, so a unit without any does not
    // cost the script its compiled form.
    if (m_code->m_bytecode != nullptr) m_row = nullptr;
  }
  return m_row != nullptr || m_code != nullptr;
}

// ---- Tables ----------------------------------------------------------------

void Script_Init() {
  if (s_scripts == nullptr) return;
  g_Console->Output("Script_Init called with Script_Main_number %d\n", static_cast<int>(s_count));
  FreeNames();
  // The scripts go with their array; a reload would otherwise leak every one.
  for (int32_t i = 0; i < s_count; ++i) delete s_scripts[i];
  // The array can go only after the loop above has used its pointers.
  MemoryManager::Free(s_scripts);
  s_scripts = nullptr;
  s_count = 0;
  s_capacity = 0;
}

bool Script_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  uint32_t count = 0;
  // The chunk is a u32 count followed by one u32 offset per script. A length of 20 leaves 16
  // bytes, so 4 offsets, and a count of 9 is cut to 4. With fewer than 4 bytes the count stays 0.
  if (length >= 4) std::memcpy(&count, chunk, 4);
  // A count whose offset table would run past the chunk is cut to what is there.
  if (count > (length - (length >= 4 ? 4 : length)) / 4) {
    g_Console->Output("Damaged game data: the script list of %u entries does not fit its chunk\n", count);
    count = length >= 4 ? (length - 4) / 4 : 0;
  }
  for (int32_t i = 0; i < s_count; ++i) delete s_scripts[i];
  FreeNames();
  // Room for at least one pointer is asked for, so an empty list does not turn into a request for
  // zero bytes.
  auto* scripts = static_cast<CScript**>(
      MemoryManager::ReAlloc(s_scripts, sizeof(CScript*) * size_t(count > 0 ? count : 1), __FILE__, __LINE__, true));
  if (scripts == nullptr) return true;
  s_scripts = scripts;
  s_count = static_cast<int32_t>(count);
  s_capacity = s_count;
  s_nameMap = NameMap_Create(count > 0 ? static_cast<int32_t>(count) : 1, nullptr);

  // Each script's name is looked up and copied: slots naming one long text again
  // and again run out of this, and their scripts go without a name.
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  // Keeps the message about names to one per load, however many scripts are affected.
  bool reported = false;
  for (int32_t i = 0; i < s_count; ++i) {
    uint32_t recordOffset;
    // The offsets start after the count, so entry 2 is read at byte 12.
    std::memcpy(&recordOffset, chunk + 4 + 4 * size_t(i), 4);
    CScript* script = nullptr;
    if (recordOffset != 0) {
      // Added in 64 bits: in 32 bits an offset of 0xFFFFFFFC plus 8 would wrap to 4 and pass the
      // test.
      if (uint64_t(recordOffset) + 8 > blockSize) {
        g_Console->Output("Damaged game data: script %d lies outside the file\n", static_cast<int>(i));
      } else {
        script = new CScript();
        script->LoadFromChunk(block + recordOffset, block, blockSize, names);
        if (script->m_name == nullptr && names.bytes == 0 && !reported) {
          g_Console->Output("Damaged game data: the script names run past what the file holds\n");
          reported = true;
        }
      }
    }
    s_scripts[i] = script;
    // Each round appends exactly one name, real or placeholder. A difference here means that names
    // no longer line up with script indexes.
    if (s_nameCount != i) Code_Error("Script_Main_names mismatch");
    if (script != nullptr && script->m_name != nullptr) {
      AppendName(script->m_name, s_count);
      // The map is given the list's own copy of the name. Placeholder names are not entered, so
      // Script_FindIndex does not find them.
      if (s_nameMap != nullptr && s_names != nullptr) NameMap_Insert(s_nameMap, s_names[s_nameCount - 1], i);
    } else {
      AppendName(kMissingName, s_count);
    }
  }
  return true;
}

bool Script_Prepare() {
  if (s_methodPrototype == nullptr) CreateMethodPrototype();

  // All scripts are bound before the first global script runs, since that code may call them. One
  // failure stops the pass, and no global script is started.
  for (int32_t i = 0; i < s_count; ++i) {
    CScript* script = s_scripts[i];
    if (script == nullptr) continue;
    if (!script->Prepare()) {
      char message[1024];
      std::snprintf(message, sizeof message, "COMPILATION ERROR in Script: %s\n%s",
                    i < s_nameCount ? s_names[i] : "<undefined>",
                    g_ErrorLast != nullptr && g_ErrorLast->text != nullptr ? g_ErrorLast->text : "");
      Code_ErrorText(message);
      return false;
    }
  }

  if (Debug_WaitForDebuggerRequested()) {
    g_Console->Output("Waiting for debugger to connect...\n");
    Debug_ServeUntilConnected();
  }

  // Units of an earlier pass are deleted first, so preparing again does not pile them up.
  for (int32_t i = 0; i < s_globalCount; ++i) delete s_globalCode[i];
  MemoryManager::Free(s_globalCode);
  s_globalCode = nullptr;
  s_globalCount = 0;
  const int32_t count = g_GameData.globalInitCount;
  if (count > 0) {
    s_globalCode =
        static_cast<CCode**>(MemoryManager::Alloc(sizeof(CCode*) * size_t(count), __FILE__, __LINE__, true));
    if (s_globalCode == nullptr) return true;
    s_globalCount = count;
  }
  // The condition is read again before each script: once one of them sets g_NewRoom to -100, the
  // rest are not run.
  for (int32_t i = 0; i < count && g_NewRoom != -100; ++i) {
    int32_t codeIndex;
    std::memcpy(&codeIndex, g_GameData.globalInitIds + 4 * size_t(i), 4);
    if (!Code_IndexInTable(codeIndex)) {
      g_Console->Output("Damaged game data: global script %d names code %d outside the code table\n",
                        static_cast<int>(i), static_cast<int>(codeIndex));
      continue;
    }
    CCode* code = new CCode(codeIndex, 0);
    // Stored before it runs, so the table already owns the unit if the code throws.
    s_globalCode[i] = code;
    // Global scripts have no instance; the global object serves as both self and other.
    auto* globalSelf = reinterpret_cast<CInstance*>(g_GlobalObject);
    RValue result;
    RValue_SetUndefined(&result);
    Code_Execute(globalSelf, globalSelf, code, &result, 0);
    // Nobody reads the return value, but it may hold a reference that has to be released.
    RValue_Free(&result);
  }
  return true;
}

void Script_Free() {
  g_Console->Output("Script_Free called with %d and global %d\n", static_cast<int>(s_count),
                    static_cast<int>(s_globalCount));
  for (int32_t i = 0; i < s_count; ++i) delete s_scripts[i];
  MemoryManager::Free(s_scripts);
  s_scripts = nullptr;
  s_count = 0;
  s_capacity = 0;
  FreeNames();
  for (int32_t i = 0; i < s_globalCount; ++i) delete s_globalCode[i];
  MemoryManager::Free(s_globalCode);
  s_globalCode = nullptr;
  s_globalCount = 0;
  // The caches hold script pointers: they are emptied with the scripts.
  if (s_codeIndexCache != nullptr) RuntimeHashMap_Destroy(s_codeIndexCache);
  if (s_functionCache != nullptr) RuntimeHashMap_Destroy(s_functionCache);
  // With the pointers null, the next lookup creates fresh maps.
  s_codeIndexCache = nullptr;
  s_functionCache = nullptr;
  CompiledCode_ForgetStubRows();
}

// Null stands for an index out of range and for an empty slot alike.
CScript* Script_Get(int32_t index) {
  if (index < 0 || index >= s_count) return nullptr;
  return s_scripts[index];
}

int32_t Script_GetCount() { return s_count; }

bool Script_Exists(int32_t idOrIndex) {
  // Takes both forms of number: 100003 and 3 name the same script.
  int32_t index = idOrIndex >= kFunctionIndexScriptBase ? idOrIndex - kFunctionIndexScriptBase : idOrIndex;
  return Script_Get(index) != nullptr;
}

// Matches the stored name exactly; unlike Script_FindId it does not try the prefixed spelling.
int32_t Script_FindIndex(const char* name) {
  int32_t index = -1;
  if (s_nameMap == nullptr || name == nullptr) return -1;
  return NameMap_Find(s_nameMap, name, &index) ? index : -1;
}

int32_t Script_FindId(const char* name) {
  if (name == nullptr) return -1;
  char prefixed[1024];
  std::snprintf(prefixed, sizeof prefixed, "%s%s", kScriptPrefix, name);
  // Searching from the end makes the last of several equal names win. For "jump", an entry 7 named
  // "kwl_Script_jump" or "jump" gives 100007.
  for (int32_t i = s_nameCount - 1; i >= 0; --i) {
    if (std::strcmp(s_names[i], prefixed) == 0 || std::strcmp(s_names[i], name) == 0) {
      return kFunctionIndexScriptBase + i;
    }
  }
  return -1;
}

const char* Script_GetName(int32_t idOrIndex) {
  int32_t index = idOrIndex >= kFunctionIndexScriptBase ? idOrIndex - kFunctionIndexScriptBase : idOrIndex;
  if (Script_Get(index) == nullptr || index >= s_nameCount) return "<undefined>";
  const char* name = s_names[index];
  // "kwl_Script_jump" comes back as "jump". The pointer leads into the name list and is good only
  // until the names are freed.
  return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex) {
  if (s_codeIndexCache == nullptr) s_codeIndexCache = RuntimeHashMap_Create(8, nullptr);
  if (s_codeIndexCache == nullptr) return nullptr;
  RuntimeHashSlot* slot =
      RuntimeHashMap_Find(s_codeIndexCache, uint64_t(uint32_t(codeIndex)), RuntimeHash_Int(codeIndex));
  if (slot != nullptr) return static_cast<CScript*>(slot->value);
  CScript* found = nullptr;
  for (int32_t i = 0; i < s_count && found == nullptr; ++i) {
    CScript* script = s_scripts[i];
    // Looks at scripts with a bytecode unit only; one that runs from a compiled row is not matched
    // by its code index.
    if (script != nullptr && script->m_code != nullptr && script->m_code->m_codeIndex == codeIndex) found = script;
  }
  RuntimeHashMap_InsertInt(s_codeIndexCache, codeIndex, found);
  return found;
}

CScript* Script_FindByFunction(CompiledFn function) {
  if (s_functionCache == nullptr) s_functionCache = RuntimeHashMap_Create(8, nullptr);
  if (s_functionCache == nullptr) return nullptr;
  const void* key = reinterpret_cast<const void*>(function);
  RuntimeHashSlot* slot =
      RuntimeHashMap_Find(s_functionCache, reinterpret_cast<uintptr_t>(key), RuntimeHash_Address(key));
  if (slot != nullptr) return static_cast<CScript*>(slot->value);
  CScript* found = nullptr;
  for (int32_t i = 0; i < s_count && found == nullptr; ++i) {
    CScript* script = s_scripts[i];
    // Needs a bound row, so a script whose row Prepare gave up for bytecode is not matched.
    if (script != nullptr && script->m_row != nullptr && script->m_row->function == function) found = script;
  }
  RuntimeHashMap_InsertPtr(s_functionCache, key, found);
  return found;
}

int32_t Script_GetGlobalCount() { return s_globalCount; }
QkObjectBase* Script_GetMethodPrototype() { return s_methodPrototype; }
void Script_ForgetMethodPrototype() { s_methodPrototype = nullptr; }

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
  // Nested calls each save their caller's block, and the destructor puts it back on returns and
  // throws alike.
  struct RestoreArguments {
    ArgumentBlock saved = g_CurrentArguments;
    ~RestoreArguments() { g_CurrentArguments = saved; }
  } restore;
  // No values means no arguments, whatever count came with them.
  if (args == nullptr || argc < 0) argc = 0;
  g_CurrentArguments = ArgumentBlock{args, argc};

  if (index >= kFunctionIndexScriptBase) {
    CScript* script = Script_Get(index - kFunctionIndexScriptBase);
    if (script == nullptr) return false;
    if (script->m_code != nullptr) {
      CCode* code = script->m_code;
      // A unit with a row of its own, or with no bytecode to execute, counts as a successful call
      // that leaves the result untouched.
      if (code->m_row != nullptr || code->m_bytecode == nullptr || code->m_bytecode->m_size == 0) return true;
      if (Code_Execute(self, other, code, result, self != nullptr ? 1 : 0)) return true;
      // Each failing level puts its own name in front of the text, so an outer script stands above
      // the inner one.
      NoteFailedScript(script);
      return false;
    }
    if (script->m_row == nullptr) return false;
    if (g_CommandLine.trace) g_Console->Output("script call = %s\n", script->m_row->name);
    return CallCompiledScript(script->m_row, self, other, argc, result, args);
  }

  // Numbers below the script base are builtin indexes.
  BuiltinFunction* entry = Function_GetEntry(index);
  if (entry == nullptr) return false;
  // Shows the builtin on the call stack while it runs. The frame lives in this function, so it has
  // to be popped before the function is left, by a throw as well.
  struct BuiltinFrame {
    CompiledFrame frame;
    explicit BuiltinFrame(BuiltinFunction* entry) { CallStack_Push(&frame, entry->name, -1); }
    ~BuiltinFrame() { CallStack_Pop(&frame); }
  } builtin(entry);
  // Called as every builtin is: an index that lands here with no values (a
  // script id a script gave) still hands the builtin what it declares.
  Function_CallEntry(entry, *result, self, other, argc, args);
  return true;
}

bool Script_PerformArgs(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result,
                        const ScriptArgumentRecord* record) {
  // The count is taken from argc, not from the record. A null record becomes null values, which
  // Script_Perform treats as no arguments.
  return Script_Perform(index, self, other, argc, result, record != nullptr ? record->values : nullptr);
}

float Math_FModPositive(float value, float modulus) {
  if (modulus <= 0.0f || (value >= 0.0f && value < modulus)) return value;
  double m = modulus;
  // The first fmod keeps the sign of the value, adding m lifts it above zero, and the second
  // brings it back below m. With modulus 360, -30 goes to 330 and stays, while 370 goes to 10, 370
  // and 10 again.
  return static_cast<float>(std::fmod(std::fmod(double(value), m) + m, m));
}
