// scr_move_basic's emotes (three keys, every character) and the killers' taunt
// sounds, which the other players hear too; and the idle key's sprite frame.
#include "game/player/scr_move_basic.h"

using namespace kwl;

namespace game::move_basic {

namespace {

// The killer owns the taunt of emote key 1 or 2; key 3 needs none.
bool OwnsTaunt(const Player& self, int key) {
  if (key == 1) return bool(self.taunt1);
  if (key == 2) return bool(self.taunt2);
  return true;
}

// The taunt sound of a killer for an emote key (one drawn at random where the
// killer has several); undefined for another killer number.
Value TauntSound(Num killer, int key) {
  if (killer == 0)
    return key == 1   ? SoundRef(sound::snd_113)
           : key == 2 ? choose(SoundRef(sound::snd_113), SoundRef(sound::snd_114))
                      : SoundRef(sound::snd_109);
  if (killer == 1)
    return key == 1 ? choose(SoundRef(sound::snd_76), SoundRef(sound::snd_81))
                    : choose(SoundRef(sound::snd_79), SoundRef(sound::snd_80));
  if (killer == 2)
    return key == 3 ? SoundRef(sound::snd_137)
                    : choose(SoundRef(sound::snd_146), SoundRef(sound::snd_147), SoundRef(sound::snd_148));
  if (killer == 3)
    return key == 1   ? SoundRef(sound::snd_130)
           : key == 2 ? choose(SoundRef(sound::snd_128), SoundRef(sound::snd_129))
                      : SoundRef(sound::snd_126);
  return Value();
}

// No taunt sound of any player (entries 46 on of the networked sound table) is
// playing here.
bool NoTauntPlaying() {
  const Value sounds = match.net_snds.value();
  for (int32_t i = 46; array_length(sounds) - 1 >= i; ++i) {
    if (audio_is_playing(array_get(sounds, i))) return false;
  }
  return true;
}

void Emote(const Player& self, int key) {
  const bool killer = global.character == 0;
  if (self.state == 0 && (!killer || key == 3 || OwnsTaunt(self, key))) {
    self.image_index = 0;
    self.state = 8 + key;
    self.emotion = true;
  }
  const bool free = NoTauntPlaying();
  if (killer && free && (key == 3 || OwnsTaunt(self, key))) {
    const Value sound = TauntSound(global.exeCharacter, key);
    if (sound.kindOf() == VALUE_UNDEFINED) return;
    self.emotionSnd = audio_play_sound(sound, 0, false);
    net_sound_emit(sound);
  }
}

}  // namespace

void EmotesAndTaunts(const Player& self) {
  const Num character = global.character;
  if (self.state != 0 && self.state != 9 && self.state != 10 && self.state != 11 &&
      !((character == 4 || character == 6) && self.state == 15) && self.emotion) {
    self.emotion = false;
  }
  // The idle key works whatever playerControls says.
  if (self.state == 0 && keyboard_check_pressed(global.KeyIdle)) self.image_index = character == 4 ? 53 : 48;
  if (!(global.playerControls && !self.emotion && !self.isOnEdge)) return;
  if (keyboard_check_pressed(global.KeyEm1)) {
    Emote(self, 1);
  } else if (keyboard_check_pressed(global.KeyEm2)) {
    Emote(self, 2);
  } else if (keyboard_check_pressed(global.KeyEm3)) {
    Emote(self, 3);
  }
}

}  // namespace game::move_basic
