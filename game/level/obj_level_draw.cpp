// obj_level's Draw GUI event: the in-match HUD (overlays, connection
// warning, clock and timer, exit banner, survivor bar, title card, ping and
// frame rate, player list) and drawPing, one row of the player list.
#include <cmath>
#include <string>

#include "game/level/level.h"
#include "game/level/level_hud.h"

using namespace kwl;

namespace game::level {

namespace {

using namespace hud;

// Paints the in-match HUD on each Draw GUI event and moves its animations on as it paints. Fades,
// the clock hand and the title card keep their progress in the controller's fields and advance one
// step per draw, while blinking and the waiting dots follow the wall clock. Survivor icons combine
// two sources: the client's players map says who is in the match, and the puppet instances,
// matched by master_id, give their current health. The player list goes through the drawPing
// method that the controller's Create event stored, so that event has to run before the list can
// be drawn.
constexpr int32_t kNoOverlayRooms[] = {room::room_notperfect,    room::room_act9,        room::room_youcantrun,
                                       room::room_nastyparadise, room::room_ravinemist,  room::room_volcanovalley,
                                       room::room_greenhill,     room::room_angelisland, room::room_fartzone,
                                       room::room_weedzone};
// Amounts per draw, not per second: a full fade at 0.02 takes about 50 draws.
constexpr double kFade = 0.02, kCardSpeed = 12, kCardStep = 0.12;

struct Runner : View {
  Runner() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
  Field<"fps_real"> fps_real{*this};
};

struct Config : View {
  Config() : View(Place::Target(object::obj_config)) {}
  Field<"showPing"> showPing{*this};
  Field<"showFps"> showFps{*this};
};

// The local player's instance and a puppet share these.
struct Body : View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"deadTimer"> deadTimer{*this};
  Field<"deadColor"> deadColor{*this};
  Field<"shards"> shards{*this};
};

struct LocalPlayer : Body {
  using Body::Body;
  Field<"isHiding"> isHiding{*this};
  Field<"redRingTimer"> redRingTimer{*this};
  Field<"isDead"> isDead{*this};
};

struct Puppet : Body {
  using Body::Body;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"hasRedRing"> hasRedRing{*this};
  Field<"isDemonized"> isDemonized{*this};
};

const Script scr_text_spr("kwl_Script_scr_text_spr");
const Script scr_number_spr("kwl_Script_scr_number_spr");
const Script scr_counter_draw("kwl_Script_scr_counter_draw");
const Script scr_counter_draw_m("kwl_Script_scr_counter_draw_m");

void Sprite(int32_t sprite, const Value& frame, Num x, Num y) {
  Call(kFn<"draw_sprite">, SpriteRef(sprite), frame, x, y);
}
void SpriteExt(int32_t sprite, const Value& frame, Num x, Num y, Num angle, Num alpha) {
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), frame, x, y, 1, 1, angle, kWhite, alpha);
}
Value Text(const Value& v) { return Call(kFn<"string">, v); }
Value Concat(const Value& a, const char* b) { return Call(kFn<"string_concat">, a, b); }

double Now() { return Runner().current_time.num().real(); }

// The map id's frame, or 0 for a client without one.
Value MapFrame() { return obj_netclient.lvlId.value(); }

// Draws the overlays before adjusting their fades, so a change shows on the next draw. Hiding
// raises hideFade towards 1 and leaving the hiding place, or having no player instance, lowers it
// again; bloodFade only sinks here.
void Overlays(const Level& self, bool exists, const Value& player) {
  const Num room = builtin.room.num();
  bool overlay = true;
  // One matching room is enough to turn the overlay off for good, as the flag is and-ed through
  // the whole list.
  for (int32_t r : kNoOverlayRooms) overlay = overlay && room != r;
  if (overlay) SpriteExt(sprite::spr_hud_map_overlay, Value(0), 0, 0, 0, 0.7);
  SpriteExt(sprite::spr_hud_hide_overlay, Value(0), 0, 0, 0, self.hideFade.num());
  SpriteExt(sprite::spr_hud_blood_overlay, Value(0), 0, 0, 0, self.bloodFade.num());
  if (self.bloodFade > 0) self.bloodFade -= kFade;
  if (exists && LocalPlayer(Place::Of(player)).isHiding) {
    if (self.hideFade < 1) self.hideFade += kFade;
  } else if (self.hideFade > 0) {
    self.hideFade -= kFade;
  }
}

void Clock(const Level& self) {
  // The six warning frames last 200 ms each, so the loop takes 1.2 seconds.
  if (obj_netclient.udp_timeout < 180) {
    Sprite(sprite::spr_hud_connection, Value(std::fmod(std::floor(Now() / 200), 6.0)), 0, 0);
  }
  Sprite(sprite::spr_hud_clock, Value(0), 211, 0);
  // Each match clock message adds 1 to timeFrame, which is 45 degrees of hand. The target isn't
  // wrapped at 360, so the hand keeps turning the same way after eight messages instead of
  // spinning back.
  const Num target = Num(-45) * self.timeFrame.num();
  // Covers a fifth of the remaining angle per draw: from 0 towards -45 it goes to -9, then -16.2,
  // slowing as it gets near.
  self.clockAngle = self.clockAngle.num() + (target - self.clockAngle.num()) * 0.2;
  SpriteExt(sprite::spr_hud_clock_hand, Value(0), 212, 11.5, self.clockAngle.num(), 1);
  const MatchGlobals match;
  Sprite(sprite::spr_counter_digits, Value(10), 233, 4);
  scr_counter_draw(match.timeMinutes.value(), 224, 4);
  scr_counter_draw_m(match.timeSeconds.value(), 244, 4, 2);
}

void ExitBanner(const Level& self, bool exists, const Value& player) {
  // Blinks on a 600 ms cycle, 300 ms shown and 300 ms hidden, and only while the controller's
  // state is 1.
  if (!(self.state == 1) || !(std::fmod(Now() / 30, 20) < 10)) return;
  // A survivor with two or more revivals counts with the killer here and gets the killer's banner
  // frame.
  const bool killerSide = global.character == 0 || (exists && Body(Place::Of(player)).revivalTimes >= 2);
  Sprite(sprite::spr_hud_exit_banner, Value(killerSide ? 1 : 0), 240, 32);
}

// The health icon with its badge of one survivor.
void HealthIcon(Num c, const Body& body, bool red, double x) {
  Sprite(red ? sprite::spr_hud_health_redring : sprite::spr_hud_health,
         Value(HealthFrame(c, body.hp.num(), body.revivalTimes.num())), x, kBarY);
  // Drawn after the health icon so the badge lies on top; at 0 hp it is left out, and frame 6 of
  // the health icon marks the revival instead.
  if (body.revivalTimes >= 1 && body.hp > 0) Sprite(sprite::spr_hud_revived, Value(c - 1), x, kBarY);
}

void NumberAt(double x, const Value& number, const Value& colour) {
  scr_number_spr(x + 12, 264, Text(number), colour, Value());
}

// The checks run from most to least final: no instance, then demonized, then the health icon. The
// instance may be read only after the first check has passed.
void LocalIcon(double x0, bool exists, const Value& player) {
  const Num c = global.character.num();
  if (!exists) {
    Sprite(sprite::spr_hud_out_of_play, Value(c - 1), x0, kBarY);
    return;
  }
  const LocalPlayer me(Place::Of(player));
  if (me.revivalTimes >= 2) {
    Sprite(sprite::spr_hud_demonized, Value(c - 1), x0, kBarY);
    return;
  }
  HealthIcon(c, me, me.redRingTimer > 0, x0);
  if (me.isDead) {
    // The countdown number belongs to a first death only, and shows once deadTimer is below 31.
    if (me.revivalTimes == 0 && me.deadTimer < 31) NumberAt(x0, me.deadTimer.value(), me.deadColor.value());
  } else if (me.shards > 0) {
    NumberAt(x0, me.shards.value(), Value(kShardGreen));
  }
}

// The map's keys in its iteration order.
template <class Each>
void ForEachKey(const Value& map, Each each) {
  // An undefined key marks the end of the map. The next key is looked up from the current one, so
  // the callback must not remove entries.
  for (Value key = Call(kFn<"ds_map_find_first">, map); RValue_Kind(&key) != VALUE_UNDEFINED;
       key = Call(kFn<"ds_map_find_next">, map, key)) {
    each(key);
  }
}

// Other survivors' shard counts are hidden from the killer, from the demonized and from the dead.
bool SeesShards(bool exists, const Value& player) {
  if (!exists || global.character == 0) return false;
  const LocalPlayer me(Place::Of(player));
  return me.revivalTimes < 2 && !me.isDead;
}

void SurvivorBar(bool exists, const Value& player) {
  const Value players = obj_netclient.players.value();
  // With 4 entries the bar starts at 240 - 56 = 184. A local survivor takes that slot and the
  // others follow from 212; for a local killer the others start at 184 itself.
  double x0 = BarStart(Call(kFn<"ds_map_size">, players).num().real());
  if (!(obj_netclient.exeId == obj_netclient.nid.num())) {
    LocalIcon(x0, exists, player);
    x0 += kIconSpacing;
  }
  int i = 0;
  ForEachKey(players, [&](const Value& key) {
    // Returning here skips the increment of i as well, so the killer's entry leaves no gap in the
    // bar.
    if (!Call(kFn<"ds_map_exists">, players, key).truthy() || key == obj_netclient.exeId.num()) return;
    const PlayerRecord p(Place::Of(Call(kFn<"ds_map_find_value">, players, key)));
    CInstance* inst = nullptr;
    bool red = false;
    if (instance_exists(ObjectRef(game::object::obj_player_puppet))) {
      With(ObjectRef(game::object::obj_player_puppet), [&](CInstance* puppet) {
        const Puppet q(puppet);
        if (!(q.master_id == key.num())) return true;
        inst = puppet;
        red = q.hasRedRing.value().truthy();
        return false;
      });
    }
    const double x = x0 + i * kIconSpacing;
    // Without a puppet there is no live state to show, so the character comes from the player's
    // record instead.
    if (inst == nullptr) {
      Sprite(sprite::spr_hud_out_of_play, Value(p.character.num() - 1), x, kBarY);
    } else {
      const Puppet q(inst);
      const Num c = q.character.num();
      if (q.isDemonized && !(c == 0)) {
        Sprite(sprite::spr_hud_demonized, Value(c - 1), x, kBarY);
      } else {
        HealthIcon(c, q, red, x);
        // Unlike the local icon, this doesn't ask whether the player is dead: the timer alone
        // decides, and from 31 upwards the shard count may show.
        if (q.revivalTimes == 0 && q.deadTimer < 31) {
          NumberAt(x, q.deadTimer.value(), q.deadColor.value());
        } else if (SeesShards(exists, player) && q.shards > 0) {
          NumberAt(x, q.shards.value(), Value(kShardGreen));
        }
      }
    }
    ++i;
  });
}

// Runs on titleCard, which grows by 0.12 per draw: the cards slide in below 8, hold until 18, then
// slide out, and at 30, after about 250 draws, the counter stops and nothing more is drawn.
void TitleCard(const Level& self) {
  const Num t = self.titleCard.num();
  if (t < 8) {
    if (self.cardX > 0) self.cardX -= kCardSpeed;
    if (self.cardY < 0) self.cardY += kCardSpeed;
  }
  // Fully black up to 8, then clearing: at 12 the alpha is 1 - 4 / 8 = 0.5, and from 16 on it is
  // 0.
  if (t < 18) SpriteExt(sprite::spr_black, Value(0), 0, 0, 0, 1 - (clamp(t, 8, 16) - 8) / 8);
  if (t > 18) {
    if (self.cardX < 480) self.cardX += kCardSpeed;
    if (self.cardY > -270) self.cardY -= kCardSpeed;
  }
  if (t < 30) {
    self.cardX = clamp(self.cardX.num(), 0, 480);
    // Needed because 270 is no multiple of 12: the 23rd step lands on 6 going in and on -276 going
    // out, and the clamp brings these back to 0 and -270.
    self.cardY = clamp(self.cardY.num(), -270, 0);
    SpriteExt(sprite::spr_hud_card_vertical, MapFrame(), 0, self.cardY.num(), 0, 1);
    SpriteExt(sprite::spr_hud_card_horizontal, MapFrame(), self.cardX.num(), 0, 0, 1);
    self.titleCard += kCardStep;
  }
}

void PingReadout() {
  const Value ping = obj_netclient.ping.value();
  // A ping of 0 or less stands for no measurement yet, and the waiting text appears even with
  // showPing off.
  if (ping <= 0) {
    scr_text_spr(4, 4, Value(("waiting for players" + Dots(Now())).c_str()), kWhite);
  } else if (Config().showPing) {
    scr_text_spr(4, 4, Concat(Text(ping), "ms"), PingColour(ping.num()));
  }
  if (Config().showFps) scr_text_spr(4, 10, Concat(Text(Call(kFn<"floor">, Runner().fps_real.value())), "fps"), kWhite);
}

void PlayerList(const Level& self, bool exists, const Value& player) {
  Sprite(sprite::spr_hud_list_panel, Value(0), 0, 0);
  const Value mine = exists ? Body(Place::Of(player)).revivalTimes.value() : Value(0);
  // The local player takes row 0 from the globals; the players map fills the rows from 1.
  CallMethod(self.drawPing.value(), global.character.value(), global.exeCharacter.value(), obj_netclient.ping.value(),
             mine, global.nickname.value(), 0);
  const Value players = obj_netclient.players.value();
  const Value pings = obj_netclient.pings.value();
  int row = 1;
  ForEachKey(players, [&](const Value& key) {
    const PlayerRecord p(Place::Of(Call(kFn<"ds_map_find_value">, players, key)));
    // A player without an entry gives undefined, which drawPing handles.
    const Value q = Call(kFn<"ds_map_find_value">, pings, key);
    // Stays 0 when no puppet belongs to the player, so the row gets no badge.
    Value revivals(0);
    With(ObjectRef(game::object::obj_player_puppet), [&](CInstance* puppet) {
      const Puppet pp(puppet);
      if (pp.master_id == p.nid.num()) revivals = pp.revivalTimes.value();
      return true;
    });
    CallMethod(self.drawPing.value(), p.character.value(), p.exeCharacter.value(), q, revivals, p.nickname.value(), row);
    ++row;
  });
}

}  // namespace

}  // namespace game::level

void kwl_Object_obj_level_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Level self(selfInstance);
  const Value player = global.player.value();
  // Tested once and handed down: the helpers build a view on the player only when this is true.
  const bool exists = instance_exists(player);
  Overlays(self, exists, player);
  // Past 4 the title card's black is still opaque, so these parts start out underneath it and are
  // revealed as it clears.
  if (global.showHud && self.titleCard > 4) {
    Clock(self);
    ExitBanner(self, exists, player);
    SurvivorBar(exists, player);
  }
  // Drawn after the HUD parts it must cover, but before the ping read-out and the player list,
  // which stay readable on top.
  TitleCard(self);
  if (global.showHud) PingReadout();
  if (keyboard_check(global.KeyPList.num())) PlayerList(self, exists, player);
}

// drawPing(character, exeCharacter, ping, revivals, nickname, row): one row
// of the player list, bound to the controller.
RValue* kwl_Script_anon_40_299_40_kwl_Object_obj_level_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                 int argc, RValue** args) {
  using namespace game::level;
  using namespace game::level::hud;
  Frame frame(__func__, self, other);
  // Guards against reading past the end of args when fewer arguments are passed.
  const auto arg = [&](int i) { return i < argc ? Value::Of(*args[i]) : Value(); };
  const Value character = arg(0), exeCharacter = arg(1), ping = arg(2), revivals = arg(3), nickname = arg(4);
  const Num row = arg(5).num();
  // Survivors use the frames from 0 and killers those from 6: character 4 gives frame 3, while
  // character 0 with exeCharacter 2 gives frame 8.
  const Num f = character == 0 ? exeCharacter.num() + 6 : character.num() - 1;
  // Rows are 30 pixels apart, so row 2 has its portrait at y 104.
  Sprite(game::sprite::spr_hud_list_portrait, Value(f), 240, row * 30 + 44);
  if (f <= 6) {
    if (revivals >= 2) {
      Sprite(game::sprite::spr_hud_demonized, Value(f), 128, row * 30 + 71);
    } else if (revivals >= 1) {
      Sprite(game::sprite::spr_hud_revived, Value(f), 128, row * 30 + 71);
    }
  }
  Value text;
  int32_t colour;
  // A player the server has not measured yet (no entry in the pings map)
  // reads as not measured rather than as "undefinedms".
  if (RValue_Kind(&ping) == VALUE_UNDEFINED || ping <= 0) {
    text = Value(Dots(Now()).c_str());
    colour = kRed;
  } else {
    text = Concat(Text(ping), "ms");
    colour = PingColour(ping.num());
  }
  scr_text_spr(186, row * 30 + 55, nickname, kWhite);
  scr_text_spr(310, row * 30 + 55, text, colour);
  return result;
}
