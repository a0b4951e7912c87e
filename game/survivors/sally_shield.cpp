// Survivor 6's shield saves (game/survivors/sally_shield.h).
#include "game/survivors/sally_shield.h"

#include "game/net/net.h"
#include "runtime/script/variable_access.h"

using namespace kwl;

namespace game::survivor {

namespace {

constexpr int32_t kRoomFart = 6;
constexpr int32_t kSoundShield = 185;
constexpr int32_t kSpriteShield = 804, kSpriteExeShield = 805;

const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"rSallyShield"> rSallyShield{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"show"> show{*this};
  Field<"save"> save{*this};
};
const Records records;

}  // namespace

void CountLowShieldSave() {
  records.rSallyShield += 1;
  if (records.rSallyShield >= 2 && builtin.room != kRoomFart && !records.achivements[32]) {
    CInstance* achievements = Instance_Resolve(object::obj_achivements);
    records.achivements[32] = true;
    CallMethodOn(achievements, records.show.value());
    CallMethodOn(achievements, records.save.value());
    records.pelcoins += 75;
    CallMethodOn(achievements, records.save.value());
  }
}

void ShieldEffect(const Player& player) {
  audio_play_sound(SoundRef(kSoundShield), 0, false);
  net_quick_effect(player.x, player.y, SpriteRef(player.revivalTimes >= 2 ? kSpriteExeShield : kSpriteShield), false, 1,
                   0, 0, 1);
  net_sound_emit(SoundRef(kSoundShield));
}

}  // namespace game::survivor
