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
namespace object {
constexpr int32_t obj_respawn = 3;
constexpr int32_t obj_achivements = 5;
constexpr int32_t obj_depthlimit = 18;
constexpr int32_t obj_respawn_fallback = 57;
constexpr int32_t obj_exe = 78;
constexpr int32_t obj_floor_parent = 95;
constexpr int32_t obj_level = 123;
constexpr int32_t obj_netclient = 205;
constexpr int32_t obj_platform = 221;
constexpr int32_t obj_player_sensorAL = 224;
constexpr int32_t obj_player_sensorAR = 225;
constexpr int32_t obj_player_sensorBL = 226;
constexpr int32_t obj_player_sensorBR = 227;
constexpr int32_t obj_player_sensorL = 228;
constexpr int32_t obj_player_sensorR = 229;
constexpr int32_t obj_player_sensorTL = 230;
constexpr int32_t obj_player_sensorTR = 231;
constexpr int32_t obj_player_warning = 232;
constexpr int32_t obj_redring_screen = 241;
}  // namespace object

// Room indices the game's code names.
namespace room {
constexpr int32_t room_act9 = 0;
constexpr int32_t room_fartzone = 6;
constexpr int32_t room_torturecave = 24;
}  // namespace room

}  // namespace game
