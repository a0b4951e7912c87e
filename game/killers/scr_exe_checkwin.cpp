// scr_exe_checkwin: a lethal hurt of the local survivor by the killer is
// confirmed once: the killer's taunt, here and for everyone, and message 88
// (code 0) that credits the kill on the killer's client.
#include "game/killers/killer.h"
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_player_puppet;
// Entries 0 to 45 of net_snds are not tested, so the killer voices must stay at 46 and above when
// that table changes.
constexpr int kFirstTauntEntry = 46;

const Script net_sound_emit_at("kwl_Script_net_sound_emit_at");
const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

struct Sounds : View {
  Sounds() : View(Place::Global()) {}
  Field<"net_snds"> net_snds{*this};
};
const Sounds sounds;

struct Local : View {
  using View::View;
  Field<"hp"> hp{*this};
};

struct KillerId : View {
  KillerId() : View(Place::Target(object::obj_netclient)) {}
  Field<"exeId"> exeId{*this};
};
const KillerId netclient;

struct KillerPuppet : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"emitter"> emitter{*this};
};

// The killer's taunt, chosen at random; undefined for an unknown killer.
Value Taunt(Num killer) {
  // The numbers are the killer indexes that key global.player_exesanims. The sounds of a call are
  // equally likely: one in four here, one in eight for killer 1.
  if (killer == 0)
    return choose(SoundRef(sound::snd_105), SoundRef(sound::snd_106), SoundRef(sound::snd_107),
                  SoundRef(sound::snd_108));
  if (killer == 1) {
    return choose(SoundRef(sound::snd_66), SoundRef(sound::snd_67), SoundRef(sound::snd_68), SoundRef(sound::snd_69),
                  SoundRef(sound::snd_70), SoundRef(sound::snd_71), SoundRef(sound::snd_72), SoundRef(sound::snd_73));
  }
  if (killer == 2)
    return choose(SoundRef(sound::snd_131), SoundRef(sound::snd_132), SoundRef(sound::snd_133),
                  SoundRef(sound::snd_134), SoundRef(sound::snd_135), SoundRef(sound::snd_136));
  if (killer == 3) {
    return choose(SoundRef(sound::snd_119), SoundRef(sound::snd_120), SoundRef(sound::snd_121),
                  SoundRef(sound::snd_122), SoundRef(sound::snd_123), SoundRef(sound::snd_124),
                  SoundRef(sound::snd_125));
  }
  return Value();
}

// Holds back repeats: the taunt that Confirm starts makes later calls return early while it plays,
// as long as it is listed from entry 46 on. With 50 entries, 46 to 49 are tested; with 46 or fewer
// the answer is false.
bool TauntPlaying() {
  const Value table = sounds.net_snds.value();
  const Num length = array_length(table);
  for (int32_t i = kFirstTauntEntry; i < length.real(); ++i) {
    if (audio_is_playing(array_get(table, i))) return true;
  }
  return false;
}

void Confirm(const KillerPuppet& killer) {
  // Drawn once and kept, so that the others are sent the same sound that plays here.
  const Value taunt = Taunt(killer.exeCharacter);
  // An unknown killer only goes without the sound; message 88 is still sent.
  if (RValue_Kind(&taunt) != VALUE_UNDEFINED) {
    net_sound_emit_at(taunt, killer.master_id);
    scr_audio_play_3d(killer.emitter, taunt, 0, false);
  }
  const Value buffer = cpacket_tcp(88, true);
  // The order and widths are part of the message: the killer's id as 16 bits, then the code as 8.
  Call(kFn<"buffer_write">, buffer, buf::kU16, killer.master_id);
  Call(kFn<"buffer_write">, buffer, buf::kU8, 0);
  send_server_tcp(buffer);
}

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_exe_checkwin(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  // Zero and negative hp both go on to the confirmation.
  if (Local(Place::Of(global.player.value())).hp > 0) return result;
  if (!instance_exists(ObjectRef(obj_player_puppet))) return result;
  if (TauntPlaying()) return result;
  const Value killerId = netclient.exeId.value();
  // Returning true moves on to the next puppet and false ends the walk, so at most one puppet is
  // confirmed per call.
  With(ObjectRef(obj_player_puppet), [&](CInstance* puppet) {
    const KillerPuppet p(puppet);
    if (p.master_id.CompareWith(killerId.num()) != 0) return true;
    // A puppet with the killer's id but a character other than 0 confirms nothing, and the walk
    // still ends.
    if (p.character == 0) Confirm(p);
    return false;
  });
  return result;
}

RValue* kwl_GlobalScript_scr_exe_checkwin(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_exe_checkwin"> scr_exe_checkwin{*this};
  };
  // Makes the check callable as a global method variable; nothing is checked at this point.
  Binding().scr_exe_checkwin = MethodOf(&kwl_Script_scr_exe_checkwin, reinterpret_cast<QkObjectBase*>(self));
  return result;
}
