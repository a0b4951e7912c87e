// obj_menu_waiting's Draw GUI event: the chat panel while the waiting or the
// minigame music plays, the row of players (each icon widening from nothing
// as it arrives) unless a minigame runs, and the clock of the running round,
// or the selector banner while a kick selector is open.
#include <cmath>

#include "game/lobby/waiting.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::waiting {

namespace {

constexpr int kWhite = 16777215;
constexpr double kGrowth = 0.2, kEase = 0.2;

const Script scr_text_spr("kwl_Script_scr_text_spr");
const Script scr_counter_draw("kwl_Script_scr_counter_draw");
const Script scr_counter_draw_m("kwl_Script_scr_counter_draw_m");

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

void Sprite(int32_t sprite, const Value& frame, Num x, Num y) {
  Call(kFn<"draw_sprite">, SpriteRef(sprite), frame, x, y);
}

void ChatPanel(const Waiting& self) {
  if (!audio_is_playing(SoundRef(sound::snd_waiting_music)) && !audio_is_playing(SoundRef(sound::snd_minigame_music))) {
    return;
  }
  const Value chat = self.chat.value();
  Value log = "";
  if (Call(kFn<"is_array">, chat).truthy()) {
    const int32_t lines = Real_ToInt32(array_length(chat).real());
    for (int32_t i = 0; i < lines; ++i) log = Call(kFn<"string_concat">, log, array_get(chat, i), "\n");
  }
  scr_text_spr(3, 182, log);
  const bool holdsText = !Equal(self.chatMsg.value(), Value(""));
  Sprite(sprite::spr_lobby_chatbox, Value(holdsText || self.chatMode ? 1 : 0), 0, 251);
  scr_text_spr(2, 254, self.chatMsg.value());
}

// A player of the running round shows its character (a killer its portrait, a
// survivor its frame of the survivor sheet); a waiting player its lobby icon.
void Icon(const Record& record, Num x, Num y) {
  int32_t sprite = sprite::spr_lobby_icons;
  Value frame = 0;
  if (record.icon == kInMatchIcon && record.exe) {
    for (int k = 0; k < 4; ++k) {
      if (record.chr == k) sprite = sprite::spr_killer_portrait_0 + k;
    }
  } else if (record.icon == kInMatchIcon) {
    sprite = sprite::spr_lobby_survivors;
    frame = record.chr + 2;
  } else {
    frame = record.icon.value();
  }
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), frame, x, y, record.scale.value(), 1, 0, kWhite, 1);
}

void PlayerRow(const Waiting& self) {
  const Value players = self.players.value();
  Value key = Call(kFn<"ds_map_find_first">, players);
  for (int32_t i = 0; key.kindOf() != VALUE_UNDEFINED; ++i) {
    const Value value = Call(kFn<"ds_map_find_value">, players, key);
    key = Call(kFn<"ds_map_find_next">, players, key);
    if (!Call(kFn<"is_struct">, value).truthy()) continue;
    const Record record(Place::Of(value));
    const Num x = Num(40 + 80 * i), y = 58;
    Icon(record, x, y);
    const Num w = scr_text_spr(-2000, -200, record.nickname.value()).num();
    scr_text_spr(x - w / 2, y + 16, record.nickname.value());
    if (record.scale < 1) {
      record.scale += kGrowth;
    } else {
      record.scale = 1;
    }
  }
}

void Indicator(const Waiting& self) {
  if (self.voteKick) {
    const double frame = std::fmod(std::floor(Clock().current_time.num().real() / 300), 4.0);
    Sprite(sprite::spr_lobby_banner_selector, Value(frame), 240, 8);
    return;
  }
  if (!self.draw_clock) return;
  Sprite(sprite::spr_hud_clock, Value(0), 211, 0);
  const Num target = Num(-45) * self.timeFrame.num();
  self.clockAngle = self.clockAngle.num() + (target - self.clockAngle.num()) * kEase;
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite::spr_hud_clock_hand), 0, 212, 11.5, 1, 1, self.clockAngle.value(),
       kWhite, 1);
  Sprite(sprite::spr_counter_digits, Value(10), 233, 4);
  scr_counter_draw(self.time_minutes.value(), 224, 4);
  scr_counter_draw_m(self.time_seconds.value(), 244, 4, 2);
}

}  // namespace

}  // namespace game::waiting

void kwl_Object_obj_menu_waiting_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Waiting self(selfInstance);
  ChatPanel(self);
  if (!obj_minigame.ingame) PlayerRow(self);
  Indicator(self);
}
