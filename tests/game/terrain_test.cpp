// The terrain shapes of the data as the sensors meet them: a slope is solid
// exactly under its line, at every scale, so the physics follows the line.
#include "scene.h"

#include <cmath>

#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/value/object_def.h"

namespace {

using namespace gametest;

TEST_F(SceneTest, SlopesAreSolidExactlyUnderTheirLine) {
  struct Case {
    Ground kind;
    double width, height;  // placed size
    double scale;          // of the sprite's pixels
    bool rising;
  };
  const Case cases[] = {
      {Ground::Up, 64, 32, 1, true},        {Ground::Down, 64, 32, 1, false},   {Ground::Up, 128, 64, 2, true},
      {Ground::Up45, 32, 32, 1, true},      {Ground::Down45, 64, 64, 2, false}, {Ground::UpGentle, 64, 16, 1, true},
      {Ground::DownGentle, 128, 32, 2, false},
  };
  const double left = 300, top = 300;
  for (const Case& c : cases) {
    CInstance* slope = Terrain(c.kind, left, top, c.width, c.height);
    kwl::Frame frame("slope test", slope, slope);
    for (double dx = 0.5; dx < c.width; dx += 1) {
      // The surface's height above the bottom edge at this column.
      const double rise = c.rising ? dx / c.width * c.height : (c.width - dx) / c.width * c.height;
      const double surface = top + c.height - rise;
      for (double dy = 0.5; dy < c.height; dy += 1) {
        const double y = top + dy;
        // Pixels the line cuts may go either way.
        if (std::abs(y - surface) < c.scale * (1 + c.height / c.width)) continue;
        const bool solid = kwl::position_meeting(left + dx, y, kwl::ObjectRef(slope->i_object->m_index));
        ASSERT_EQ(solid, y > surface) << "kind " << int(c.kind) << " " << c.width << "x" << c.height << " at (" << dx
                                      << ", " << dy << ")";
      }
    }
    Instance_Destroy(slope);
    g_RunRoom->RemoveDestroyedInstances(true);
  }
}

}  // namespace
