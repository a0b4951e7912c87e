// Fixture of the match-flow tests: the game started headless with its client
// object, and helpers to make the lobby's icons, the owned palettes and the
// other players' records that character select, the HUD and the results read.
#pragma once

#include <string>

#include "game/level/level.h"
#include "game/net/net_fixture.h"
#include "runtime/run/event.h"

namespace gametest {

class LevelTest : public NetTest {
 protected:
  struct Icon : kwl::View {
    using View::View;
    Field<"master_id"> master_id{*this};
    Field<"isSelected"> isSelected{*this};
    Field<"offset"> offset{*this};
    Field<"sprite_index"> sprite_index{*this};
    Field<"image_index"> image_index{*this};
    Field<"image_xscale"> image_xscale{*this};
  };
  struct Lobby : kwl::View {
    using View::View;
    Field<"countScale"> countScale{*this};
    Field<"charTimer"> charTimer{*this};
    Field<"state"> state{*this};
  };

  static CInstance* Make(int32_t object, float x = 0, float y = 0) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, x, y);
  }
  static double Count(int32_t object) {
    return kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real();
  }
  // A lobby icon standing for player `nid`.
  static CInstance* MakeIcon(double nid) {
    CInstance* icon = Make(game::level::object::obj_lobby_icon);
    const Icon v(icon);
    v.master_id = nid;
    v.isSelected = false;
    v.offset = 0;
    v.image_index = 0;
    v.image_xscale = 1;
    return icon;
  }
  // The record of another player in the client's players map.
  static kwl::Value AddPlayer(double nid, double character, double exeCharacter, const char* nickname) {
    const kwl::Value record = kwl::Call(kwl::kFn<"@@NewObject@@">, "nid", nid, "nickname", nickname, "character",
                                        character, "exeCharacter", exeCharacter);
    kwl::Call(kwl::kFn<"ds_map_set">, Client().players.value(), nid, record);
    return record;
  }
  // Owned palettes named "p<key>" for the survivors and killers.
  static void OwnPalettes() {
    const kwl::Value map = kwl::Call(kwl::kFn<"ds_map_create">);
    for (int key : {1, 2, 3, 4, 5, 6, 40, 41, 42, 43}) {
      const std::string name = "p" + std::to_string(key);
      kwl::Call(kwl::kFn<"ds_map_set">, map, key,
                kwl::Call(kwl::kFn<"@@NewObject@@">, "from", ("from" + name).c_str(), "to", ("to" + name).c_str(),
                          "name", name.c_str()));
    }
    struct Unlockables : kwl::View {
      Unlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
      Field<"palettes"> palettes{*this};
    };
    Unlockables().palettes = map;
  }
  static bool Playing(int32_t sound) { return kwl::audio_is_playing(kwl::SoundRef(sound)); }
  static bool Free(int character) { return kwl::array_get(Client().avCharacters.value(), character).truthy(); }
};

}  // namespace gametest
