#include "game/catalogue/captions.h"

#include <algorithm>
#include <set>

#include "game/catalogue/catalogue.h"
#include "game/catalogue/tsv.h"
#include "tools/builder/glyph_face.h"

namespace orvgame {

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1) out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

bool Matches(const CaptionEntry& cap, const InstanceEntry& e) {
  return cap.room == e.room && cap.n == e.n && cap.object == e.object && (cap.n >= 0 || (cap.only || cap.nth == e.nth));
}

int Coordinate(const TsvTable& t, const TsvRow& r, const char* column) {
  return t.Get(r, column) == "-" ? kOwnLayout : t.GetInt(r, column);
}

}  // namespace

void LoadCaptions(Catalogue& c, const std::string& dir) {
  const TsvTable t = ReadTsv(dir + "/captions.tsv");
  std::set<std::pair<std::string, std::pair<int, std::string>>> seen;
  for (const TsvRow& r : t.rows) {
    CaptionEntry cap;
    cap.room = t.Get(r, "room");
    // "-" is the room's one instance of the object without code; "-2", "-3", ...
    // the second, third of several, in the order instances.tsv lists them.
    const std::string& n = t.Get(r, "n");
    if (n == "-") {
      cap.n = -1;
    } else if (n.size() > 1 && n[0] == '-') {
      cap.n = -1;
      cap.only = false;
      cap.nth = -t.GetInt(r, "n") - 1;
    } else {
      cap.n = t.GetInt(r, "n");
    }
    cap.object = t.Get(r, "object");
    cap.x = Coordinate(t, r, "x");
    cap.y = Coordinate(t, r, "y");
    const std::string& caption = t.Get(r, "caption");
    if (caption != "-") cap.frames = Split(caption, ';');
    const int object = c.ObjectIndex(cap.object);
    if (object < 0) t.Fail(r, "no object \"" + cap.object + "\"");
    int placed = 0;
    for (const InstanceEntry& e : c.instances) placed += Matches(cap, e) ? 1 : 0;
    if (placed != 1)
      t.Fail(r, "instances.tsv places " + std::to_string(placed) + " instances of " + cap.object + " with that number in " +
                    cap.room + ", one is due");
    if (!seen.insert({cap.room, {cap.only ? cap.n : -2 - cap.nth, cap.object}}).second)
      t.Fail(r, "the instance is listed twice");
    if (cap.frames.empty()) {
      c.captions.push_back(std::move(cap));
      continue;
    }
    const int sprite = c.objects[size_t(object)].sprite;
    if (sprite < 0) t.Fail(r, cap.object + " has no sprite to carry a caption");
    const std::string& look = c.sprites[size_t(sprite)].look;
    if (look != "captions") t.Fail(r, "sprite " + std::to_string(sprite) + " of " + cap.object + " has the look \"" + look + "\", not captions");
    // Equal captions share their frames.
    std::vector<std::string>& sheet = c.caption_sheets[sprite];
    if (sheet.empty()) sheet.push_back("");
    auto at = std::search(sheet.begin() + 1, sheet.end(), cap.frames.begin(), cap.frames.end());
    if (at == sheet.end()) {
      at = sheet.insert(sheet.end(), cap.frames.begin(), cap.frames.end());
    }
    cap.first_frame = int(at - sheet.begin());
    c.captions.push_back(std::move(cap));
  }
  // The frame counts of sprites.tsv say what the data file holds.
  for (const SpriteEntry& s : c.sprites) {
    if (s.look != "captions") continue;
    auto sheet = c.caption_sheets.find(s.index);
    const int frames = sheet == c.caption_sheets.end() ? 1 : int(sheet->second.size());
    if (frames != s.frames)
      throw CatalogueError(dir + "/sprites.tsv: " + s.name + ": " + std::to_string(s.frames) + " frames where captions.tsv gives " +
                           std::to_string(frames));
  }
}

const CaptionEntry* FindCaption(const Catalogue& c, const InstanceEntry& e) {
  for (const CaptionEntry& cap : c.captions)
    if (Matches(cap, e)) return &cap;
  return nullptr;
}

orvbuild::Image CaptionFrame(const std::string& sprite, const std::string& text, int width, int height) {
  // Light faces with dark text, so the selection's tint shows on them and leaves the
  // text readable: the menu's buttons, the region servers' buttons, and the dark
  // fields the game writes its own text into (text boxes, key panels). The tint
  // multiplies the face down to dark red, so the face under the caption is as
  // light in red as it can be: anything darker leaves black letters on a red too
  // dark to read them on.
  const bool server = sprite.find("server") != std::string::npos;
  const bool field = sprite.find("text") != std::string::npos;
  const uint32_t fill = field ? 0x0C1226FFu : server ? 0xFAFFEEFFu : 0xFCFDFFFFu;
  const uint32_t edge = field ? 0x9FD8F0FFu : 0x203050FFu;
  const uint32_t shade = field ? 0x0C1226FFu : server ? 0x8CC8A0FFu : 0x98A8C8FFu;
  orvbuild::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool corner = (x == 0 || x == width - 1) && (y == 0 || y == height - 1);
      if (corner) continue;
      const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      const bool lower = y >= height - 3;
      img.set(x, y, border ? edge : lower ? shade : fill);
    }
  if (text.empty()) return img;
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  const std::vector<std::string> lines = Split(text, '|');
  const int line_h = 9;
  const int top = (height - 2 - int(lines.size()) * line_h) / 2 + 1;
  for (size_t k = 0; k < lines.size(); ++k) {
    int left = 0, right = 0;
    face.InkSpan(lines[k], left, right);
    const int x = (width - (right - left)) / 2 - left;
    const int y = top + int(k) * line_h;
    face.Draw(img, lines[k], x, y, 0x000000FFu);
  }
  return img;
}

}  // namespace orvgame
