// The server's word on damage and death: a hit on the local player (41), the
// countdown and colour over a dead player (36), and what becomes of the dead
// local player (37): it rises as a demon, on the killer's side with a demon
// palette and fresh abilities, or stays dead.
#include "game/net/net_match.h"
#include "game/palettes/palettes.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_achivements, game::object::obj_deserttown_i, game::object::obj_demon_indicator;
using game::sprite::spr_demon_rise;
using game::sound::snd_demon_rise;
constexpr double kRed = 255, kWhite = 16777215;
// A character's demon palette is its key in the owned palettes plus this.
constexpr int kDemonPaletteKey = 20;
constexpr int kNoInstance = -4;

const Script scr_player_hurt("kwl_Script_scr_player_hurt");
const Script net_quick_effect("kwl_Script_net_quick_effect");
const Script net_send_palette("kwl_Script_net_send_palette");

struct Dead : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"deadTimer"> deadTimer{*this};
  Field<"deadColor"> deadColor{*this};
};

// The local player as its death outcome changes it.
struct Rising : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"deadTimer"> deadTimer{*this};
  Field<"reviveObj"> reviveObj{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"attackTimer"> attackTimer{*this};
  Field<"flyTimer"> flyTimer{*this};
  Field<"glideTimer"> glideTimer{*this};
  Field<"djumpRecharge"> djumpRecharge{*this};
  Field<"trackerRecharge"> trackerRecharge{*this};
  Field<"shieldRechrage"> shieldRechrage{*this};
  Field<"hjumpTimer"> hjumpTimer{*this};
  Field<"dashTimer"> dashTimer{*this};
  Field<"ringsTimer"> ringsTimer{*this};
  Field<"shieldTimer"> shieldTimer{*this};
};

struct Overlay : View {
  using View::View;
  Field<"show"> show{*this};
};

struct DemonWindow : View {
  DemonWindow() : View(Place::Target(obj_achivements)) {}
  Field<"alarm"> alarm{*this};
  Field<"demonLast"> demonLast{*this};
};

// A demon starts with its character's abilities ready (tails's flight cooling
// down as at the start of a match).
void ResetAbilities(const Rising& p) {
  switch (Real_ToInt32(global.character.num().real())) {
    case 1: p.attackTimer = 0; p.flyTimer = -420; break;
    case 2: p.attackTimer = 0; p.glideTimer = 0; break;
    case 3: p.djumpRecharge = 0; p.trackerRecharge = 0; p.shieldRechrage = 0; break;
    case 4: p.attackTimer = 0; p.hjumpTimer = 0; break;
    case 5: p.flyTimer = 0; p.dashTimer = 0; p.ringsTimer = 0; break;
    case 6: p.attackTimer = 0; p.shieldTimer = 0; p.shieldRechrage = 0; break;
    default: break;
  }
}

void RiseAsDemon(const Rising& p) {
  With(ObjectRef(obj_deserttown_i), [](CInstance* i) {
    Overlay(i).show = true;
    return true;
  });
  instance_create_depth(p.x.num(), p.y.num(), 0, ObjectRef(obj_demon_indicator));
  net_quick_effect(p.x.value(), p.y + 32, SpriteRef(spr_demon_rise), false, 1, 0, 0, 2);
  audio_play_sound(SoundRef(snd_demon_rise), 0, false);
  ResetAbilities(p);
  palette::TakeOwned(global.character + kDemonPaletteKey);
  net_send_palette();
  if (instance_exists(ObjectRef(obj_achivements))) {
    const DemonWindow window;
    window.alarm[1] = Value(300);
    window.demonLast = true;
  }
  p.hp = 100;
  p.isDead = false;
  p.revivalTimes = 2;
  // A killer has no revival marker (a hostile server may name one as risen).
  if (Call(kFn<"variable_instance_exists">, global.player.value(), "reviveObj").truthy()) {
    With(p.reviveObj.value(), [](CInstance*) {
      Call(kFn<"instance_destroy">);
      return true;
    });
  }
  p.reviveObj = kNoInstance;
  p.hurttime = 120;
  global.cameraMode = 0;
}

}  // namespace

MatchResult OnPlayerHurt(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value damage = buffer_read_s(buffer, buf::kU8);
  const Value hspeed = buffer_read_s(buffer, buf::kS8);
  const Value vspeed = buffer_read_s(buffer, buf::kS8);
  scr_player_hurt(damage, hspeed, vspeed, Value(), Value(), Value());
  return MatchResult::kFinished;
}

MatchResult OnDeadTimer(const NetClient& self, const Value& buffer, const Value&) {
  const Value red = buffer_read_s(buffer, buf::kU8);
  const Value id = buffer_read_s(buffer, buf::kU16);
  const Value timer = buffer_read_s(buffer, buf::kU8);
  const double colour = red.truthy() ? kRed : kWhite;
  if (!Equal(id, self.nid.value())) {
    With(ObjectRef(object::obj_player_puppet), [&](CInstance* i) {
      const Dead puppet(i);
      if (!Equal(puppet.master_id.value(), id)) return true;
      puppet.deadTimer = timer;
      puppet.deadColor = colour;
      return false;
    });
    return MatchResult::kFinished;
  }
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  const Dead local(Place::Of(player));
  local.deadTimer = timer;
  local.deadColor = colour;
  return MatchResult::kFinished;
}

MatchResult OnDeathOutcome(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value demon = buffer_read_s(buffer, buf::kBool);
  const Value player = global.player.value();
  if (!instance_exists(player)) return MatchResult::kFinished;
  const Rising p(Place::Of(player));
  if (!demon.truthy()) {
    p.deadTimer = 31;
    p.revivalTimes = 1;
    return MatchResult::kFinished;
  }
  RiseAsDemon(p);
  return MatchResult::kFinished;
}

}  // namespace game
