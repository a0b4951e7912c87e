// net_sounds: sounds the other players should hear. A sound travels as its index
// in the fixed table net_snds (built here at game start, the same on every
// client), in reliable message 108 with the player at whose position it plays.
#include "game/net/net.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kNetSound = 108;
// The one sound still announced while the local killer is invisible.
using game::sound::snd_spring;

// The networked sound table: index -> sound asset.
constexpr int32_t kNetSounds[] = {
    sound::snd_taunt,
    sound::snd_attack,
    sound::snd_instant_kill,
    sound::snd_ring_break,
    sound::snd_high_jump,
    sound::snd_ring,
    sound::snd_182,
    sound::snd_195,
    sound::snd_spring,
    sound::snd_hurt,  // 0-9
    sound::snd_hurt_hazard,
    sound::snd_bounce,
    sound::snd_stun,
    sound::snd_vanish,
    sound::snd_shot,
    sound::snd_tails_flight,
    sound::snd_tails_charge,
    sound::snd_escape,
    sound::snd_egg_boost,
    sound::snd_egg_shield,  // 10-19
    sound::snd_egg_stun,
    sound::snd_cream_dash,
    sound::snd_sally_shield,
    sound::snd_sally_slide,
    sound::snd_shield_block,
    sound::snd_rmzvorpo_death,
    sound::snd_cream_rings,
    sound::snd_zipline_grab,
    sound::snd_redring_taken,
    sound::snd_egg_tracker,  // 20-29
    sound::snd_eggtrack_triggered,
    sound::snd_109,
    sound::snd_ring_lost,
    sound::snd_blackring_damage,
    sound::snd_lift_arrival,
    sound::snd_burn,
    sound::snd_splash,
    sound::snd_191,
    sound::snd_heal,
    sound::snd_stomp,  // 30-39
    sound::snd_stomp_landing,
    sound::snd_77,
    sound::snd_chaos_slime,
    sound::snd_chaos_ground_attack,
    sound::snd_chaos_dash,
    sound::snd_145,
    sound::snd_127,
    sound::snd_105,
    sound::snd_106,
    sound::snd_107,  // 40-49
    sound::snd_108,
    sound::snd_109,
    sound::snd_113,
    sound::snd_114,
    sound::snd_115,
    sound::snd_112,
    sound::snd_exe_laugh_high,
    sound::snd_exe_laugh_low,
    sound::snd_exe_start_laugh_a,
    sound::snd_exe_start_laugh_b,  // 50-59
    sound::snd_66,
    sound::snd_67,
    sound::snd_68,
    sound::snd_69,
    sound::snd_70,
    sound::snd_71,
    sound::snd_72,
    sound::snd_73,
    sound::snd_79,
    sound::snd_80,  // 60-69
    sound::snd_76,
    sound::snd_81,
    sound::snd_75,
    sound::snd_131,
    sound::snd_132,
    sound::snd_133,
    sound::snd_134,
    sound::snd_135,
    sound::snd_136,
    sound::snd_146,  // 70-79
    sound::snd_147,
    sound::snd_148,
    sound::snd_138,
    sound::snd_139,
    sound::snd_140,
    sound::snd_141,
    sound::snd_137,
    sound::snd_clone_placed,
    sound::snd_clone_place_rare,
    sound::snd_119,  // 80-89
    sound::snd_120,
    sound::snd_121,
    sound::snd_122,
    sound::snd_123,
    sound::snd_124,
    sound::snd_125,
    sound::snd_128,
    sound::snd_129,
    sound::snd_130,
    sound::snd_126,  // 90-99
    sound::snd_74,
    sound::snd_scare_scream,
    sound::snd_potato_tick,
    sound::snd_swap,  // 100-103
};

struct SoundGlobals : View {
  SoundGlobals() : View(Place::Global()) {}
  Field<"net_snds"> net_snds{*this};
  Field<"tmp_sndid"> tmp_sndid{*this};
};
const SoundGlobals sounds;

struct Killer : View {
  using View::View;
  Field<"invisTimer"> invisTimer{*this};
};

// The first index of the sound in the table, or -1.
int IndexOf(const Value& sound) {
  const Value table = sounds.net_snds.value();
  const int32_t n = Real_ToInt32(array_length(table).real());
  for (int32_t k = 0; k < n; ++k) {
    if (Equal(array_get(table, k), sound)) return k;
  }
  return -1;
}

void Emit(const Value& sound, const Value& player, bool at) {
  if (global.character == 0 && Killer(Place::Of(global.player.value())).invisTimer > 0 &&
      !Equal(sound, SoundRef(snd_spring))) {
    return;
  }
  const Value b = cpacket_tcp(kNetSound, true);
  sounds.tmp_sndid = sound;
  BufferWrite(b, buf::kU16, player);
  BufferWrite(b, buf::kU8, IndexOf(sounds.tmp_sndid.value()));
  BufferWrite(b, buf::kBool, at);
  send_server_tcp(b);
}

Value Arg(int argc, RValue** args, int k) { return k < argc ? Value::Of(*args[k]) : Value(); }

}  // namespace

}  // namespace game

// net_sound_emit(sound): the sound at the local player.
RValue* kwl_Script_net_sound_emit(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  Emit(Arg(argc, args, 0), obj_netclient.nid.value(), false);
  return result;
}

// net_sound_emit_at(sound, player id): the sound at that player.
RValue* kwl_Script_net_sound_emit_at(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  Emit(Arg(argc, args, 0), Arg(argc, args, 1), true);
  return result;
}

// The script file's top-level code: the table, tmp_sndid, and the two functions.
RValue* kwl_GlobalScript_net_sounds(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  Value table;
  int32_t k = 0;
  for (int32_t sound : kNetSounds) array_set(table, k++, SoundRef(sound));
  sounds.net_snds = table;
  sounds.tmp_sndid = 0;
  BindScripts(self, {{kVar<"net_sound_emit">, kwl_Script_net_sound_emit},
                     {kVar<"net_sound_emit_at">, kwl_Script_net_sound_emit_at}});
  return result;
}
