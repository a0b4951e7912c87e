// obj_player_warning: the fear warning of a survivor who stays too long in one
// place. The music fades out, a shaking red line (or, one time in 51, a green
// line with a looping sound) shows while the player stays, the player is kept
// slowed, and once the player moves on (or the last minute begins, or the
// player is dead or demonized) it fades away and the music comes back.
// obj_warning: a marker that shows as the local player comes near it.
#include <string>

#include "game/player/player.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace {

using game::sound::snd_warning, game::sound::snd_warning_rare, game::font::fnt_main;
// GameMaker colours keep red in the low byte, which is why plain 255 is red here.
constexpr double kRed = 255, kRareGreen = 8585010;
// Added or taken once per draw: from 0 the fade passes 1 on the 63rd draw (63 * 0.016 = 1.008),
// and the next draw sets it to exactly 1.
constexpr double kFadeStep = 0.016;

const char* const kLines[] = {"the fear of leaving the shelter has shackled you", "your legs refuse to move...",
                              "you try to be careful about your movements", "the fear of unknown disarms you",
                              "your limbs are cramping with fear...", "you feel way too immobilized"};
const char* const kRareLines[] = {"You feel an evil presence watching you...", "Impending doom approaches...",
                                  "You feel vibrations from deep below...", "The air is getting colder around you...",
                                  "This is going to be a terrible night..."};

const Script scr_text_spr("kwl_Script_scr_text_spr");
const Script scr_player_slow("kwl_Script_scr_player_slow");

struct Warning : View {
  using View::View;
  Field<"fade"> fade{*this};
  Field<"moved"> moved{*this};
  Field<"text"> text{*this};
  Field<"textLen"> textLen{*this};
  Field<"textWidth"> textWidth{*this};
  Field<"timer"> timer{*this};
  Field<"terraria"> terraria{*this};
  Field<"terraText"> terraText{*this};
  Field<"image_alpha"> image_alpha{*this};
};

// A view of the global scope, not of an instance, so the track it names is shared with the rest of
// the game.
struct Music : View {
  Music() : View(Place::Global()) {}
  Field<"music"> music{*this};
};
const Music music;

struct Local : View {
  using View::View;
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

// The music's gain; with no track playing (-1) there is nothing to fade.
void FadeMusic(double gain, double ms) {
  if (music.music == -1) return;
  Call(kFn<"audio_sound_gain">, music.music.value(), gain, ms);
}

// Picks one line at random. irandom_range includes both ends, hence N - 1, and an index outside
// the array falls back to the first line.
template <size_t N>
Value Choose(const char* const (&lines)[N]) {
  const int32_t k = Real_ToInt32(Call(kFn<"irandom_range">, 0, int(N) - 1).num().real());
  return Value(lines[k < 0 || k >= int32_t(N) ? 0 : k]);
}

// Four black copies, each one pixel off (4, 180), form an outline, and the green text must come
// last to lie over them. The alpha is fixed at 1, so this line does not fade: fade only times its
// removal.
void Rare(const Warning& self) {
  Call(kFn<"draw_set_font">, fnt_main);
  const Value text = self.terraText.value();
  const int shadow[4][2] = {{3, 180}, {4, 181}, {5, 180}, {4, 179}};
  for (const auto& p : shadow) Call(kFn<"draw_text_color">, p[0], p[1], text, 0, 0, 0, 0, 1);
  Call(kFn<"draw_text_color">, 4, 180, text, kRareGreen, kRareGreen, kRareGreen, kRareGreen, 1);
}

// Draws the text letter by letter, counting from 1 as string_char_at does. A 27-letter text is 216
// wide, so its letters start at 240 - 108 + 8 = 140 and end at 348, each up to 2 px off sideways.
// The vertical noise is inside the sine, so a letter stays within 1 px of y 160.
void Shaking(const Warning& self) {
  const Value text = self.text.value();
  const int32_t length = Real_ToInt32(self.textLen.num().real());
  for (int32_t i = 1; i <= length; ++i) {
    const Num r1 = Call(kFn<"random_range">, -2, 2).num();
    const Num r2 = Call(kFn<"random_range">, -10, 10).num();
    const Value letter = Call(kFn<"string_char_at">, text, i);
    scr_text_spr(240 - self.textWidth / 2 + 8 * i + r1, 160 + sin(self.timer + 10 * i + r2), letter, kRed,
                 self.fade.value());
  }
}

}  // namespace

void kwl_Object_obj_player_warning_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Warning self(selfInstance);
  self.fade = 0;
  self.moved = false;
  self.text = Choose(kLines);
  self.textLen = Call(kFn<"string_length">, self.text.value());
  // The 8 here has to match the letter spacing in Shaking, or the line is no longer centred.
  self.textWidth = self.textLen * 8;
  self.timer = 0;
  self.terraria = Call(kFn<"irandom_range">, 0, 50).num() == 20;
  self.terraText = Choose(kRareLines);
  FadeMusic(0, 2000);
  // The rare sound loops, so the draw event has to stop it by name when the fade ends; the
  // ordinary one plays once and ends by itself.
  if (self.terraria) {
    audio_play_sound(SoundRef(snd_warning_rare), 0, true);
  } else {
    audio_play_sound(SoundRef(snd_warning), 0, false);
  }
}

// The state advances here as well as the picture, so the fade runs per draw. This event sets moved
// but never clears it: a fade-out, once begun, runs to the end.
void kwl_Object_obj_player_warning_Draw_75(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Warning self(selfInstance);
  if (match.timeMinutes < 1) self.moved = true;
  const Value player = global.player.value();
  if (instance_exists(player)) {
    const Local local(Place::Of(player));
    if (local.isDead || local.revivalTimes >= 2) self.moved = true;
  }
  if (!self.moved) {
    if (self.fade < 1) {
      self.fade += kFadeStep;
    } else {
      self.fade = 1;
    }
  } else if (self.fade > 0) {
    // From 1 the fade drops below 0 on the 63rd draw, and the draw after that takes the last
    // branch and destroys the instance.
    self.fade -= kFadeStep;
  } else {
    if (audio_is_playing(SoundRef(snd_warning_rare))) audio_stop_sound(SoundRef(snd_warning_rare));
    self.fade = 0;
    Call(kFn<"instance_destroy">);
  }
  if (self.terraria) {
    Rare(self);
  } else {
    Shaking(self);
  }
  self.timer += 0.5;
  // Called on every draw, the fade-out included, so the slowing lasts as long as the warning does.
  scr_player_slow(5);
}

// The music is restored here and not beside instance_destroy, so it also comes back when the room
// ends in the middle of a warning.
void kwl_Object_obj_player_warning_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  FadeMusic(1, 500);
}

void kwl_Object_obj_warning_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Num d = Call(kFn<"distance_to_object">, player).num();
  // Alpha is 1 at distance 0, 0.75 at 12 px and 0 from 48 px on. Without a player the early return
  // leaves the last alpha in place.
  Warning(selfInstance).image_alpha = (48 - clamp(d, 0, 48)) / 48;
}
