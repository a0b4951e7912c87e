// obj_results and obj_results_icon: the results screen. The screen asks the
// server for the records (message 135), covers itself black until the first
// one arrives, then draws the result banner and the match time and starts the
// music of the result; each card draws one player's icon, nickname and
// statistics in the killer's or the survivors' layout.
#include <cmath>

#include "game/level/level.h"

using namespace kwl;

namespace game::level {

namespace {

// Message number for the request sent once from Create; it carries no fields beyond its header.
constexpr int kResultsReady = 135;
constexpr int kMusicTracks = 3;

struct Results : View {
  using View::View;
  Field<"timeMin"> timeMin{*this};
  Field<"timeSec"> timeSec{*this};
  Field<"index"> index{*this};
  Field<"showBlack"> showBlack{*this};
  Field<"result"> result{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

using Card = ResultsCard;

const Script scr_play_music("kwl_Script_scr_play_music");
const Script scr_counter_draw("kwl_Script_scr_counter_draw");
const Script scr_counter_draw_m("kwl_Script_scr_counter_draw_m");
const Script scr_text_spr("kwl_Script_scr_text_spr");

void Draw(int32_t sprite, const Value& frame, Num x, Num y) {
  Call(kFn<"draw_sprite">, SpriteRef(sprite), frame, x, y);
}

// The runtime's string() leaves an integral number without decimals but gives a fraction two, so
// 12 reads "12" and 12.5 reads "12.50". Nothing is rounded here, which is why AsTime floors the
// minutes before passing them in.
Value Whole(const Value& v) { return Call(kFn<"string">, v); }

// A whole number of seconds as M:SS; a value that is no number is shown as it is.
Value AsTime(const Value& t) {
  if (!IsNumber(t)) return Whole(t);
  const double seconds = t.num().real();
  // The seconds are padded to two places with a space, and the replacement below turns that space
  // into a zero. For 125 seconds the remainder 5 becomes " 5" and then "05", and the floor of 125
  // / 60 gives 2, so the card shows "2:05".
  const Value padded = Call(kFn<"string_format">, std::fmod(seconds, 60.0), 2, 0);
  return Call(kFn<"string_concat">, Whole(std::floor(seconds / 60)), ":",
              Call(kFn<"string_replace_all">, padded, " ", "0"));
}

// Each statistic sits on one text row, 17 below the card's y, with dx counted from the card's x.
// The text takes the card's blend, so it is tinted together with the icon and the card.
void Stat(const Card& card, Num dx, const Value& text) {
  scr_text_spr(card.x.num() + dx, card.y.num() + 17, text, card.image_blend.value());
}
}  // namespace

}  // namespace game::level

void kwl_Object_obj_results_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Results self(selfInstance);
  self.timeMin = 0;
  self.timeSec = 0;
  self.index = 0;
  // While this holds, Draw_64 hides the zero time and the default result set here.
  self.showBlack = true;
  self.result = 0;
  send_server_tcp(cpacket_tcp(kResultsReady));
  // Silences whatever still plays, so that the track started by Alarm_0 is heard alone.
  Call(kFn<"audio_stop_all">);
}

void kwl_Object_obj_results_Alarm_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Results self(selfInstance);
  // Comparing against each track number, rather than indexing with the result, keeps the array
  // access in range: 1 plays the second track, and a result outside 0 to 2 plays nothing.
  for (int32_t r = 0; r < kMusicTracks; ++r) {
    if (self.result == r) scr_play_music(SoundRef(sound::snd_results[r]));
  }
}

void kwl_Object_obj_results_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Results self(selfInstance);
  Draw(game::sprite::spr_results_banner, self.result.value(), self.x.num(), self.y.num());
  Draw(game::sprite::spr_counter_digits, Value(10), 233, 5);
  scr_counter_draw(self.timeMin.value(), 224, 5);
  scr_counter_draw_m(self.timeSec.value(), 244, 5, 2);
}

// This is the Draw GUI event, which runs after the ordinary Draw events, so the black sprite lands
// on top of the banner and the cards whatever their depth.
void kwl_Object_obj_results_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  if (Results(selfInstance).showBlack) Draw(game::sprite::spr_black, Value(0), 0, 0);
}

void kwl_Object_obj_results_icon_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Card self(selfInstance);
  // Draw_0 reads all of these, so each needs a value before the first draw. Until its type is
  // changed, a card uses the animated type 0 layout.
  self.nick = "";
  self.type = 0;
  self.icon = 0;
  self.frame = 0;
  self.kills = 0;
  self.damage = 0;
  self.rings = 0;
  self.stun_time = 0;
  self.surv_time = 0;
  self.danger_time = 0;
  self.hp_restored = 0;
  self.damage_taken = 0;
  self.stuns = 0;
}

void kwl_Object_obj_results_icon_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const Card self(selfInstance);
  Num ox = 0, oy = 0;
  if (self.type == 0) {
    ox = 13;
    oy = 13;
    // The animation advances per draw, not per step, at 0.15 of a frame, so the picture changes
    // about every seven draws.
    self.frame += 0.15;
  } else if (self.type == 3) {
    ox = 12;
    oy = 13;
  } else {
    // Other icons are lowered by their own height: one 20 pixels high is drawn at y + 20.
    oy = Call(kFn<"sprite_get_height">, self.icon.value()).num();
  }
  int32_t overlay = 0;
  // Types 0 and 1 share the killer's columns, and type 1 adds its survival time with another card
  // frame. Any other type, 3 included, gets the survivors' columns and card frame 0.
  if (self.type <= 1) {
    Stat(self, 47, Whole(self.kills.value()));
    Stat(self, 83, Whole(self.damage.value()));
    Stat(self, 116, Whole(self.rings.value()));
    Stat(self, 152, Call(kFn<"string_concat">, Whole(self.stun_time.value()), " sec."));
    if (self.type == 1) {
      Stat(self, 203, AsTime(self.surv_time.value()));
      overlay = 1;
    } else {
      overlay = 2;
    }
  } else {
    Stat(self, 47, AsTime(self.surv_time.value()));
    Stat(self, 92, AsTime(self.danger_time.value()));
    Stat(self, 132, Whole(self.rings.value()));
    Stat(self, 168, Whole(self.hp_restored.value()));
    Stat(self, 197, Whole(self.damage_taken.value()));
    Stat(self, 226, Whole(self.stuns.value()));
  }
  const Value blend = self.image_blend.value();
  Call(kFn<"draw_sprite_ext">, self.icon.value(), self.frame.value(), self.x.num() + ox, self.y.num() + oy, 1, 1, 0,
       blend, 1);
  scr_text_spr(self.x.num() + 34, self.y.num() + 3, self.nick.value(), blend);
  // The card is drawn last, over the icon, the nickname and the statistics, so they show only
  // where its sprite is transparent.
  Call(kFn<"draw_sprite_ext">, SpriteRef(game::sprite::spr_results_card), overlay, self.x.num(), self.y.num(), 1, 1, 0,
       blend, 1);
}
