// The walks over the whole builtin registry on a live room: each builtin is
// called with arguments of the walk's choosing, under the sanitizers (a report
// ends the program, naming the builtin printed last). Errors the builtins
// raise are their own business here. Files the calls write go into a save
// area of the walk's own.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ORV_REGISTRY_WALK_LEAKS_CHECKED 1
#endif
#endif

#include "builtins/live_game_fixture.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/instance.h"
#include "support/temp_dir.h"

namespace builtin_test {

inline bool StartsWithAny(const std::string& name, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

// They end or restart the game or wait for a person's answer: no walk calls them.
inline bool EndsOrWaits(const std::string& name) {
  static const std::set<std::string> kWhole = {"game_end", "game_restart", "game_change", "game_load",
                                               "game_load_buffer", "debug_event"};
  return kWhole.count(name) != 0 || StartsWithAny(name, {"show_", "get_string", "get_integer", "get_login",
                                                         "get_open_filename", "get_save_filename"});
}

class RegistryWalk : public LiveGame {
 protected:
  explicit RegistryWalk(const char* saveArea) : m_saveArea(saveArea) {}
  void SetUp() override {
    ASSERT_FALSE(m_saveArea.Path().empty());
    LoadSave_SetSaveArea((m_saveArea.Path() + "/").c_str());
    LiveGame::SetUp();
    NewSelf();
  }
  void TearDown() override {
    LiveGame::TearDown();
    LoadSave_SetSaveArea(nullptr);
  }

  // Calls builtin `index` on the walk's instance with `args`, whatever it
  // raises; a builtin that destroyed the instance leaves a new one for the next.
  void CallOnSelf(int32_t index, int32_t argc, RValue* args) {
    try {
      Held result;
      Function_CallBuiltin(index, result.v, m_self, m_self, argc, args);
    } catch (...) {
    }
    if (CInstance_Find(m_selfId) == nullptr) NewSelf();
  }

 private:
  void NewSelf() {
    Held id = Call("instance_create_depth", {Real(16), Real(16), Real(0), Real(0)});
    m_selfId = RValue_ToInt32(id.get());
    m_self = CInstance_Find(m_selfId);
    ASSERT_NE(m_self, nullptr);
  }

#ifdef ORV_REGISTRY_WALK_LEAKS_CHECKED
  // The calls start work a game finishes or frees in later frames (queued
  // overlay fonts, archive loads, vertex buffers, ...); a walk ends the process
  // mid-game, so what they hold at its end is no leak of theirs.
  __lsan::ScopedDisabler m_heldAtTheEnd;
#endif
  TempDir m_saveArea;
  int32_t m_selfId = 0;
  CInstance* m_self = nullptr;
};

}  // namespace builtin_test
