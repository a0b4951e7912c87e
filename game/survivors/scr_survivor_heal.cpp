// scr_survivor_heal: the local survivor healing the remote player whose puppet
// runs the script. The healer stands on an injured survivor with 10 rings or
// more and holds up; the puppet's bar fills over 63 steps with sparkles, then
// the healer pays 10 rings and the other player's own client adds the health
// (message 111). Progress is kept only on this client, in the puppet's bar.
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_heal_particle;
constexpr int kMsgHealPlayer = 111, kMsgHealParticle = 112;
constexpr int kAchievementHeals = 17, kAchievementCreamHeals = 30;
constexpr double kHealReward = 100;

// The puppet, as the rule reads it.
struct Patient : View {
  using View::View;
  Field<"healObj"> healObj{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"master_id"> master_id{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// The puppet's obj_heal_progress.
struct HealBar : View {
  using View::View;
  Field<"progress"> progress{*this};
  Field<"visible"> visible{*this};
};

// The local player.
struct Healer : View {
  using View::View;
  Field<"rings"> rings{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isLookingUp"> isLookingUp{*this};
};

struct HealRecords : View {
  HealRecords() : View(Place::Target(object::obj_achivements)) {}
  Field<"rHeals"> rHeals{*this};
  Field<"rHealPlayer"> rHealPlayer{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
};
const HealRecords records;

void Grant(int achievement) {
  CInstance* instance = Instance_Resolve(object::obj_achivements);
  records.achivements[achievement] = true;
  records.pelcoins += kHealReward;
  CallMethodOn(instance, records.save.value());
  CallMethodOn(instance, records.show.value());
}

// A completed heal counts when it is of another player than the last one.
void CountHeal(const Patient& self) {
  if (!instance_exists(ObjectRef(object::obj_achivements))) return;
  if (records.rHealPlayer == self.master_id) return;
  records.rHeals += 1;
  if (builtin.room != room::room_fartzone && !records.achivements[kAchievementHeals] && records.rHeals >= 2) {
    Grant(kAchievementHeals);
  }
  if (builtin.room != room::room_fartzone && !records.achivements[kAchievementCreamHeals] && records.rHeals >= 3 &&
      global.character == 5) {
    Grant(kAchievementCreamHeals);
  }
  records.rHealPlayer = self.master_id.value();
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_survivor_heal(CInstance* selfInstance, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Value player = global.player.value();
  if (!instance_exists(player)) return result;
  const Patient self(selfInstance);
  const Value bar = self.healObj.value();
  if (IsNoone(bar)) return result;
  const HealBar heal(Place::Of(bar));
  const Healer healer(Place::Of(player));
  if (self.hp <= 0 || self.hp >= 100) {
    heal.progress = 0;
    return result;
  }
  if (self.revivalTimes >= 2 || self.isDemonized) {
    heal.progress = 0;
    return result;
  }
  if (healer.rings < 10) {
    heal.visible = false;
    heal.progress = 0;
    return result;
  }
  // The killer side and a downed healer keep the progress, unseen.
  if (global.character == 0 || healer.revivalTimes >= 2) return result;
  if (healer.hp <= 0) return result;
  if (!place_meeting(self.x, self.y, player)) {
    heal.visible = false;
    heal.progress = 0;
    return result;
  }
  heal.visible = true;
  if (!global.playerControls || !healer.isLookingUp) {
    if (heal.progress > 0) heal.progress = 0;
    return result;
  }
  if (mod(floor(heal.progress * 100), 32) == 0) {
    const Value buffer = cpacket_tcp(kMsgHealParticle, true);
    BufferWrite(buffer, buf::kU16, self.x.value());
    BufferWrite(buffer, buf::kU16, self.y.value());
    BufferWrite(buffer, buf::kU16, healer.rings.value());
    send_server_tcp(buffer);
    instance_create_depth(self.x, self.y, -10, ObjectRef(obj_heal_particle));
  }
  heal.progress += 0.016;
  if (heal.progress >= 1) {
    const Value buffer = cpacket_tcp(kMsgHealPlayer, true);
    BufferWrite(buffer, buf::kU16, self.master_id.value());
    BufferWrite(buffer, buf::kU16, healer.rings.value());
    send_server_tcp(buffer);
    CountHeal(self);
    heal.progress = 0;
    healer.rings -= 10;
  }
  return result;
}

// The top-level code of the script file: the script as a method variable of
// the global object.
RValue* kwl_GlobalScript_scr_survivor_heal(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_survivor_heal">, kwl_Script_scr_survivor_heal}});
  return result;
}
