// Pictures of the maps: the backdrop of each map in its own colours (a sky, far
// mountains and near hills), the rings (a gold or red band turning over its
// frames), the pits, the sliding doors, Act9's closing walls and KindaFair's
// speed monitor.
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

// A spiked ball of dark iron: a round body lit from the upper left, eight
// steel spikes standing out around it to the frame's edge, the corners clear,
// so it reads as a hazard that hurts on contact and not as a coloured disc.
orvbuild::Image SpikedBallPicture(int width, int height);

// A sliding door: wooden planks along its long side in a dark iron frame, with
// iron bands across them and rivets where the bands cross the frame, so it reads
// as a door rather than as ground.
orvbuild::Image DoorPicture(int width, int height);

// A crushing wall of dark iron plates, its face (the side that closes in on the
// players) a band of yellow and black hazard stripes along its right and bottom
// edges: the side walls stand with their right edge inward (the right one turned
// left to right) and the wall above with its bottom edge down. The game stretches
// it tens of times over, so its parts are whole texels: plates several texels
// across, stripes two texels wide.
orvbuild::Image CrusherWallPicture(int width, int height);

// A speed monitor standing on its foot: a grey set whose blue screen shows two
// yellow arrows pointing ahead ("fast"); broken, the set is smashed open to a
// dark hole above its jagged lower half, with shards on the ground beside it.
orvbuild::Image SpeedMonitorFrame(bool broken, int width, int height);

}  // namespace orvgame
