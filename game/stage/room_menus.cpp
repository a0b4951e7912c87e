// The rooms that are not maps: the menu, the lobby, the failure room and the
// results room. Their creation code starts the room's sound (and in the lobby
// resets the local palette); the lobby's one placed instance with code hides
// itself, and the results room's map backdrop shows the match's map.
#include "game/globals/globals.h"
#include "game/net/net.h"
#include "game/stage/rooms.h"

using namespace kwl;
using namespace game::rooms;

namespace {

using game::sound::snd_menu, game::sound::snd_lobby, game::sound::snd_failure;

struct Visible : View {
  explicit Visible(CInstance* i) : View(i) {}
  Field<"visible"> visible{*this};
};

struct Backdrop : View {
  explicit Backdrop(CInstance* i) : View(i) {}
  Field<"setZone"> setZone{*this};
};

}  // namespace

// Every visit to the menu starts a fresh random sequence and its track anew.
void kwl_Room_room_menu_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"randomize">);
  scr_play_music(SoundRef(snd_menu));
}

void kwl_Room_room_lobby_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  scr_play_music(SoundRef(snd_lobby));
  game::global.palleteFrom = Call(kFn<"@@NewKwLArray@@">, 0);
  game::global.palleteTo = Call(kFn<"@@NewKwLArray@@">, 0);
}

// A one-shot sound over whatever track plays.
void kwl_Room_room_you_are_failure_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  audio_play_sound(SoundRef(snd_failure), 0, false);
}

void kwl_RoomCC_room_lobby_0_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 1);
  Visible(self).visible = false;
}

// The backdrop's setZone with the map the network client holds; the method is
// read before the argument, and a backdrop without it stops the room's start
// with the call's script error.
void kwl_RoomCC_room_results_0_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 1);
  const Value setZone = Backdrop(self).setZone.value();
  const Value map = game::obj_netclient.lvlId.value();
  CallMethod(setZone, map);
}
