// scr_music: one music track at a time, its voice in global music (-1 when
// there is none). A new track always stops the old one first, even the same
// sound, so it starts again from its beginning.
#include "game/globals/globals.h"
#include "game/hud/sound.h"

using namespace kwl;

namespace {

const Script scr_stop_music("kwl_Script_scr_stop_music");

}  // namespace

RValue* kwl_Script_scr_play_music(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value sound = argc > 0 ? Value::Of(*args[0]) : Value();
  if (!(global.music == -1)) scr_stop_music();
  global.music = audio_play_sound(sound, 0, true);
  Call(kFn<"audio_sound_gain">, global.music.value(), 1, 0);
  return result;
}

RValue* kwl_Script_scr_stop_music(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  // With no track this stops voice -1, which is none.
  audio_stop_sound(global.music.value());
  global.music = -1;
  return result;
}

RValue* kwl_GlobalScript_scr_music(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  global.music = -1;
  struct Binding : View {
    Binding() : View(Place::Global()) {}
    Field<"scr_play_music"> scr_play_music{*this};
    Field<"scr_stop_music"> scr_stop_music{*this};
  };
  const auto bound = reinterpret_cast<QkObjectBase*>(self);
  Binding().scr_play_music = MethodOf(&kwl_Script_scr_play_music, bound);
  Binding().scr_stop_music = MethodOf(&kwl_Script_scr_stop_music, bound);
  return result;
}
