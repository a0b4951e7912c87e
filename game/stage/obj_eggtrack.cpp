// obj_eggtrack: the trap the egg character lays where the server places it. A
// player of the opposing side who touches it is slowed, the trigger is
// announced once from this client, and the closing animation the server
// orders on every client removes the track when it ends.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_eggtrack_closing;
using game::sound::snd_eggtrack_triggered;
constexpr int kTriggerReport = 80;
constexpr int kEggCharacter = 3;
constexpr int kSlowSteps = 180;

const Script scr_player_slow("kwl_Script_scr_player_slow");
const Script net_sound_emit("kwl_Script_net_sound_emit");

// 70 % of each killer's top speed and acceleration, by killer number.
struct KillerSlow {
  double acc, maxHSpeed;
};
constexpr KillerSlow kKillerSlow[] = {{0.0398125, 8.4}, {0.0398125, 8.4}, {0.0363125, 7.7}, {0.0398125, 8.4}};

// Whether the track's owner plays on the killer's side: the last puppet of the
// egg character decides; with none (its owner left) the owner is not.
bool OwnerDemonized() {
  bool demonized = false;
  With(ObjectRef(object::obj_player_puppet), [&](CInstance* instance) {
    const StagePuppet puppet(instance);
    if (puppet.character == kEggCharacter) demonized = puppet.isDemonized.value().truthy();
    return true;
  });
  return demonized;
}

void Slow(const LocalPlayer& player) {
  if (!(global.character == 0)) {
    scr_player_slow(3);
    return;
  }
  const Num killer = global.exeCharacter;
  for (int k = 0; k < int(std::size(kKillerSlow)); ++k) {
    if (!(killer == k)) continue;
    player.isSlow = true;
    player.acc = kKillerSlow[k].acc;
    player.maxHSpeed = kKillerSlow[k].maxHSpeed;
    player.alarm[4] = Value(kSlowSteps);
    return;
  }
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_eggtrack_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const EggTrack self(selfInstance);
  self.activated = false;
  self.nid = 0;
  if (builtin.room == game::room::room_act9) self.image_blend = kAct9Tint;
}

void kwl_Object_obj_eggtrack_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const EggTrack self(selfInstance);
  if (Equal(self.sprite_index.value(), SpriteRef(spr_eggtrack_closing)) && self.image_index >= self.image_number - 1) {
    instance_destroy(Value(double(selfInstance->i_id)));
    return;
  }
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  const LocalPlayer player(Place::Of(p));
  self.depth = player.depth - 2;
  if (!place_meeting(self.x, self.y, p) || self.activated) return;
  if (global.character == kEggCharacter) return;
  const bool demonized = OwnerDemonized();
  if (player.isDead) return;
  const bool killerSide = global.character == 0;
  if (demonized) {
    // A demon's track catches only survivors still on their side.
    if (player.revivalTimes >= 2 || killerSide) return;
  } else {
    if (player.revivalTimes < 2 && !killerSide) return;
  }
  Slow(player);
  audio_play_sound(SoundRef(snd_eggtrack_triggered), 0, false);
  net_sound_emit(SoundRef(snd_eggtrack_triggered));
  const Value b = cpacket_tcp(kTriggerReport);
  BufferWrite(b, buf::kU16, self.nid.value());
  send_server_tcp(b);
  self.activated = true;
}
