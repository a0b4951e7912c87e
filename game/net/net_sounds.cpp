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
constexpr int32_t kSoundWhileInvisible = 197;

// The networked sound table: index -> sound asset.
constexpr int32_t kNetSounds[] = {
    173, 85,  86,  149, 157, 180, 182, 195, 197, 153,  // 0-9
    194, 62,  111, 100, 203, 201, 200, 208, 95,  96,   // 10-19
    99,  83,  184, 186, 185, 189, 84,  110, 179, 98,   // 20-29
    97,  109, 181, 57,  161, 160, 212, 191, 152, 143,  // 30-39
    144, 77,  78,  64,  65,  145, 127, 105, 106, 107,  // 40-49
    108, 109, 113, 114, 115, 112, 101, 102, 103, 104,  // 50-59
    66,  67,  68,  69,  70,  71,  72,  73,  79,  80,   // 60-69
    76,  81,  75,  131, 132, 133, 134, 135, 136, 146,  // 70-79
    147, 148, 138, 139, 140, 141, 137, 117, 118, 119,  // 80-89
    120, 121, 122, 123, 124, 125, 128, 129, 130, 126,  // 90-99
    74,  206, 183, 58,                                 // 100-103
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
      !Equal(sound, SoundRef(kSoundWhileInvisible))) {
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
