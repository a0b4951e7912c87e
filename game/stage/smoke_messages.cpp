// Messages 54 and 55 of YouCantRun's smoke: the server lays a grid of puffs
// over one area (with its sound) or fades every puff out, and marks an area
// active. A number that no area has changes nothing.
#include "game/stage/smoke.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_smoke_on;
constexpr double kCellWidth = 228, kCellHeight = 178;
constexpr double kLayDepth = -300;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

// One puff at the top-left corner of each 228 x 178 cell over the area's box.
void Lay(CInstance* instance) {
  const SmokeArea area(instance);
  scr_audio_play_3d(area.emitter.value(), SoundRef(snd_smoke_on), false, 0);
  for (double i = 0; area.sprite_width > i; i += kCellWidth) {
    for (double j = 0; area.sprite_height > j; j += kCellHeight) {
      const Value puff =
          instance_create_depth(area.bbox_left + i, area.bbox_top + j, kLayDepth, ObjectRef(object::obj_ycr_smoke));
      SmokePuff(Place::Of(puff)).area = Value(double(instance->i_id));
    }
  }
}

}  // namespace

MatchResult OnSmoke(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value on = buffer_read_s(buffer, buf::kBool);
  const Value nid = buffer_read_s(buffer, buf::kU8);
  if (!instance_exists(ObjectRef(object::obj_ycr_smokearea))) return MatchResult::kFinished;
  if (on.truthy()) {
    With(ObjectRef(object::obj_ycr_smokearea), [&](CInstance* instance) {
      if (!Equal(SmokeArea(instance).nid.value(), nid)) return true;
      Lay(instance);
      return false;
    });
    return MatchResult::kFinished;
  }
  With(ObjectRef(object::obj_ycr_smokearea), [](CInstance* instance) {
    SmokeArea(instance).activated = false;
    return true;
  });
  With(ObjectRef(object::obj_ycr_smoke), [](CInstance* instance) {
    SmokePuff(instance).mDestroy = true;
    return true;
  });
  return MatchResult::kFinished;
}

MatchResult OnSmokeArea(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value nid = buffer_read_s(buffer, buf::kU8);
  With(ObjectRef(object::obj_ycr_smokearea), [&](CInstance* instance) {
    if (!Equal(SmokeArea(instance).nid.value(), nid)) return true;
    SmokeArea(instance).activated = true;
    return false;
  });
  return MatchResult::kFinished;
}

}  // namespace game::stage
