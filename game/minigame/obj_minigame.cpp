// obj_minigame: the host of the waiting room's minigame. So far its start
// values: hidden and idle until the pending state shows it (the waiting screen
// reads `show` and `ingame` from its first frame on). The best score's file,
// the game itself and its methods `activate` and `dead` come with the minigame.
#include "game/lobby/waiting.h"

using namespace kwl;

namespace game::waiting {

namespace {

struct Host : Minigame {
  using Minigame::Minigame;
  Field<"layer"> layer{*this};
  Field<"firstGray"> firstGray{*this};
  Field<"boss"> boss{*this};
  Field<"last"> last{*this};
  Field<"cscore"> cscore{*this};
  Field<"hiscore"> hiscore{*this};
  Field<"off"> off{*this};
  Field<"elapsed"> elapsed{*this};
  Field<"interval"> interval{*this};
};

}  // namespace

}  // namespace game::waiting

void kwl_Object_obj_minigame_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  self.show = false;
  self.layer = Call(kFn<"layer_get_id">, "UI");
  self.ingame = false;
  self.firstGray = true;
  self.boss = false;
  self.last = 0;
  self.cscore = 0;
  self.hiscore = 0;
  self.off = 0;
  self.elapsed = 0;
  self.interval = Call(kFn<"random_range">, 1, 3).num() * (60 - self.elapsed);
}
