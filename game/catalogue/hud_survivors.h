// The HUD's pictures of the survivors: the bar along the bottom of a match (and
// the results' cards) shows each survivor's head in its figure's own pattern
// colours over a health bar; over another player a health marker shows how much
// health it has left. Without them every survivor's icon was the same square.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// Looks "survivor_icon health", "survivor_icon red_ring" (frame 7 (c - 1) + k:
// survivor c at health step k, 0 full to 5 none, 6 none after a revival),
// "survivor_icon demonized" and "survivor_icon out" (frame c - 1).
bool IsSurvivorIconLook(const std::string& look);
// Throws CatalogueError naming `sprite` when the look's kind is unknown.
orvbuild::Image SurvivorIconFrame(const std::string& look, int frame, int width, int height,
                                  const std::string& sprite);

// Looks "health_marker" and "health_marker red_ring": frame 0 a demonized
// player's cross, frame f (1 to 5) a bar with f of its 5 steps lit.
bool IsHealthMarkerLook(const std::string& look);
orvbuild::Image HealthMarkerFrame(const std::string& look, int frame, int width, int height);

// The revived badge over a survivor's icon: a light cross on a dark disc.
orvbuild::Image RevivedBadge(int width, int height);

// Look "heads": the player list's portraits, frame f survivor f + 1 for f below
// 6, else killer f - 6, each its figure's head filling the cell.
orvbuild::Image HeadsFrame(int frame, int width, int height);

// Look "signal": the connection warning, signal bars lit one more each frame
// (none in the first) on a dark panel with a red edge.
orvbuild::Image SignalFrame(int frame, int frames, int width, int height);

}  // namespace orvgame
