// What the killer ability tests share: one call of an ability script with the
// keys of that step, the networked sound table restored, and what a call sent
// read back (the sounds of message 108 by asset, the quick effects of message
// 125) and what it played locally.
#pragma once

#include <string>
#include <vector>

#include "killer_fixture.h"
#include "runtime/input/input_state.h"
#include "runtime/script/exception.h"

RValue* kwl_GlobalScript_net_sounds(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

namespace killertest {

// Key codes of the default bindings beyond the scene's.
enum AbilityKey { kKeyAttack = 88, kKeySpecial = 67 };

// The networked effect table (sprites by their index in message 125).
struct EffectTable : kwl::View {
  EffectTable() : View(kwl::Place::Global()) {}
  Field<"net_effs"> net_effs{*this};
};

// A quick effect as message 125 carries it.
struct SentEffect {
  int x, y, sprite;
  bool operator==(const SentEffect&) const = default;
};

class AbilityTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (HasFatalFailure()) return;
    // The scene empties the networked sound table; the abilities name their
    // sounds by it, and the voice test scans it.
    kwl::Frame frame("test", nullptr, nullptr);
    RValue result{};
    kwl_GlobalScript_net_sounds(nullptr, nullptr, &result, 0, nullptr);
    game::global.playerControls = true;
  }
  void TearDown() override {
    for (int key : m_held) IO_KeyUpCode(key);
    {
      kwl::Frame frame("test", nullptr, nullptr);
      kwl::Call(kwl::kFn<"audio_stop_all">);
    }
    SceneTest::TearDown();
  }

  // Keys held across calls until released.
  void Down(int key) {
    IO_KeyDownCode(key);
    m_held.push_back(key);
  }
  void Up(int key) {
    IO_KeyUpCode(key);
    std::erase(m_held, key);
  }
  // A step of input with no call: releases made since are seen and done with.
  static void Settle() { IO_StepInput(); }
  // One call of the ability row with self = the killer; `pressed` go down in
  // this step and up before the next one.
  void Call(const char* row, CInstance* self, std::vector<int> pressed = {}) {
    for (int key : pressed) IO_KeyDownCode(key);
    IO_StepInput();
    for (int key : pressed) IO_KeyUpCode(key);
    try {
      kwl::Frame frame("test", self, self);
      kwl::Script{row}();
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in " << row;
    }
  }
  // Starts the record of what calls send afresh, and silences every sound.
  void Forget() {
    Recorded().messages.clear();
    Recorded().calls.clear();
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::Call(kwl::kFn<"audio_stop_all">);
  }
  // The sounds sent with message 108, as sound asset indices.
  static std::vector<int> SentSounds() {
    std::vector<int> sounds;
    kwl::Frame frame("test", nullptr, nullptr);
    const kwl::Value table = game::match.net_snds.value();
    for (const std::vector<int>& m : Recorded().messages) {
      if (m.size() < 6 || m[1] != 108) continue;
      EXPECT_EQ(m[0], 1);
      EXPECT_EQ((std::vector<int>{m[2], m[3]}), U16(kLocalNetId));
      EXPECT_EQ(m[5], 0);
      sounds.push_back(int(kwl::array_get(table, m[4]).num().real()));
    }
    return sounds;
  }
  // The quick effects sent with message 125, their sprite as an asset index.
  static std::vector<SentEffect> SentEffects() {
    std::vector<SentEffect> effects;
    kwl::Frame frame("test", nullptr, nullptr);
    const kwl::Value table = EffectTable().net_effs.value();
    for (const std::vector<int>& m : Recorded().messages) {
      if (m.size() < 10 || m[1] != 125) continue;
      effects.push_back({m[2] | (m[3] << 8), m[4] | (m[5] << 8), int(kwl::array_get(table, m[8]).num().real())});
    }
    return effects;
  }
  static bool Playing(int32_t sound) {
    kwl::Frame frame("test", nullptr, nullptr);
    return kwl::audio_is_playing(kwl::SoundRef(sound));
  }
  // A killer voice (an entry of the networked sounds from 46 on) playing,
  // looped so that it still plays when the call looks.
  static void VoicePlaying() {
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::audio_play_sound(kwl::array_get(game::match.net_snds.value(), 50), 0, true);
  }

 private:
  std::vector<int> m_held;
};

}  // namespace killertest
