// Pictures of the maps: the backdrop of each map in its own colours (a sky, far
// mountains and near hills), the rings (a gold or red band turning over its
// frames), the pits and the sliding doors.
#pragma once

#include <cstdint>
#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// The backdrop of a map's texture group; the colours follow the group's name.
orvbuild::Image BackdropPicture(const std::string& group, int width, int height);

// One frame of a turning ring of colour `rgba` (0xRRGGBBAA).
orvbuild::Image RingFrame(int width, int height, int frame, int frames, uint32_t rgba);

// LimpCity's eyes (look "eye idle|looking|used"): a white eye on a dark disc,
// its pupil looking ahead, down (a player looks through it) or red (in use);
// on a sheet of several frames, a charge ring around it fills frame by frame.
bool IsEyeLook(const std::string& look);
orvbuild::Image EyeFrame(const std::string& look, int frame, int frames, int width, int height);

// A zipline's handle: a pulley on the line and a grip hanging from it on two
// straps, in metal greys.
orvbuild::Image HandlePicture(int width, int height);

// A bottomless pit: a black hole under a ragged rim of broken ground, so a
// player sees where the floor gives way.
orvbuild::Image PitPicture(int width, int height);

// A sliding door: wooden planks along its long side in a dark iron frame, with
// iron bands across them and rivets where the bands cross the frame, so it reads
// as a door rather than as ground.
orvbuild::Image DoorPicture(int width, int height);

}  // namespace orvgame
