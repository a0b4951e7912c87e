// Positional sound and the music track: scr_audio_play_3d plays a sound on an
// emitter (and, on the map whose two ends are one place, a copy at the other
// end), obj_soundemitter is a sound source placed in a map room, and
// scr_play_music / scr_stop_music keep one track in global music.
#pragma once

#include "game/kwl/kwl.h"

namespace game::sound {

using game::object::obj_camera;
using game::object::obj_majong_sound;
using game::object::obj_soundemitter;
// The map whose two ends are one place.
using game::room::room_majongforest;

struct SoundEmitter : kwl::View {
  using View::View;
  Field<"stype"> stype{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// The camera: its x and y are the view's top-left corner.
struct Camera : kwl::View {
  Camera() : View(kwl::Place::Target(obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// The mirror of a positional sound near an end of the wrapping map.
struct MirrorSound : kwl::View {
  using View::View;
  Field<"emitter"> emitter{*this};
  Field<"tEmitter"> tEmitter{*this};
  Field<"esndid"> esndid{*this};
  Field<"depth"> depth{*this};
};

// Places the calling object's emitter at (x, y) and sets its gain from the
// object's distance to the listening point, 27 px left of and 15 px above the
// view's centre: 1 there, falling linearly to 0 at `silentAt` px. False, with
// the emitter untouched, when there is no camera to listen from.
bool HearAtCamera(const kwl::Value& emitter, kwl::Num x, kwl::Num y, double silentAt);
// The same with the listening point (listenX, listenY) from the view's
// top-left corner (the dark tower's objects listen at the view's centre).
bool HearAt(const kwl::Value& emitter, kwl::Num x, kwl::Num y, double silentAt, double listenX, double listenY);
// A stage object's emitter: full volume within 250 px of the listener, fading
// linearly to silence at 500 px.
kwl::Value MakeStageEmitter();
// Frees an emitter unless it is gone already (an instance that ran its Destroy
// event, which freed it, then runs Clean Up).
void FreeEmitterIfLive(const kwl::Value& emitter);

}  // namespace game::sound

RValue* kwl_Script_scr_audio_play_3d(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_GlobalScript_scr_audio_play_3d(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_play_music(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_stop_music(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_GlobalScript_scr_music(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void kwl_Object_obj_soundemitter_PreCreate_0(CInstance* self, CInstance* other);
void kwl_Object_obj_soundemitter_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_soundemitter_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_soundemitter_CleanUp_0(CInstance* self, CInstance* other);
