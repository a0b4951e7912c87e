// scr_exe_stunsound: the local killer's cry when a survivor stuns it, played
// here and sent to the others.
#include "game/killers/killer.h"
#include "game/player/player.h"

using namespace kwl;

RValue* kwl_Script_scr_exe_stunsound(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  // Indexed by killer, in the same order as the keys of global.player_exesanims: exeCharacter 2
  // gives snd_145. Reordering would give a killer another one's cry.
  static constexpr int32_t kCries[4] = {game::sound::snd_112, game::sound::snd_77, game::sound::snd_145,
                                        game::sound::snd_127};
  // An exeCharacter outside 0 to 3 matches nothing, so no sound is played or sent.
  for (int32_t k = 0; k < 4; ++k) {
    if (global.exeCharacter == k) {
      audio_play_sound(SoundRef(kCries[k]), 0, false);
      net_sound_emit(SoundRef(kCries[k]));
      return result;
    }
  }
  return result;
}

RValue* kwl_GlobalScript_scr_exe_stunsound(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_exe_stunsound"> scr_exe_stunsound{*this};
  };
  // Only binds the function to the global object; no cry plays here.
  Binding().scr_exe_stunsound = MethodOf(&kwl_Script_scr_exe_stunsound, reinterpret_cast<QkObjectBase*>(self));
  return result;
}
