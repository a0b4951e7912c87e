// A map room's picture on the live device, a point at a time: the level pieces
// whose square reaches a room point, and what instances draw there far to near
// (by depth, as the room's layers draw them) with that point moved to the
// screen's centre. The fixture starts the default data file with no player.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/game_device.h"
#include "game/game_session.h"
#include "game/globals/globals.h"
#include "game/instances.h"
#include "runtime/run/element_draw.h"
#include "runtime/run/layer.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_tile_Draw_0(CInstance* self, CInstance* other);

namespace gametest {

constexpr int32_t kLevelPiece = 273;
constexpr int kPictureX = 160, kPictureY = 120;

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

  // The level pieces whose square holds part of their image at room point (x, y).
  static std::vector<CInstance*> PiecesAt(double x, double y) {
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
  // The colour at room point (x, y) when these instances draw there far to near.
  static uint32_t Picture(double x, double y, std::vector<CInstance*> drawn) {
    std::stable_sort(drawn.begin(), drawn.end(), [](CInstance* a, CInstance* b) { return a->i_depth > b->i_depth; });
    ResetGameDevice();
    const kwl::Value shift = kwl::Call(kwl::kFn<"matrix_build">, kPictureX - x, kPictureY - y, 0, 0, 0, 0, 1, 1, 1);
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
    return DevicePixel(kPictureX, kPictureY);
  }

  GameSession m_session;
};

}  // namespace gametest
