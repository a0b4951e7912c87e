// obj_minigame's drawing: the scrolling background while a game runs, and on
// the GUI the start prompt, the score lines, the attack gauge and the hint.
#include "game/minigame/minigame.h"

using namespace kwl;

namespace game::minigame {

namespace {

constexpr int kBackgroundWidth = 512;
constexpr double kWhite = 16777215;
constexpr double kRed = 255;  // 0xBBGGRR
constexpr double kFullCooldown = 180;

const Script scr_text_spr("kwl_Script_scr_text_spr");

// A score as at least five digits with leading zeros.
Value Digits(const Value& score) {
  return Call(kFn<"string_replace_all">, Call(kFn<"string_format">, score, 5, 0), " ", "0");
}

}  // namespace

}  // namespace game::minigame

using namespace game::minigame;

void kwl_Object_obj_minigame_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  if (!self.ingame) return;
  const Value background = SpriteRef(sprite::spr_minigame_background);
  Call(kFn<"draw_sprite">, background, 0, self.off.value(), 22);
  Call(kFn<"draw_sprite">, background, 0, self.off + kBackgroundWidth, 22);
}

void kwl_Object_obj_minigame_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  if (!self.show) return;
  const Value prompt = SpriteRef(sprite::spr_minigame_prompt);
  if (!self.ingame && self.alarm[2].value().num() > 0 &&
      mod(builtin.current_time, 480) > 240) {
    Call(kFn<"draw_sprite">, prompt, 0, 240, 102.5);
  }
  if (self.ingame) {
    const Value text = Call(kFn<"string">, "score {0}\n\\hi~    {1}", Digits(self.cscore.value()),
                            Digits(self.hiscore.value()));
    scr_text_spr(400, 34, text, Value(), Value());
    const Num a = 1 - obj_durazezo.alarm[0].value().num() / kFullCooldown;
    Call(kFn<"draw_sprite_ext">, SpriteRef(sprite::spr_minigame_gauge), 0, 2 + 3 * a, 110, 1, 1, 0,
         a >= 1 ? kWhite : kRed, a);
  }
  if (self.alarm[1].value().num() > 0) Call(kFn<"draw_sprite">, prompt, 1, 240, 38);
}
