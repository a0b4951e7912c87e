// Scene fixture for a survivor's special ability called on its own, as the
// movement script calls it once per step: the keys pressed (went down) and held
// in that step, the sounds played here and announced to the others, and the
// messages sent, all in one ordered record ("play 85", "emit 85", "message 125").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/input/input_state.h"
#include "runtime/script/exception.h"
#include "runtime/value/function_registry.h"

namespace gametest {

class AbilityTest : public SceneTest {
 protected:
  // Key codes of the default bindings that the abilities read besides the arrows.
  // Members, as the other survivor fixture has the same names and both may share a unity batch.
  enum AbilityKey { kKeyA = 90, kKeyB = 88, kKeyC = 67 };

  void SetUp() override {
    SceneTest::SetUp();
    if (HasFatalFailure()) return;
    m_emit = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &Emitted);
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("audio_play_sound"), &found, &m_play, &argc);
    Function_Replace("audio_play_sound", &Played);
    game::global.playerControls = true;
  }
  void TearDown() override {
    ReleaseKeys();
    IO_StepInput();
    if (m_play != nullptr) Function_Replace("audio_play_sound", m_play);
    m_emit.reset();
    SceneTest::TearDown();
  }

  // One call of the special script `row` on `self`: the keys of `pressed` go
  // down in this step, those of `held` have been down since an earlier one.
  void Special(const char* row, CInstance* self, const std::vector<int>& pressed = {},
               const std::vector<int>& held = {}) {
    ReleaseKeys();
    IO_StepInput();
    for (int key : held) Down(key);
    IO_StepInput();
    IO_StepInput();
    for (int key : pressed) Down(key);
    IO_StepInput();
    kwl::Frame frame("test", self, self);
    const kwl::Script special(row);
    try {
      special();
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in " << row;
    }
  }

  // The record of a call, emptied.
  static std::vector<std::string> Take() {
    std::vector<std::string> calls = Recorded().calls;
    Recorded() = NetRecord();
    return calls;
  }

 private:
  void Down(int key) {
    IO_KeyDownCode(key);
    m_down.push_back(key);
  }
  void ReleaseKeys() {
    for (int key : m_down) IO_KeyUpCode(key);
    m_down.clear();
  }
  static RValue* Emitted(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    Recorded().calls.push_back("emit " + std::to_string(argc > 0 ? RValue_ToInt32(args[0]) : -1));
    return result;
  }
  static void Played(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Recorded().calls.push_back("play " + std::to_string(argc > 0 ? RValue_ToInt32(&args[0]) : -1));
  }

  std::unique_ptr<ScriptDouble> m_emit;
  BuiltinFn m_play = nullptr;
  std::vector<int> m_down;
};

}  // namespace gametest
