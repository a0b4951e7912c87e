// scr_globals: the top-level code of the script file, run once when the game
// starts (global-initialisation list), with self and other the global object.
#include "game/globals/globals.h"

using namespace kwl;

namespace game {

namespace {

Value NewArray() { return Call(kFn<"@@NewKwLArray@@">); }

}  // namespace

}  // namespace game

RValue* kwl_GlobalScript_scr_globals(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using game::global;
  Frame frame(__func__, self, other);
  // Game state.
  global.init = false;
  global.score = 0;
  global.player = ObjectRef(game::object::obj_exe);
  global.playerControls = true;
  global.cameraMode = 0;
  global.lives = 3;
  global.showHud = true;
  global.paused = false;
  global.errorCode = -1;
  global.muteChat = false;
  global.ringId = 0;
  global.ringFrame = 0;
  global.character = -1;
  global.exeCharacter = -1;
  global.nickname = "player";
  global.configInit = false;
  global.palleteFrom = game::NewArray();
  global.palleteTo = game::NewArray();
  global.palleteName = "defualt";
  // Default key bindings: arrows, Z (jump), X and C (abilities), A, S, D (emotes),
  // left Control (HUD), Tab (player list), W (idle).
  global.KeyLeft = 37;
  global.KeyRight = 39;
  global.KeyUp = 38;
  global.KeyDown = 40;
  global.KeyA = 90;
  global.KeyB = 88;
  global.KeyC = 67;
  global.KeyEm1 = 65;
  global.KeyEm2 = 83;
  global.KeyEm3 = 68;
  global.KeyHide = 162;
  global.KeyPList = 9;
  global.KeyIdle = 87;
  game::BuildMapRegistry();
  return result;
}
