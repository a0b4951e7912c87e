// Fixture of the minigame's tests: the waiting room entered as a pending
// client (its host, player and waiting screen made by the room), whole frames
// stepped with keys, and the minigame's instances made and counted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/lobby/waiting_fixture.h"
#include "game/minigame/minigame.h"
#include "runtime/run/frame.h"
#include "support/read_file.h"

void kwl_Object_obj_minigame_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_minigame_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_minigame_Alarm_0(CInstance* self, CInstance* other);
void kwl_Object_obj_minigame_Other_5(CInstance* self, CInstance* other);
void kwl_Object_obj_minigame_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_durazezo_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_durazezo_Alarm_1(CInstance* self, CInstance* other);
void kwl_Object_obj_asteroid_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_asteroid_breakable_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_durazezo_eggy_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_durazezo_eggy_Alarm_0(CInstance* self, CInstance* other);
void kwl_Object_obj_durazezo_eggy2_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_durazezo_fade_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_bluespheres_sphere_Step_0(CInstance* self, CInstance* other);

namespace gametest {

namespace mg = game::minigame;

class MinigameTest : public WaitingTest {
 protected:
  void SetUp() override {
    WaitingTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(HostInstance(), nullptr);
    ASSERT_NE(PlayerInstance(), nullptr);
  }
  void TearDown() override {
    for (int key : m_held) IO_KeyUpCode(key);
    IO_StepInput();
    WaitingTest::TearDown();
  }

  static CInstance* HostInstance() { return Instance_Resolve(mg::object::obj_minigame); }
  static CInstance* PlayerInstance() { return Instance_Resolve(mg::object::obj_durazezo); }
  static mg::Host Host() { return mg::Host(kwl::Place::Target(mg::object::obj_minigame)); }
  static mg::Player Player() { return mg::Player(kwl::Place::Target(mg::object::obj_durazezo)); }

  static int Key(const kwl::Value& code) { return int(code.num().real()); }
  static int KeyA() { return Key(game::global.KeyA.value()); }

  // Keys held from the next frame on, and taps (pressed in the next frame only).
  void Hold(int key) {
    IO_KeyDownCode(key);
    m_held.push_back(key);
  }
  void Tap(int key) {
    IO_KeyDownCode(key);
    m_tapped.push_back(key);
  }
  // Whole frames of the run loop; a script error fails the test.
  void Frames(int count) {
    for (int f = 0; f < count; ++f) {
      IO_StepInput();
      for (int key : m_tapped) IO_KeyUpCode(key);
      m_tapped.clear();
      Run([] {
        Run_Step();
        return kwl::Value();
      });
      Run_ProcessDeferred();
    }
  }
  // One event of one instance.
  template <class E>
  void On(CInstance* instance, E event) {
    Run([&] {
      event(instance, instance);
      return kwl::Value();
    });
  }

  // A game started as the host's Step starts it: the action key pressed.
  void StartGame() {
    Tap(KeyA());
    Frames(1);
    ASSERT_TRUE(Host().ingame.value().truthy());
  }

  CInstance* Make(int32_t object, double x, double y) {
    const kwl::Value made = Run([&] {
      return kwl::Call(kwl::kFn<"instance_create_layer">, x, y, "Minigame", kwl::ObjectRef(object));
    });
    return Instance_Resolve(int32_t(made.num().real()));
  }
  // Each instance of an object, as `with` visits them.
  template <class F>
  static void ForEach(int32_t object, F body) {
    kwl::Frame frame(__func__, HostInstance(), HostInstance());
    kwl::With(kwl::ObjectRef(object), body);
  }
  static void Destroy(int32_t object) {
    {
      kwl::Frame frame(__func__, HostInstance(), HostInstance());
      kwl::instance_destroy(kwl::ObjectRef(object));
    }
    Run_ProcessDeferred();
  }
  static int Count(int32_t object) {
    return int(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real());
  }
  static double Num(const kwl::Value& v) { return v.num().real(); }

  // The high-score file of the save area.
  std::string HiscoreFile() const { return m_session.SaveArea() + "/hiscore"; }
  void WriteHiscore(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(HiscoreFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<uint8_t> ReadHiscore() const {
    return testsupport::ReadFileBytes(HiscoreFile());
  }
  bool HiscoreExists() const { return std::filesystem::exists(HiscoreFile()); }

 private:
  std::vector<int> m_held, m_tapped;
};

}  // namespace gametest
