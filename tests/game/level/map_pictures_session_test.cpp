// Each of the 21 maps in a running match, as its player sees it: the default
// data file joins a match server whose virtual players walk beside the local
// survivor, the match starts on the map, and once the player stands on the
// ground with the controls given, the device's picture (the frame the game
// drew, through its application surface) is read back. It is no black screen,
// and the ground the player stands on is drawn under the player's feet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/instances.h"
#include "game/level/whole_session.h"
#include "game/stage/map_picture_scene.h"
#include "runtime/gfx/surface.h"

namespace {

using namespace sessiontest;

struct MapPictureCase {
  int map;       // the server's map number
  int32_t room;  // its room
  const char* name;
};
const MapPictureCase kMaps[] = {
    {0, 9, "HideAndSeek2"},      {1, 21, "RavineMist"},     {2, 5, "DotDotDot"},     {3, 4, "DesertTown"},
    {4, 29, "YouCantRun"},       {5, 11, "LimpCity"},       {6, 19, "NotPerfect"},   {7, 10, "KindaFair"},
    {8, 0, "Act9"},              {9, 18, "NastyParadise"},  {10, 20, "PricelessFreedom"},
    {11, 25, "VolcanoValley"},   {12, 7, "Hill"},           {13, 14, "MajinForest"}, {14, 1, "HideAndSeek"},
    {15, 24, "TortureCave"},     {16, 3, "DarkTower"},      {17, 8, "HauntDream"},   {18, 27, "WoodDream"},
    {19, 15, "Marijuna"},        {20, 6, "Fart"},
};

struct PictureBody : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
};

// What draws the ground at room point (x, y): the level pieces whose image
// reaches it, and whatever else has a box that holds it (the fart zone's floor
// tiles, a tower's blocks, a lift) but the players' figures.
constexpr int32_t kLevelPuppet = 223;
std::vector<CInstance*> GroundAt(double x, double y, const CInstance* player) {
  std::vector<CInstance*> ground = gametest::PiecesAt(x, y);
  kwl::Frame frame("test", nullptr, nullptr);
  kwl::With(kwl::Value(-3.0), [&](CInstance* i) {  // all instances
    if (i == player || i->i_objindex == gametest::kLevelPiece || i->i_objindex == kLevelPuppet) return true;
    const gametest::RoomBox box(i);
    const double left = box.left.num().real(), right = box.right.num().real();
    const double top = box.top.num().real(), bottom = box.bottom.num().real();
    if (right > left && bottom > top && x >= left && x <= right && y >= top && y <= bottom) ground.push_back(i);
    return true;
  });
  return ground;
}

// Whether the dark tower hides its field for a while: its darkness fading over
// the screen, or its jumpscare (static over the screen, and a view moved and
// zoomed after the world is drawn, which the camera then no longer tells).
constexpr int32_t obj_darktower_darkness = 45, obj_darktower_jumpscare = 52;
bool FieldHidden() {
  struct Overlay : kwl::View {
    using View::View;
    Field<"_alpha"> alpha{*this};
    Field<"visible"> visible{*this};
  };
  bool hidden = false;
  kwl::With(kwl::ObjectRef(obj_darktower_darkness), [&](CInstance* i) {
    hidden = hidden || Overlay(i).alpha > 0;
    return true;
  });
  kwl::With(kwl::ObjectRef(obj_darktower_jumpscare), [&](CInstance* i) {
    hidden = hidden || Overlay(i).visible.value().truthy();
    return true;
  });
  return hidden;
}

void PrintTo(const MapPictureCase& c, std::ostream* os) { *os << c.name; }

class MapPictureSession : public WholeSession, public testing::WithParamInterface<MapPictureCase> {};

// Writes the picture as a binary PPM when ORV_MAP_PICTURES names a folder
// (to look at what a failure saw).
void Keep(const std::vector<uint32_t>& px, const std::string& name) {
  const char* dir = std::getenv("ORV_MAP_PICTURES");
  if (dir == nullptr || px.empty()) return;
  FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", gametest::kDeviceWidth, gametest::kDeviceHeight);
  for (uint32_t p : px)
    for (int c = 0; c < 3; ++c) std::fputc(gametest::ChannelOf(p, c), f);
  std::fclose(f);
}

TEST_P(MapPictureSession, ThePlayerSeesTheMapAndTheGroundUnderItsFeet) {
  const MapPictureCase c = GetParam();
  std::vector<std::string> options = kShortPhases;
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] == "--map") options[i + 1] = std::to_string(c.map);
    if (options[i] == "--match") options[i + 1] = "60";
  }
  options.insert(options.end(), {"--killer", "bot", "--bots-beside", "--skip-vote"});
  ServerProcess server(options);
  Join(server);
  // The player stands on the ground, has stood there for a second in all with
  // the controls given (the ice or a lift may lift it for a frame), the title
  // card has left the screen, and nothing hides the field.
  int grounded = 0;
  // What the last frames saw, for a failure to tell which condition held out.
  int inMatch = 0, controlled = 0, titled = 0, hidden = 0;
  // A map's hazard may knock the idle player onto a spring, where it bounces
  // until it moves (NastyParadise's snowballs do), touching the ground a frame
  // a bounce: after two seconds without standing five frames in a row, the
  // player steers toward the room's middle for half a second.
  int standing = 0, unsettled = 0, steering = 0, steerKey = -1;
  const bool shown = RunUntil(
      [&] {
        if (steering > 0 && --steering == 0) IO_KeyUpCode(std::exchange(steerKey, -1));
        if (State() != 3 || !InRoom(c.room) || Count(lv::object::obj_level) == 0) return false;
        ++inMatch;
        if (!game::global.playerControls.value().truthy()) return false;
        const kwl::Value player = game::global.player.value();
        if (!kwl::instance_exists(player)) return false;
        ++controlled;
        kwl::Frame frame("test", nullptr, nullptr);
        const PictureBody body(kwl::Place::Of(player));
        const bool onGround = bool(body.isGrounded);
        grounded += onGround;
        standing = onGround ? standing + 1 : 0;
        unsettled = standing >= 5 ? 0 : unsettled + 1;
        if (unsettled >= 120 && steering == 0) {
          const bool right = body.x.num().real() < kwl::builtin.room_width.num().real() / 2;
          steerKey = (right ? game::global.KeyRight.value() : game::global.KeyLeft.value()).integer();
          IO_KeyDownCode(steerKey);
          steering = 30;
          unsettled = 0;
        }
        const lv::Level level(kwl::Place::Target(lv::object::obj_level));
        titled += level.titleCard >= 30;
        const bool fieldHidden = FieldHidden();
        hidden += fieldHidden;
        return onGround && grounded >= 60 && level.titleCard >= 30 && !fieldHidden;
      },
      90);
  if (steerKey >= 0) IO_KeyUpCode(steerKey);
  ASSERT_TRUE(shown) << "the match never showed the player standing on " << c.name << " (frames in the match "
                     << inMatch << ", with the controls " << controlled << ", on the ground " << grounded
                     << ", past the title card " << titled << ", with the field hidden " << hidden << ")\n"
                     << server.Log();
  const std::vector<uint32_t> picture = gametest::DevicePixels();
  Keep(picture, c.name);
  ASSERT_EQ(picture.size(), size_t(gametest::kDeviceWidth) * gametest::kDeviceHeight);
  const auto at = [&](int x, int y) { return picture[size_t(y) * gametest::kDeviceWidth + size_t(x)]; };

  // Not a black screen: most of it has light, in many colours.
  int dark = 0;
  std::set<uint32_t> colours;
  for (uint32_t p : picture) {
    dark += std::max({gametest::ChannelOf(p, 0), gametest::ChannelOf(p, 1), gametest::ChannelOf(p, 2)}) < 16;
    colours.insert(p & 0xFFFFFF);
  }
  EXPECT_LT(dark, int(picture.size()) / 2) << "dark pixels";
  EXPECT_GT(colours.size(), 32u);

  // The ground under the player's feet, where the game's frame shows it: the
  // view fills the application surface, which is the device's size and drawn
  // on it whole, so a room point lies at its offset from the view's top left
  // scaled by the surface over the view (the 480 × 270 view shrinks to the
  // 320 × 240 device). A third of the points of the few rows below the feet (a
  // virtual player walking beside may hide the rest) show the colour the ground
  // draws there or a few pixels aside (the view may stand between pixels, and a
  // map may draw its frame through a distortion), through what a map lays over
  // its field (mist lightens it by up to kOverlay in each channel).
  constexpr int kOverlay = 48;
  const auto near = [](uint32_t a, uint32_t b) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(gametest::ChannelOf(a, k) - gametest::ChannelOf(b, k)) > kOverlay) return false;
    return true;
  };
  kwl::Frame frame("test", nullptr, nullptr);
  const CInstance* player = CInstance_Find(int32_t(game::global.player.num().real()));
  const PictureBody body(kwl::Place::Of(game::global.player.value()));
  const kwl::Value camera = kwl::Call(kwl::kFn<"view_get_camera">, 0);
  const double viewX = kwl::Call(kwl::kFn<"camera_get_view_x">, camera).num().real();
  const double viewY = kwl::Call(kwl::kFn<"camera_get_view_y">, camera).num().real();
  const double viewW = kwl::Call(kwl::kFn<"camera_get_view_width">, camera).num().real();
  const double viewH = kwl::Call(kwl::kFn<"camera_get_view_height">, camera).num().real();
  ASSERT_EQ(GR_Surface_GetWidth(g_ApplicationSurface), gametest::kDeviceWidth);
  ASSERT_EQ(GR_Surface_GetHeight(g_ApplicationSurface), gametest::kDeviceHeight);
  ASSERT_GT(viewW, 0);
  ASSERT_GT(viewH, 0);
  const double scaleX = gametest::kDeviceWidth / viewW, scaleY = gametest::kDeviceHeight / viewH;
  const double feet = body.bbox_bottom.num().real(), middle = std::floor(body.x.num().real());
  std::string tried;
  int points = 0, onGround = 0;
  for (double y = feet + 2; y <= feet + 8; y += 3) {
    for (double x = middle - 12; x <= middle + 12; x += 3) {
      const int sx = int(std::floor((x - viewX) * scaleX)), sy = int(std::floor((y - viewY) * scaleY));
      if (sx < 0 || sy < 0 || sx >= gametest::kDeviceWidth || sy >= gametest::kDeviceHeight) continue;
      ++points;
      const uint32_t seen = at(sx, sy);
      bool ground = false;
      for (double dy = -3; dy <= 3 && !ground; dy += 3) {
        for (double dx = -4; dx <= 4 && !ground; dx += 2) {
          const std::vector<CInstance*> under = GroundAt(x + dx, y + dy, player);
          const uint32_t own = under.empty() ? 0 : gametest::RoomPicture(x + dx, y + dy, under);
          ground = gametest::OwnColour(own) && near(seen, own);
        }
      }
      onGround += ground;
      char line[160];
      std::snprintf(line, sizeof line, "at %g,%g (screen %d,%d): picture %06x%s\n", x, y, sx, sy, seen & 0xFFFFFF,
                    ground ? ", the ground" : "");
      tried += line;
    }
  }
  EXPECT_GE(points, 6) << "the player's feet are off the screen at " << middle << "," << feet;
  EXPECT_GE(3 * onGround, points) << "no ground under the player at " << middle << "," << feet << " (view " << viewX
                                  << "," << viewY << ", " << viewW << " × " << viewH << "):\n"
                                  << tried;
  server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Maps, MapPictureSession, testing::ValuesIn(kMaps),
                         [](const testing::TestParamInfo<MapPictureCase>& info) { return std::string(info.param.name); });

}  // namespace
