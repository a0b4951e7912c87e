// Survivor 6's shield saves (game/survivors/sally_shield.h).
#include "game/survivors/sally_shield.h"

#include "game/net/net.h"
#include "runtime/script/variable_access.h"

using namespace kwl;

namespace game::survivor {

namespace {

using game::room::room_fartzone;
using game::sound::snd_shield_block;
using game::sprite::spr_shield_burst, game::sprite::spr_shield_burst_exe;

const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"rSallyShield"> rSallyShield{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"show"> show{*this};
  Field<"save"> save{*this};
};
// The view is const, yet its fields still write to the instance's variables, as CountLowShieldSave
// does.
const Records records;

}  // namespace

void CountLowShieldSave() {
  records.rSallyShield += 1;
  // The count is raised before this test, so 1 fails and 2 passes. Saves in the excluded room
  // still count; a count already at 2 or more unlocks at the next save made elsewhere. The
  // achievement's own flag keeps the coins from being paid twice.
  if (records.rSallyShield >= 2 && builtin.room != room_fartzone && !records.achivements[32]) {
    CInstance* achievements = Instance_Resolve(object::obj_achivements);
    records.achivements[32] = true;
    CallMethodOn(achievements, records.show.value());
    CallMethodOn(achievements, records.save.value());
    records.pelcoins += 75;
    // Runs again because pelcoins changed after the first call.
    CallMethodOn(achievements, records.save.value());
  }
}

void ShieldEffect(const Player& player) {
  audio_play_sound(SoundRef(snd_shield_block), 0, false);
  net_quick_effect(player.x, player.y, SpriteRef(player.revivalTimes >= 2 ? spr_shield_burst_exe : spr_shield_burst),
                   false, 1, 0, 0, 1);
  net_sound_emit(SoundRef(snd_shield_block));
}

}  // namespace game::survivor
