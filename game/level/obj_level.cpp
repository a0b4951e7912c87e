// obj_level: the controller of a running match. Its Create event resets the
// match's clock and ring animation and sets up the HUD; its Step event turns
// the ring frame every ring shares; alarms 1 and 2 are the end of a match
// without results: fade to black, then back to the lobby with the match's
// choices forgotten. The HUD it draws is in obj_level_draw.cpp.
#include "game/level/level.h"

using namespace kwl;

namespace game::level {

namespace {

// The ring frame runs 0, 0.1, ..., 4 and starts again.
constexpr double kRingFrameStep = 0.1, kRingFrameLast = 4;
constexpr int kFadeSteps = 240;

}  // namespace

}  // namespace game::level

void kwl_Object_obj_level_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Level self(selfInstance);
  const MatchGlobals match;
  match.timeSeconds = 0;
  match.timeMinutes = 0;
  game::global.ringFrame = 0;
  self.state = 0;
  self.timeFrame = 0;
  self.clockAngle = 0;
  self.bloodFade = 0;
  self.hideFade = 0;
  self.titleCard = 0;
  self.cardX = 480;
  self.cardY = -270;
  self.depth = -1000;
  instance_create_depth(0, 0, 0, ObjectRef(game::object::obj_playerui));
  self.drawPing = MethodOf(&kwl_Script_anon_40_299_40_kwl_Object_obj_level_Create_0,
                           reinterpret_cast<QkObjectBase*>(selfInstance));
}

void kwl_Object_obj_level_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  game::global.ringFrame += kRingFrameStep;
  if (game::global.ringFrame > kRingFrameLast) game::global.ringFrame = 0;
}

void kwl_Object_obj_level_Alarm_1(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Level self(selfInstance);
  instance_create_depth(0, 0, -100, ObjectRef(game::object::obj_blackfadein));
  self.alarm[2] = Value(kFadeSteps);
}

void kwl_Object_obj_level_Alarm_2(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  With(ObjectRef(game::object::obj_netclient), [&](CInstance* instance) {
    const NetClient client(instance);
    ResetMatchAndEnterLobby(client);
    return true;
  });
}
