// The game's globals (variables of the global object) that scr_globals gives
// their first values: the game state, the default key bindings and the map
// registry. Game code reads and writes them as global.<name>.
#pragma once

#include "game/kwl/kwl.h"

namespace game {

struct Globals : kwl::View {
  Globals() : View(kwl::Place::Global()) {}

  // Game state.
  Field<"init"> init{*this};
  Field<"score"> score{*this};
  Field<"player"> player{*this};
  Field<"playerControls"> playerControls{*this};
  Field<"cameraMode"> cameraMode{*this};
  Field<"music"> music{*this};
  Field<"lives"> lives{*this};
  Field<"showHud"> showHud{*this};
  Field<"paused"> paused{*this};
  Field<"errorCode"> errorCode{*this};
  Field<"muteChat"> muteChat{*this};
  Field<"ringId"> ringId{*this};
  Field<"ringFrame"> ringFrame{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"nickname"> nickname{*this};
  Field<"configInit"> configInit{*this};
  Field<"palleteFrom"> palleteFrom{*this};
  Field<"palleteTo"> palleteTo{*this};
  Field<"palleteName"> palleteName{*this};
  // Key bindings (virtual key codes).
  Field<"KeyLeft"> KeyLeft{*this};
  Field<"KeyRight"> KeyRight{*this};
  Field<"KeyUp"> KeyUp{*this};
  Field<"KeyDown"> KeyDown{*this};
  Field<"KeyA"> KeyA{*this};
  Field<"KeyB"> KeyB{*this};
  Field<"KeyC"> KeyC{*this};
  Field<"KeyEm1"> KeyEm1{*this};
  Field<"KeyEm2"> KeyEm2{*this};
  Field<"KeyEm3"> KeyEm3{*this};
  Field<"KeyHide"> KeyHide{*this};
  Field<"KeyPList"> KeyPList{*this};
  Field<"KeyIdle"> KeyIdle{*this};
  // The map registry.
  Field<"levels"> levels{*this};
  Field<"levelDescriptions"> levelDescriptions{*this};
};

inline const Globals global;

// The last two statements of scr_globals: levels, then levelDescriptions.
void BuildMapRegistry();

// Object indices the game's code names.

// Room indices the game's code names.

}  // namespace game
