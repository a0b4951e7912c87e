// The lobby controller's drawing: one screen per lobby state (gathering, map
// vote, character select), advancing the small animations of each, and the
// fade to black that takes the lobby into the chosen map.
#include <cmath>

#include "game/hud/key_hints.h"
#include "game/lobby/lobby.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::lobby {

namespace {

// GameMaker packs colours with red in the low byte, so 255 is pure red and 2359079 (0x23FF27) is
// red 39, green 255, blue 35.
constexpr int kWhite = 16777215, kDarkGrey = 4210752, kGreen = 2359079, kRed = 255;
using game::sprite::spr_black, game::sprite::spr_lobby_background, game::sprite::spr_lobby_countdown,
    game::sprite::spr_lobby_banner_waiting, game::sprite::spr_lobby_banner_selector, game::sprite::spr_lobby_chatbox,
    game::sprite::spr_lobby_vote_background, game::sprite::spr_lobby_timer_digits,
    game::sprite::spr_lobby_map_thumbnails, game::sprite::spr_lobby_vote_digits,
    game::sprite::spr_lobby_charselect_frame, game::sprite::spr_lobby_name_plates;
// The second number is the index of the first killer portrait, not a count: the controller's chars
// array holds six survivors at 0 to 5, then four killers at 6 to 9.
constexpr int kPortraits = 10, kKillerPortraits = 6;

inline const Script scr_text_spr("kwl_Script_scr_text_spr");
inline const Script scr_stop_music("kwl_Script_scr_stop_music");

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

struct Backdrop : View {
  using View::View;
  Field<"visible"> visible{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"map"> map{*this};
};

// The two fields of a lobby icon needed to find the local player's pick; selected counts from 1,
// not 0.
struct IconPick : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"selected"> selected{*this};
};

struct MapEntry : View {
  using View::View;
  Field<"rid"> rid{*this};
};

void Sprite(int32_t sprite, const Value& frame, Num x, Num y) {
  Call(kFn<"draw_sprite">, SpriteRef(sprite), frame, x, y);
}
void SpriteExt(int32_t sprite, const Value& frame, Num x, Num y, Num scale, int colour, Num alpha) {
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), frame, x, y, scale, scale, 0, colour, alpha);
}

// Element `index` of an array, or undefined when the array has no such element.
Value ElementOr(const Value& array, const Value& index) {
  // The range test comes before array_get, so an index such as the initial nextMap of -1 yields
  // undefined instead of an out-of-range read.
  if (!Call(kFn<"is_array">, array).truthy() || !(index >= 0 && index < array_length(array))) return Value();
  return array_get(array, index.integer());
}

void ShrinkDigits(const Lobby& self) {
  // The vote timer sets the scale to 1.5 in its last three seconds; at 0.02 per draw the digits
  // are back to normal size after about 25 draws, ready for the next pulse.
  if (self.countScale > 1) self.countScale -= 0.02;
}

// The screens' key hints stand right in the title bar (the character
// select's at the foot); they name the keys bound now.
constexpr double kHintRight = 474, kHintTop = 11, kSelectHintTop = 258;

void DrawGathering(const Lobby& self) {
  Sprite(spr_lobby_background, 0, 0, 0);
  // The lobby is left with the back key (Escape does nothing here).
  hud::DrawKeyHint("{a} ready, t chat, {b} leaves", kHintRight, kHintTop, hud::HintAlign::kRight);
  ShrinkDigits(self);
  if (self.isCounting && !self.voteKick) {
    // Frame 0 of the countdown sprite stands for one second left, hence the minus 1.
    SpriteExt(spr_lobby_countdown, Value(self.countdown - 1), 240, 13, self.countScale, kWhite, 1);
  } else {
    // Each banner frame lasts 300 ms and four make a cycle: at 1000 ms the frame is 3, at 1200 ms
    // it is back to 0.
    const Num frame = Num(std::fmod(std::floor(Clock().current_time.num().real() / 300), 4.0));
    Sprite(self.voteKick ? spr_lobby_banner_selector : spr_lobby_banner_waiting, Value(frame), 240, 8);
  }
  const Value chat = self.chat.value();
  Value log = "";
  if (Call(kFn<"is_array">, chat).truthy()) {
    const int32_t lines = Real_ToInt32(array_length(chat).real());
    // The log is joined afresh on each draw, one line per entry; if chat is no array it stays
    // empty.
    for (int32_t i = 0; i < lines; ++i) log = Call(kFn<"string_concat">, log, array_get(chat, i), "\n");
  }
  scr_text_spr(3, 142, log);
  const bool holdsText = !Equal(self.chatMsg.value(), Value(""));
  Sprite(spr_lobby_chatbox, (self.chatMode || holdsText) ? 1 : 0, 0, 211);
  scr_text_spr(2, 214, self.chatMsg.value());
  scr_text_spr(170, 256, Call(kFn<"string">, "\\your chance to be exe: {0}%", obj_netclient.chance.value()));
}

// The top of a vote slot's thumbnail: sliding in with the fade, lifted under the cursor.
Num ThumbnailTop(const Lobby& self, int slot) {
  // The top moves from 58 to about 78 as mapFade goes from 0 to 1. With the fade done and mapOff
  // at 4, the slot under the cursor stands near 74 and then settles back to 78.
  return 58 + 20 * self.mapFade - (self.mapChosen == slot ? self.mapOff.num() : Num(0));
}

void DrawVote(const Lobby& self) {
  Sprite(spr_lobby_vote_background, 0, 0, 0);
  hud::DrawKeyHint("{left} {right} choose, {a} votes", kHintRight, kHintTop, hud::HintAlign::kRight);
  ShrinkDigits(self);
  SpriteExt(spr_lobby_timer_digits, self.voteTimer.value(), 240, 13, self.countScale, kWhite, 1);
  const Value maps[] = {self.map1.value(), self.map2.value(), self.map3.value()};
  const int thumbX[] = {16, 179, 341};
  for (int i = 0; i < 3; ++i) {
    // Once the vote is sent all three thumbnails go dark, and the highlight passes to the vote
    // counts drawn further down.
    const int colour = self.mapChosen == i && !self.mapChose ? kWhite : kDarkGrey;
    SpriteExt(spr_lobby_map_thumbnails, maps[i], thumbX[i], ThumbnailTop(self, i), 1, colour, self.mapFade);
  }
  // This is more than decoration: the step's cursor and vote both wait for mapFade to reach 1,
  // which takes 63 draws at 0.016. Without this line nobody could vote.
  if (self.mapFade < 1) self.mapFade += 0.016;
  // A cursor move sets mapOff to 4, so the hop lasts 13 draws.
  if (self.mapOff > 0) self.mapOff -= 0.32;
  const Value highlighted = self.mapChosen == 1 ? maps[1] : (self.mapChosen == 2 ? maps[2] : maps[0]);
  With(ObjectRef(object::obj_lobby_prolet), [&](CInstance* instance) {
    const Backdrop backdrop(instance);
    backdrop.visible = true;
    backdrop.image_blend = kDarkGrey;
    // ShowZone runs only when the backdrop has no map yet or a different one from the highlighted,
    // not on every draw.
    if (!Arrived(backdrop.map.value()) || backdrop.map.CompareWith(highlighted) != 0) ShowZone(instance, highlighted);
    return true;
  });
  const Value description = ElementOr(global.levelDescriptions.value(), highlighted);
  if (Arrived(description)) scr_text_spr(4, 233, description);
  // Tallies may arrive earlier, but they stay hidden until this player has voted.
  if (!self.mapChose) return;
  const Value votes[] = {self.map1Votes.value(), self.map2Votes.value(), self.map3Votes.value()};
  const int countX[] = {77, 240, 402};
  for (int i = 0; i < 3; ++i) {
    const int colour = self.mapChosen == i ? kGreen : kWhite;
    SpriteExt(spr_lobby_vote_digits, votes[i], countX[i], ThumbnailTop(self, i) + 53, 1, colour, 1);
  }
}

void DrawCharacterSelect(const Lobby& self) {
  const bool killer = obj_netclient.exeId.CompareWith(obj_netclient.nid.value()) == 0;
  Num sel = 0;
  With(ObjectRef(object::obj_lobby_icon), [&](CInstance* instance) {
    const IconPick icon(instance);
    if (icon.master_id.CompareWith(obj_netclient.nid.value()) != 0 || !Arrived(icon.selected.value())) return true;
    // Turns the one-based pick into a portrait index: survivor 2 gives 1, killer 2 gives 2 - 1 + 6
    // = 7. If no icon matches, sel stays 0.
    sel = icon.selected - 1 + (killer ? kKillerPortraits : 0);
    return true;
  });
  // A pick outside the ten portraits (an icon that went wrong) shows the first.
  if (!(sel >= 0 && sel < kPortraits)) sel = 0;
  const Value portrait = ElementOr(self.chars.value(), Value(sel));
  // avCharacters is indexed by the survivor's one-based number, so the 1 taken off above is added
  // back. The killer skips this test, as its indexes 6 to 9 lie beyond the survivors.
  const bool shown = killer || ElementOr(obj_netclient.avCharacters.value(), Value(sel + 1)).truthy();
  if (shown) Call(kFn<"draw_sprite">, portrait, self.charIndex.value(), 132, 230);
  Sprite(spr_lobby_charselect_frame, killer ? 1 : 0, 0, 0);
  hud::DrawKeyHint("{left} {right} choose, {a} picks", kHintRight, kSelectHintTop, hud::HintAlign::kRight);
  Sprite(spr_lobby_name_plates, Value(sel), 1, 227);
  ShrinkDigits(self);
  // The timer shows only while the globals hold no final pick: character is -1, or it is 0 with
  // exeCharacter still -1.
  if (global.character == -1 || (global.character == 0 && global.exeCharacter == -1)) {
    SpriteExt(spr_lobby_timer_digits, self.charTimer.value(), 240, 13, self.countScale,
              self.charTimer <= 3 ? kRed : kWhite, 1);
  }
  // Converts the sprite's speed to frames per draw, assuming 60 draws a second: a speed of 15 adds
  // 0.25, so the picture changes every fourth draw. The index grows without a reset here because
  // draw_sprite wraps it.
  if (Arrived(portrait)) self.charIndex += Call(kFn<"sprite_get_speed">, portrait).num() / 60;
}

}  // namespace

}  // namespace game::lobby

// While leaving, the character select is still drawn, so the fade in the GUI event has a picture
// to cover. In a state not listed here nothing is drawn.
void kwl_Object_obj_lobby_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  if (self.state == lobby_state::kGathering) {
    DrawGathering(self);
  } else if (self.state == lobby_state::kVote) {
    DrawVote(self);
  } else if (self.state == lobby_state::kCharSelect || self.state == lobby_state::kLeaving) {
    DrawCharacterSelect(self);
  }
}

// Leaving for the map: the music stops, the screen goes black over 100 frames,
// then the chosen map's room starts.
void kwl_Object_obj_lobby_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  if (self.state != lobby_state::kLeaving) return;
  // Called again on every draw of the fade, not just once at its start.
  scr_stop_music();
  SpriteExt(spr_black, 0, 0, 0, 1, kWhite, self.fade);
  // The fade is counted in draws, not in time, and starts from the 0 set in Create.
  self.fade += 0.01;
  if (!(self.fade > 1)) return;
  // Past full black this lookup repeats on each draw, so an entry that appears later still starts
  // its room.
  const Value entry = ElementOr(global.levels.value(), self.nextMap.value());
  if (!Call(kFn<"is_struct">, entry).truthy()) {
    // Being static, the flag outlives the controller: the message is logged once per run of the
    // game, not once per lobby.
    static bool said = false;
    if (!said) Log("the chosen map ", self.nextMap.value(), " is not in the map registry; the lobby stays");
    said = true;
    return;
  }
  Call(kFn<"room_goto">, MapEntry(Place::Of(entry)).rid.value());
}
