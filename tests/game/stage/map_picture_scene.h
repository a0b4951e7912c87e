// A map room's picture on the live device, a point at a time: the level pieces
// whose square reaches a room point, and what instances draw there far to near
// (by depth, as the room's layers draw them) with that point moved to a device
// point (the screen's centre unless said), the GUI pass over it. On top of it,
// whether a stage object shows in that picture: in the room where it stands, or
// over the view in the GUI pass. The fixture starts the default data file with
// no player.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "game/game_device.h"
#include "game/game_session.h"
#include "game/globals/globals.h"
#include "game/instances.h"
#include "runtime/run/element_draw.h"
#include "runtime/run/event.h"
#include "runtime/run/layer.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_tile_Draw_0(CInstance* self, CInstance* other);

namespace gametest {

constexpr int32_t kLevelPiece = 273;
constexpr int kPictureX = 160, kPictureY = 120;
constexpr int32_t kDrawEvent = 8, kGuiPass = 64;

// The level pieces whose square holds part of their image at room point (x, y).
inline std::vector<CInstance*> PiecesAt(double x, double y) {
  struct Piece : kwl::View {
    explicit Piece(CInstance* i) : View(i) {}
    Field<"spr"> spr{*this};
  };
  std::vector<CInstance*> over;
  for (CInstance* i : InstancesOf(kLevelPiece)) {
    const double w = kwl::Call(kwl::kFn<"sprite_get_width">, Piece(i).spr.value()).num().real();
    const double h = kwl::Call(kwl::kFn<"sprite_get_height">, Piece(i).spr.value()).num().real();
    if (x >= i->i_x && x < i->i_x + std::min(1024.0, w) && y >= i->i_y && y < i->i_y + std::min(1024.0, h)) {
      over.push_back(i);
    }
  }
  return over;
}

// The colour at device point (sx, sy) when these instances draw far to near
// with room point (x, y) there, and then `gui` draw their GUI pass (in screen
// space) over it.
inline uint32_t RoomPicture(double x, double y, std::vector<CInstance*> drawn, int sx = kPictureX,
                            int sy = kPictureY, const std::vector<CInstance*>& gui = {}) {
  std::stable_sort(drawn.begin(), drawn.end(), [](CInstance* a, CInstance* b) { return a->i_depth > b->i_depth; });
  ResetGameDevice();
  const kwl::Value shift = kwl::Call(kwl::kFn<"matrix_build">, sx - x, sy - y, 0, 0, 0, 0, 1, 1, 1);
  kwl::Call(kwl::kFn<"matrix_set">, 2, shift);
  for (CInstance* i : drawn) {
    if (i->i_objindex == kLevelPiece) {
      kwl_Object_obj_tile_Draw_0(i, i);
    } else {
      CLayerInstanceElement element;
      element.instance = i;
      Layer_DrawInstance(&element);
    }
  }
  kwl::Call(kwl::kFn<"matrix_set">, 2, kwl::Call(kwl::kFn<"matrix_build_identity">));
  for (CInstance* i : gui) Instance_PerformEvent(i, i, kDrawEvent, kGuiPass);
  return DevicePixel(sx, sy);
}

inline bool NearColour(uint32_t a, uint32_t b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(ChannelOf(a, c) - ChannelOf(b, c)) > 2) return false;
  return true;
}
// Opaque and not black: a colour a placed picture of the data file shows.
inline bool OwnColour(uint32_t rgba) { return ChannelOf(rgba, 3) == 0xFF && (rgba & 0xFFFFFF) != 0; }

// An instance's own variables, put back as they were when this goes: a GUI
// pass that counts a fade at each draw draws alike every time a check draws it.
class KeptVariables {
 public:
  explicit KeptVariables(CInstance* i) : m_id(double(i->i_id)) {
    const kwl::Value names = kwl::Call(kwl::kFn<"variable_instance_get_names">, m_id);
    for (int32_t k = 0; k < int32_t(kwl::array_length(names).real()); ++k) {
      const kwl::Value name = kwl::array_get(names, k);
      m_kept.emplace_back(name, kwl::Call(kwl::kFn<"variable_instance_get">, m_id, name));
    }
  }
  ~KeptVariables() {
    for (const auto& [name, value] : m_kept) kwl::Call(kwl::kFn<"variable_instance_set">, m_id, name, value);
  }
  KeptVariables(const KeptVariables&) = delete;
  KeptVariables& operator=(const KeptVariables&) = delete;

 private:
  kwl::Value m_id;
  std::vector<std::pair<kwl::Value, kwl::Value>> m_kept;
};

// Whether the picture at a point shows the object: its own colour there alone
// on black, the picture with it in that colour, and the picture without it not.
inline bool ShowsAt(uint32_t own, uint32_t ground, uint32_t picture, const char* what, double x, double y,
                    const CInstance* i, std::string& tried) {
  char line[200];
  std::snprintf(line, sizeof line, "object %d %s at %g,%g (depth %d): own %08x, ground %08x, picture %08x\n",
                int(i->i_objindex), what, x, y, int(i->i_depth), own, ground, picture);
  tried += line;
  return NearColour(picture, own) && !NearColour(ground, own);
}

// An instance's box in the room.
struct RoomBox : kwl::View {
  explicit RoomBox(CInstance* i) : View(i) {}
  Field<"bbox_left"> left{*this};
  Field<"bbox_top"> top{*this};
  Field<"bbox_right"> right{*this};
  Field<"bbox_bottom"> bottom{*this};
};

// Whether the instance draws where it stands, in its own colour, over the level
// pieces there: tried at the first point of its box where it draws opaquely (a
// grid over the box, then its edges: an outline or a ring is hollow).
inline bool ShownInRoom(CInstance* i, std::string& tried) {
  constexpr int kGrid = 5;
  const RoomBox box(i);
  const double left = box.left.num().real(), top = box.top.num().real();
  const double width = box.right.num().real() - left, height = box.bottom.num().real() - top;
  // The k-th of kGrid points spread across a side.
  const auto at = [](double start, double size, int k) { return std::floor(start + size * (0.5 + k) / kGrid); };
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k < kGrid * kGrid; ++k) points.emplace_back(at(left, width, k % kGrid), at(top, height, k / kGrid));
  for (int k = 0; k < kGrid; ++k) {
    points.emplace_back(at(left, width, k), top + 1);
    points.emplace_back(left + 1, at(top, height, k));
  }
  for (const auto& [x, y] : points) {
    const uint32_t own = RoomPicture(x, y, {i});
    if (!OwnColour(own)) continue;
    const std::vector<CInstance*> pieces = PiecesAt(x, y);
    std::vector<CInstance*> withObject = pieces;
    withObject.push_back(i);
    return ShowsAt(own, RoomPicture(x, y, pieces), RoomPicture(x, y, withObject), "in the room", x, y, i, tried);
  }
  tried += "object " + std::to_string(i->i_objindex) + ": nothing opaque drawn in its box\n";
  return false;
}

// Whether a translucent instance (smoke) shows where it stands: at the middle
// of its box, the picture with it over the level pieces there is lighter than
// without it by a clear margin, the pieces showing through.
inline bool ShownThroughInRoom(CInstance* i, std::string& tried) {
  const RoomBox box(i);
  const double x = std::floor((box.left.num().real() + box.right.num().real()) / 2),
               y = std::floor((box.top.num().real() + box.bottom.num().real()) / 2);
  const std::vector<CInstance*> pieces = PiecesAt(x, y);
  std::vector<CInstance*> withObject = pieces;
  withObject.push_back(i);
  const uint32_t ground = RoomPicture(x, y, pieces), picture = RoomPicture(x, y, withObject);
  int lighter = 0;
  for (int c = 0; c < 3; ++c) lighter += ChannelOf(picture, c) - ChannelOf(ground, c);
  char line[200];
  std::snprintf(line, sizeof line, "object %d through at %g,%g: ground %08x, picture %08x\n", int(i->i_objindex), x, y,
                ground, picture);
  tried += line;
  return lighter >= 90;
}

// Whether the instance's GUI pass draws over the view whose top left is room
// point (viewX, viewY), in its own colour, over the level pieces seen there:
// tried at the first point of a grid over the screen (its first rows and
// columns among them) where the pass draws opaquely. The instance's variables
// are the same at each draw.
inline bool ShownOnGui(CInstance* i, double viewX, double viewY, std::string& tried) {
  constexpr int kSpacing = 8;
  struct Shown : kwl::View {
    explicit Shown(CInstance* i) : View(i) {}
    Field<"visible"> visible{*this};
  };
  // The GUI pass, as the room's, passes over an invisible instance.
  if (!Shown(i).visible.value().truthy()) {
    tried += "object " + std::to_string(i->i_objindex) + ": invisible\n";
    return false;
  }
  uint32_t own = 0;
  int sx = -1, sy = -1;
  {
    const KeptVariables kept(i);
    ResetGameDevice();
    Instance_PerformEvent(i, i, kDrawEvent, kGuiPass);
    for (int y = 1; y < kDeviceHeight && sx < 0; y += kSpacing) {
      for (int x = 1; x < kDeviceWidth && sx < 0; x += kSpacing) {
        own = DevicePixel(x, y);
        if (!OwnColour(own)) continue;
        sx = x;
        sy = y;
      }
    }
  }
  if (sx < 0) {
    tried += "object " + std::to_string(i->i_objindex) + ": nothing opaque drawn in the GUI pass\n";
    return false;
  }
  const double x = viewX + sx, y = viewY + sy;
  const std::vector<CInstance*> pieces = PiecesAt(x, y);
  const uint32_t ground = RoomPicture(x, y, pieces, sx, sy);
  uint32_t picture = 0;
  {
    const KeptVariables kept(i);
    picture = RoomPicture(x, y, pieces, sx, sy, {i});
  }
  return ShowsAt(own, ground, picture, "in the GUI pass", sx, sy, i, tried);
}

template <typename Param>
class MapPictureTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
    game::global.player = kwl::Noone();
  }
  void TearDown() override {
    if (this->IsSkipped()) return;
    m_session.End();
  }

  static std::vector<CInstance*> PiecesAt(double x, double y) { return gametest::PiecesAt(x, y); }
  // The colour at room point (x, y) when these instances draw there far to near.
  static uint32_t Picture(double x, double y, std::vector<CInstance*> drawn) {
    return RoomPicture(x, y, std::move(drawn));
  }

  GameSession m_session;
};

}  // namespace gametest
