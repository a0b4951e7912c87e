// Captions of placed widgets (captions.tsv): a caption is a picture, so a widget's
// sprite carries one frame per caption and each captioned instance starts on its
// frame (a toggle's caption has two frames, off then on, as the toggle adds its
// state to its first frame). The table may also place the widget.
#pragma once

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace orvgame {

struct Catalogue;
struct InstanceEntry;

inline constexpr int kOwnLayout = INT_MIN;

struct CaptionEntry {
  std::string room;
  int n;  // instance code number, -1: an instance of the object without code
  int nth = 0;  // with n -1: which of them ("-" the only one, "-2" the second, ...)
  bool only = true;  // written "-": the room must list exactly one
  std::string object;
  int x, y;  // kOwnLayout: the catalogue's own layout ("-"); any other value, negative too, is the place
  std::vector<std::string> frames;  // one text per frame; "|" breaks a line
  int first_frame = 0;  // the sprite frame of frames[0], set when the sheets are made
};

// Reads captions.tsv of the directory and checks it against the loaded tables;
// fills catalogue.captions and catalogue.caption_sheets. Throws CatalogueError.
void LoadCaptions(Catalogue& c, const std::string& dir);

// The caption of a placed instance, or null.
const CaptionEntry* FindCaption(const Catalogue& c, const InstanceEntry& e);

// One frame of a captioned sprite: the widget's face with the text centred (frame
// 0 has no text, for widgets without a caption).
orvbuild::Image CaptionFrame(const std::string& sprite, const std::string& text, int width, int height);

}  // namespace orvgame
