// Scene fixture of positional sound: a camera at a chosen place, emitters and
// voices read back through the audio builtins, and the scene room standing in
// for any room (its index and width replaced for a case, put back after).
#pragma once

#include "../scene.h"
#include "game/hud/sound.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"

namespace gametest {

class SoundTest : public SceneTest {
 protected:
  struct Place : kwl::View {
    using View::View;
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  };
  void SetUp() override {
    SceneTest::SetUp();
    if (HasFatalFailure()) return;
    m_room = g_CurrentRoomIndex;
    m_width = g_RunRoom->width;
  }
  void TearDown() override {
    g_CurrentRoomIndex = m_room;
    g_RunRoom->width = m_width;
    SceneTest::TearDown();
  }
  static void InRoom(int32_t room, int32_t width) {
    g_CurrentRoomIndex = room;
    g_RunRoom->width = width;
  }
  // The camera with its view's top-left corner at (x, y).
  static CInstance* CameraAt(double x, double y) {
    CInstance* camera = Instance_CreateDepth(game::sound::obj_camera, 0, nullptr, nullptr, 0, 0);
    MoveTo(camera, x, y);
    return camera;
  }
  static kwl::Value Emitter(double x, double y) {
    const kwl::Value e = kwl::Call(kwl::kFn<"audio_emitter_create">);
    kwl::Call(kwl::kFn<"audio_emitter_position">, e, x, y, 0);
    return e;
  }
  static void MoveTo(CInstance* instance, double x, double y) {
    const Place p(instance);
    p.x = x;
    p.y = y;
  }
  static double X(const kwl::Value& emitter) {
    return kwl::Call(kwl::kFn<"audio_emitter_get_x">, emitter).num().real();
  }
  static double Y(const kwl::Value& emitter) {
    return kwl::Call(kwl::kFn<"audio_emitter_get_y">, emitter).num().real();
  }
  static double Gain(const kwl::Value& emitter) {
    return kwl::Call(kwl::kFn<"audio_emitter_get_gain">, emitter).num().real();
  }
  static bool Exists(const kwl::Value& emitter) {
    return kwl::Call(kwl::kFn<"audio_emitter_exists">, emitter).truthy();
  }
  static bool Playing(const kwl::Value& voice) { return kwl::audio_is_playing(voice); }
  // The instances of an object, in instance order.
  static std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> out;
    const double n = kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real();
    for (int k = 0; k < int(n); ++k) {
      const kwl::Value id = kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(object), k);
      out.push_back(CInstance_Find(int32_t(id.num().real())));
    }
    return out;
  }

  int32_t m_room = -1;
  int32_t m_width = 0;
};

}  // namespace gametest
