// Builtins registered with a variable count get exactly the arguments the call
// passed, no padding: each must look at its count before it reads a place. Each
// is called here with none, then one, two and three zeros, every time from a
// block of exactly that many values on the heap, on a live room, under the
// sanitizers: a read past the block is a report that ends the program, naming
// the builtin last printed. Errors the builtins raise are their own business.
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ORV_LEAKS_CHECKED 1
#endif
#endif

#include "builtins/live_game_fixture.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/instance.h"
#include "support/temp_dir.h"

namespace {

using namespace builtin_test;

// They end or restart the game or wait for a person's answer: not called.
bool LeftOut(const std::string& name) {
  static const std::set<std::string> kWhole = {"game_end", "game_restart", "game_change", "game_load",
                                               "game_load_buffer", "debug_event"};
  if (kWhole.count(name) != 0) return true;
  static const char* const kPrefixes[] = {"show_", "get_string", "get_integer", "get_login", "get_open_filename",
                                          "get_save_filename"};
  for (const char* prefix : kPrefixes) {
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

// Builtins that reach beyond this machine once given a value: called with no
// arguments only, which names no host.
bool OnlyBare(const std::string& name) {
  static const char* const kPrefixes[] = {"url_", "http_", "clipboard_", "external_", "extension_",
                                          "rollback_"};
  for (const char* prefix : kPrefixes) {
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

class VariableCountCalls : public LiveGame {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_saveArea.Path().empty());
    LoadSave_SetSaveArea((m_saveArea.Path() + "/").c_str());
    LiveGame::SetUp();
  }
  void TearDown() override {
    LiveGame::TearDown();
    LoadSave_SetSaveArea(nullptr);
  }
  TempDir m_saveArea{"orv_variable_count_calls"};
};

TEST_F(VariableCountCalls, EachReadsOnlyThePlacesItsCallPassed) {
#ifdef ORV_LEAKS_CHECKED
  // As with every walk over the registry on a live game: what the calls start
  // is the game's to finish in later frames, which this test does not run.
  __lsan::ScopedDisabler heldAtTheEnd;
#endif
  auto create = [] {
    Held id = Call("instance_create_depth", {Real(16), Real(16), Real(0), Real(0)});
    return RValue_ToInt32(id.get());
  };
  int32_t id = create();
  CInstance* self = CInstance_Find(id);
  ASSERT_NE(self, nullptr);
  int32_t called = 0;
  for (int32_t index = 0; index < Function_Count(); index++) {
    const char* name = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(index, &name, nullptr, &argc);
    if (name == nullptr || argc >= 0 || LeftOut(name)) continue;
    std::fprintf(stderr, "%s\n", name);
    const int32_t most = OnlyBare(name) ? 0 : 6;
    for (int32_t n = 0; n <= most; n++) {
      // Exactly n values: a zero-sized block is still one of its own, so a read
      // of it is reported as one past its end.
      std::unique_ptr<RValue[]> block(new RValue[size_t(n)]);
      for (int32_t i = 0; i < n; i++) RValue_SetReal(&block[size_t(i)], 0.0);
      try {
        Held result;
        Function_CallBuiltin(index, result.v, self, self, n, block.get());
      } catch (...) {
      }
      for (int32_t i = 0; i < n; i++) RValue_Free(&block[size_t(i)]);
      if (CInstance_Find(id) == nullptr) {
        // A builtin destroyed it: the next ones get a new one.
        id = create();
        self = CInstance_Find(id);
        ASSERT_NE(self, nullptr) << name;
      }
    }
    called++;
  }
  // The walk reached the variable builtins of the families it is for.
  EXPECT_GT(called, 100);
}

}  // namespace

#undef ORV_LEAKS_CHECKED
