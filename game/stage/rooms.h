// The rooms' own code: the map rooms' creation code (music, the parallax table,
// the level pieces), the menu, lobby and failure rooms' creation code, and the
// per-instance code that the rooms' placed instances carry.
#pragma once

#include <cstdint>
#include <vector>

#include "game/kwl/kwl.h"

namespace game::rooms {

// One scrolling background layer: the room layer's name, its factors and, for
// a row of four, the vertical offset.
struct ParallaxRow {
  const char* layer;
  double fx, fy;
  bool hasOffset;
  double offset;
};

// The global parallax replaced by a new table of these rows, each layer looked
// up in the current room now.
void PublishParallax(const std::vector<ParallaxRow>& rows);
// The parallax table of a map room, by room name; empty for the three maps
// without one.
const std::vector<ParallaxRow>& ParallaxTableOf(const char* room);

inline const kwl::Script scr_play_music("kwl_Script_scr_play_music");
inline const kwl::Script scr_level_split("kwl_Script_scr_level_split");
inline const kwl::Script scr_level_splitl("kwl_Script_scr_level_splitl");

}  // namespace game::rooms
