/*
 * Copies the installed module into the loader's link record, hands out the script-table row for a
 * code index, and rewrites script reference ids once function indices can be looked up. Code with
 * no native function behind it, whether a null row in the table or an index past its end, gets a
 * stub that logs one console line and returns. CompiledCode_SetModule has to come before
 * CompiledCode_InitLink, which drops the previous load's stub rows first;
 * CompiledCode_FixUpReferences follows the load. The link shares the module's arrays, so stubs and
 * ids written through it land in the module's own table.
 */
#include "runtime/script/code_link.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/function_registry.h"

const ScriptTableRow* g_CompiledRowCalling = nullptr;

namespace {

// Highest index that still gets an id: 100000 + 400000 = 500000, while 400001 gets -1.
constexpr int32_t kLastScriptCodeIndex = 400000;

const CompiledCodeModule* s_module = nullptr;

// Rows for code indices the compiled table does not have. Each row is allocated on
// its own so that code units can keep its address.
struct StubRow {
  // row.ref points at ref, and both name pointers at the characters of name, so a filled StubRow
  // must stay where it is.
  ScriptTableRow row;
  ScriptRef ref;
  std::string name;
};
std::unordered_map<int32_t, std::unique_ptr<StubRow>> s_stubRows;
// Rows whose stub already said so (once per row and load).
std::unordered_set<const ScriptTableRow*> s_stubReported;

const char* CallingName() {
  return g_CompiledRowCalling != nullptr && g_CompiledRowCalling->name != nullptr ? g_CompiledRowCalling->name
                                                                                   : "<unknown row>";
}

void ReportNotBuilt() {
  // Keyed by row address. A null g_CompiledRowCalling is a key too, so calls with no known row
  // share a single message.
  if (!s_stubReported.insert(g_CompiledRowCalling).second) return;
  g_Console->Output("Compiled code missing: %s\n", CallingName());
}

void NotBuiltEvent(CInstance*, CInstance*) { ReportNotBuilt(); }

RValue* NotBuiltScript(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ReportNotBuilt();
  if (result != nullptr) {
    // The old value is released before undefined overwrites it.
    RValue_Free(result);
    RValue_SetUndefined(result);
  }
  return result;
}

CompiledFn StubFor(const char* name) {
  // The stub's signature has to match the form the row is called through, and that form follows
  // from the name. A null name counts as an event.
  return ScriptRow_NameIsScript(name) ? reinterpret_cast<CompiledFn>(&NotBuiltScript)
                                      : reinterpret_cast<CompiledFn>(&NotBuiltEvent);
}

// The name the game data's code chunk gives a code index, or null.
const char* CodeChunkName(int32_t codeIndex) {
  // Negative indices are turned away by CompiledCode_GetRow before this runs.
  if (codeIndex >= g_GameData.codeCount || g_GameData.codeOffsets == nullptr) return nullptr;
  const uint8_t* block = GameData_RememberedBlock();
  const size_t size = GameData_RememberedSize();
  uint32_t entry;
  std::memcpy(&entry, g_GameData.codeOffsets + 4 * size_t(codeIndex), 4);
  // Summed in 64 bits so that a huge offset cannot wrap: 0xFFFFFFFE + 4 would be 2 in 32 bits and
  // pass the check.
  if (entry == 0 || uint64_t(entry) + 4 > size) return nullptr;
  uint32_t nameOffset;
  std::memcpy(&nameOffset, block + entry, 4);
  return GameData_TextAt(block, size, nameOffset);
}

}  // namespace

bool ScriptRow_NameIsScript(const char* name) {
  return name != nullptr && (std::strncmp(name, "kwl_Script", 10) == 0 || std::strncmp(name, "kwl_GlobalScript", 16) == 0);
}

void CompiledCode_SetModule(const CompiledCodeModule* module) { s_module = module; }
const CompiledCodeModule* CompiledCode_GetModule() { return s_module; }

bool CompiledCode_InitLink(CompiledCodeLink* link) {
  CompiledCode_ForgetStubRows();
  *link = CompiledCodeLink{};
  if (s_module == nullptr) {
    CallStack_SetHead(nullptr);
    return false;
  }
  // Has to run before the copies below, because it may still change the lists and the global name
  // count.
  if (s_module->settleLists != nullptr) s_module->settleLists();
  link->embeddedData = s_module->embeddedData;
  link->embeddedDataSize = s_module->embeddedDataSize;
  link->globalNameCount = s_module->globalNameCount;
  link->variableNameCapacity = s_module->variableNameCapacity;
  // A missing table or a negative count becomes 0, so the loop below does not touch a null table.
  link->scriptCount = s_module->scriptTable != nullptr && s_module->scriptCount > 0 ? s_module->scriptCount : 0;
  link->variableRefs = s_module->variableRefs;
  link->functionRefs = s_module->functionRefs;
  link->scriptTable = s_module->scriptTable;
  link->callStackHead = s_module->callStackHead;
  for (int32_t i = 0; i < link->scriptCount; ++i) {
    ScriptTableRow& row = link->scriptTable[i];
    // This writes to the module's table, so a later load finds the stub already in place.
    if (row.function == nullptr) row.function = StubFor(row.name);
  }
  CallStack_SetHead(link->callStackHead);
  return false;
}

ScriptTableRow* CompiledCode_GetRow(int32_t codeIndex) {
  if (codeIndex < 0) return nullptr;
  CompiledCodeLink* link = GameData_GetLink();
  if (link != nullptr && link->scriptTable != nullptr && codeIndex < link->scriptCount) {
    return &link->scriptTable[codeIndex];
  }
  auto found = s_stubRows.find(codeIndex);
  if (found != s_stubRows.end()) return &found->second->row;

  // A data file that names more code than this executable carries: the unit runs
  // a stub rather than whatever lies past the end of the table.
  auto owned = std::make_unique<StubRow>();
  StubRow* stub = owned.get();
  const char* name = CodeChunkName(codeIndex);
  if (name != nullptr) {
    stub->name = name;
  } else {
    stub->name = "<code " + std::to_string(codeIndex) + ">";
  }
  // Script ids run from 100000 to 500000; an index beyond them has no id.
  stub->ref = ScriptRef{stub->name.c_str(), codeIndex <= kLastScriptCodeIndex ? 100000 + codeIndex : -1};
  // The name must be final here: assigning it again could move the characters that row and ref
  // point at.
  stub->row = ScriptTableRow{stub->name.c_str(), StubFor(stub->name.c_str()), &stub->ref};
  // Moving the pointer leaves the StubRow at its address, so stub stays valid.
  s_stubRows.emplace(codeIndex, std::move(owned));
  return &stub->row;
}

// Ends the life of the rows CompiledCode_GetRow made for indices outside the table. The reported
// set goes with them, since a new row could reuse an old address and would then stay silent.
void CompiledCode_ForgetStubRows() {
  s_stubRows.clear();
  s_stubReported.clear();
}

bool ScriptRow_IsStub(const ScriptTableRow* row) {
  return row != nullptr && (row->function == reinterpret_cast<CompiledFn>(&NotBuiltScript) ||
                            row->function == reinterpret_cast<CompiledFn>(&NotBuiltEvent));
}

namespace {

// Non-null only while Variable_PatchCodeReferences runs: the script pass takes no arguments, so
// the link reaches it through here.
CompiledCodeLink* s_fixingLink = nullptr;

// The script pass: each row's reference takes the function index of the
// script its name names, when there is one.
void FixUpScriptRows() {
  CompiledCodeLink* link = s_fixingLink;
  const int32_t scriptCount = link->scriptTable != nullptr ? link->scriptCount : 0;
  for (int32_t i = 0; i < scriptCount; ++i) {
    ScriptTableRow& row = link->scriptTable[i];
    if (row.ref == nullptr || row.name == nullptr) continue;
    int32_t index = -1;
    // A row whose name is not found, or is found at index 0, keeps the id it had.
    if (Function_Find(row.name, &index) && index > 0) row.ref->id = index;
  }
}

}  // namespace

void CompiledCode_FixUpReferences(CompiledCodeLink* link) {
  if (link == nullptr) return;
  s_fixingLink = link;
  Variable_PatchCodeReferences(link->variableRefs, CompiledCode_CountVariableRefs(link->variableRefs),
                               link->functionRefs, CompiledCode_CountFunctionRefs(link->functionRefs),
                               link->variableNameCapacity, link->scriptCount, FixUpScriptRows);
  s_fixingLink = nullptr;
}

int32_t CompiledCode_CountVariableRefs(VariableRef* const* refs) {
  int32_t n = 0;
  while (refs != nullptr && refs[n] != nullptr) ++n;
  return n;
}

int32_t CompiledCode_CountFunctionRefs(FunctionRef* const* refs) {
  int32_t n = 0;
  while (refs != nullptr && refs[n] != nullptr) ++n;
  return n;
}
