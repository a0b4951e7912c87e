#include "game/kwl/names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/script/builtin_variables.h"

namespace {

// Room for every name of the game (803 script variables, 41 builtin variables,
// 226 functions and the scripts it calls) with a margin; the last entry stays the
// terminator. Constant-initialised, so handles may register from any static
// initialiser.
constexpr int32_t kVariableCapacity = 2048;
constexpr int32_t kFunctionCapacity = 1024;
VariableRef s_variables[kVariableCapacity + 1] = {};
FunctionRef s_functions[kFunctionCapacity + 1] = {};
// The lists the link hands over: pointers to the entries above (which handles
// hold, so the entries never move), null-terminated. Functions stay in the order
// they were first named; variables are put in link order at each load.
VariableRef* s_variableList[kVariableCapacity + 1] = {};
FunctionRef* s_functionList[kFunctionCapacity + 1] = {};

[[noreturn]] void Overflow(const char* what, const char* name) {
  std::fprintf(stderr, "The game's %s reference list is full: \"%s\" does not fit\n", what, name);
  std::abort();
}

// A name first met after a load linked the lists would never get an id: a
// handle made inside a function instead of at namespace scope.
void CheckNotLinked(const char* name) {
  if (s_variables[0].name == nullptr || s_variables[0].id < 0) return;
  std::fprintf(stderr, "The game's name \"%s\" was first used after the game's code was linked: "
               "make its handle at namespace scope\n", name);
  std::abort();
}

}  // namespace

namespace kwl {

VariableRef* RegisterVariable(const char* name) {
  int32_t i = 0;
  for (; i < kVariableCapacity && s_variables[i].name != nullptr; ++i) {
    if (std::strcmp(s_variables[i].name, name) == 0) return &s_variables[i];
  }
  if (i == kVariableCapacity) Overflow("variable", name);
  CheckNotLinked(name);
  s_variables[i].name = name;
  s_variables[i].id = -1;
  s_variableList[i] = &s_variables[i];
  return &s_variables[i];
}

FunctionRef* RegisterFunction(const char* name) {
  int32_t i = 0;
  for (; i < kFunctionCapacity && s_functions[i].name != nullptr; ++i) {
    if (std::strcmp(s_functions[i].name, name) == 0) return &s_functions[i];
  }
  if (i == kFunctionCapacity) Overflow("function", name);
  CheckNotLinked(name);
  s_functions[i].name = name;
  s_functions[i].id = -1;
  s_functionList[i] = &s_functions[i];
  return &s_functions[i];
}

}  // namespace kwl

VariableRef** Kwl_GameVariableRefs() { return s_variableList; }
FunctionRef** Kwl_GameFunctionRefs() { return s_functionList; }

int32_t Kwl_SortGameVariableRefs() {
  int32_t count = 0;
  while (count < kVariableCapacity && s_variableList[count] != nullptr) ++count;
  // A stable order whatever order the handles were made in: the script
  // variables by name, which gives them their ids in that order, then the
  // builtin variables by name.
  const auto scriptFirst = [](const VariableRef* a, const VariableRef* b) {
    const bool aBuiltin = BuiltinVariable_Find(a->name) >= 0;
    const bool bBuiltin = BuiltinVariable_Find(b->name) >= 0;
    if (aBuiltin != bBuiltin) return bBuiltin;
    return std::strcmp(a->name, b->name) < 0;
  };
  std::sort(s_variableList, s_variableList + count, scriptFirst);
  int32_t scripts = 0;
  while (scripts < count && BuiltinVariable_Find(s_variableList[scripts]->name) < 0) ++scripts;
  return scripts;
}
