/*
 * Plays a sound once here, emits it to other players, returns the local handle.
 */
#include "game/player/player.h"

using namespace kwl;

namespace game {

Value PlayAndEmit(int32_t sound) {
  Value played = audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
  return played;
}

}  // namespace game
