// net_projectile: a quick effect shown here and announced to the match (message
// 125, the sprite named by its index in the fixed table net_effs), and the
// request for a projectile of obj_tails (message 81; the projectile comes back
// from the server).
#include "game/net/net.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kQuickEffect = 125;
constexpr int kTailsProjectile = 81;

// The networked effect table: index -> sprite asset.
constexpr int32_t kNetEffects[] = {sprite::spr_ring_sparkle,
                                   sprite::spr_demon_rise,
                                   sprite::spr_hurt,
                                   sprite::spr_bounce,
                                   sprite::spr_hit_effect,
                                   sprite::spr_773,
                                   sprite::spr_shield_burst,
                                   sprite::spr_dust,
                                   sprite::spr_egg_puff,
                                   sprite::spr_hammer,
                                   sprite::spr_hammer_exe,
                                   sprite::spr_egg_stun,
                                   sprite::spr_shield_burst_exe,
                                   sprite::spr_blackring_vanish,
                                   sprite::spr_menace_vanish,
                                   sprite::spr_splash,
                                   sprite::spr_shard_collect};

struct EffectGlobals : View {
  EffectGlobals() : View(Place::Global()) {}
  Field<"net_effs"> net_effs{*this};
  Field<"tmp_effid"> tmp_effid{*this};
};
const EffectGlobals effects;

struct Effect : View {
  using View::View;
  Field<"image_xscale"> image_xscale{*this};
};

const Script scr_effect_quick("kwl_Script_scr_effect_quick");

int IndexOf(const Value& sprite) {
  const Value table = effects.net_effs.value();
  const int32_t n = Real_ToInt32(array_length(table).real());
  for (int32_t k = 0; k < n; ++k) {
    if (Equal(array_get(table, k), sprite)) return k;
  }
  return -1;
}

// Argument k, or `fallback` when it is missing or undefined.
Value Arg(int argc, RValue** args, int k, const Value& fallback = Value()) {
  if (k >= argc || RValue_Kind(args[k]) == VALUE_UNDEFINED) return fallback;
  return Value::Of(*args[k]);
}

}  // namespace

}  // namespace game

// net_quick_effect(x, y, sprite, [fade], [xscale], [hspeed], [vspeed], [speed]).
RValue* kwl_Script_net_quick_effect(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value x = Arg(argc, args, 0), y = Arg(argc, args, 1), sprite = Arg(argc, args, 2);
  const Value fade = Arg(argc, args, 3, false), xscale = Arg(argc, args, 4, 1);
  const Value hspeed = Arg(argc, args, 5, 0), vspeed = Arg(argc, args, 6, 0), speed = Arg(argc, args, 7, 0.5);
  const Value made = scr_effect_quick(x, y, sprite, speed, fade, hspeed, vspeed);
  // Only an effect that was made takes the scale.
  if (instance_exists(made)) Effect(Place::Of(made)).image_xscale = xscale;
  effects.tmp_effid = sprite;
  const Value b = cpacket_tcp(kQuickEffect, true);
  BufferWrite(b, buf::kU16, x);
  BufferWrite(b, buf::kU16, y);
  BufferWrite(b, buf::kBool, fade);
  BufferWrite(b, buf::kS8, xscale);
  BufferWrite(b, buf::kU8, IndexOf(effects.tmp_effid.value()));
  BufferWrite(b, buf::kS8, hspeed);
  BufferWrite(b, buf::kS8, vspeed);
  BufferWrite(b, buf::kF32, speed);
  send_server_tcp(b);
  return result;
}

// net_tails_spawn_projectile(x, y, dir, dmg, isExe, charge).
RValue* kwl_Script_net_tails_spawn_projectile(CInstance* self, CInstance* other, RValue* result, int argc,
                                              RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value b = cpacket_tcp(kTailsProjectile);
  const int types[] = {buf::kU16, buf::kU16, buf::kS8, buf::kU8, buf::kBool, buf::kU8};
  for (int k = 0; k < 6; ++k) BufferWrite(b, types[k], Arg(argc, args, k));
  send_server_tcp(b);
  return result;
}

// The script file's top-level code: the effect table, tmp_effid and the two
// functions.
RValue* kwl_GlobalScript_net_projectile(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  Value table;
  int32_t k = 0;
  for (int32_t sprite : kNetEffects) array_set(table, k++, SpriteRef(sprite));
  effects.net_effs = table;
  effects.tmp_effid = 0;
  BindScripts(self, {{kVar<"net_quick_effect">, kwl_Script_net_quick_effect},
                     {kVar<"net_tails_spawn_projectile">, kwl_Script_net_tails_spawn_projectile}});
  return result;
}

// net_packets: its top-level code does nothing.
RValue* kwl_GlobalScript_net_packets(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  return result;
}
