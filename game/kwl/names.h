// Names the game's compiled code uses, resolved once per load. Every handle is
// an entry of the game module's variable- or function-reference list (game/link):
// the entry is made when the program starts, the load's fix-up writes its id,
// and compiled code reads the id from it at each use. One entry per name, shared
// by every handle of that name, so the call sites of a variable share its
// own-slot cache.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "runtime/script/variable_ids.h"

namespace kwl {

// A string literal as a template argument: Field<"gspd">, kVar<"gspd">.
template <std::size_t N>
struct Name {
  constexpr Name(const char (&text)[N]) { std::copy_n(text, N, this->text); }
  char text[N];
};

// The reference-list entries of a name (made on first use, at start-up).
VariableRef* RegisterVariable(const char* name);
FunctionRef* RegisterFunction(const char* name);

// A variable name: script variables (instance, struct and global variables share
// one id) and builtin variables (`x`, `room`) alike.
class Var {
 public:
  explicit Var(const char* name) : m_ref(RegisterVariable(name)) {}
  const VariableRef& ref() const { return *m_ref; }
  int32_t id() const { return m_ref->id; }
  const char* name() const { return m_ref->name; }
  // A builtin variable's id is its index in the builtin-variable table.
  bool builtin() const { return m_ref->id >= 0 && m_ref->id < kVariableIdScriptBase; }

 private:
  VariableRef* m_ref;
};

// A function name: a builtin ("keyboard_check", "@@NewKwLObject@@"), a script
// (its full row name, "kwl_Script_scr_player_hurt") or an extension function.
class Fn {
 public:
  explicit Fn(const char* name) : m_ref(RegisterFunction(name)) {}
  int32_t id() const { return m_ref->id; }
  const char* name() const { return m_ref->name; }

 private:
  FunctionRef* m_ref;
};

// The one handle of a name used as a template argument.
template <Name N>
inline const Var kVar{N.text};
template <Name N>
inline const Fn kFn{N.text};

}  // namespace kwl

// The two lists, arrays of pointers ending with a null pointer, for the game's
// compiled-code module.
VariableRef** Kwl_GameVariableRefs();
FunctionRef** Kwl_GameFunctionRefs();
// Puts the variable list in link order, once the builtin variables are
// registered: the script variables sorted by name, then the builtin variables
// sorted by name. Returns the number of script variables (the global name count).
int32_t Kwl_SortGameVariableRefs();
