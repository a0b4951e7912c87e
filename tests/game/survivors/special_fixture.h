// Scene fixture of the survivors' abilities: a survivor standing on the common
// floor, its ability script called once with chosen keys pressed in that step,
// the networked sounds it announces and the messages it sends read back.
#pragma once

#include <initializer_list>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/input/input_state.h"

namespace gametest {

class SpecialTest : public SceneTest {
 protected:
  // Key codes of the default bindings for the ability keys.
  // Members, as the other survivor fixture has the same names and both may share a unity batch.
  enum AbilityKey { kKeyA = 90, kKeyB = 88, kKeyC = 67 };

  void SetUp() override {
    SceneTest::SetUp();
    if (HasFatalFailure()) return;
    m_sounds = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordSound);
    Announced().clear();
    game::global.playerControls = true;
  }
  void TearDown() override {
    m_sounds.reset();
    SceneTest::TearDown();
  }

  // One call of the ability script `row` on the player, with `keys` pressed
  // in this step (and released before the next).
  void Call(const char* row, std::initializer_list<int> keys = {}) {
    for (int key : keys) IO_KeyDownCode(key);
    IO_StepInput();
    {
      kwl::Frame frame("test", player(), player());
      kwl::Script{row}();
    }
    for (int key : keys) IO_KeyUpCode(key);
    IO_StepInput();
  }
  // The sounds announced to the match, in order.
  static std::vector<int>& Announced() {
    static std::vector<int> sounds;
    return sounds;
  }
  // The messages of that id sent to the match server.
  static std::vector<std::vector<int>> Sent(int id) {
    std::vector<std::vector<int>> out;
    for (const auto& m : Recorded().messages)
      if (m.size() > 1 && m[1] == id) out.push_back(m);
    return out;
  }
  void Forget() {
    Recorded().messages.clear();
    Announced().clear();
  }

 private:
  static RValue* RecordSound(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    if (argc > 0) Announced().push_back(RValue_ToInt32(args[0]));
    return result;
  }
  std::unique_ptr<ScriptDouble> m_sounds;
};

}  // namespace gametest
