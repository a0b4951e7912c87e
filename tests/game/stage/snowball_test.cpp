// NastyParadise's snowballs and snow on the real data file: the server's start
// at the track's first marker, the unreliable position between two markers,
// the dangerous frames that shake, hurt and slow the local player, the break
// into pieces and the wait for its sound, and the snow the controller spawns
// outside the snow-free areas.
#include <algorithm>

#include "game/stage/snowball.h"
#include "stage_fixture.h"

namespace {

using namespace gametest;
using game::stage::Snowball;
using game::stage::SnowballPiece;
using game::stage::Waypoint;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kSnowball = 60;
inline constexpr char kSnowballHurt[] = "hurt", kSnowballShake[] = "shake";

double SnowballNum(const kwl::Num& n) { return n.real(); }

// The hurt and shake scripts are doubled by recorders, so the tests count calls by their text. The
// doubles sit in m_doubles because the base class clears that list in TearDown, before the scene
// itself ends.
class SnowballTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kSnowballHurt>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordCall<kSnowballShake>));
    Camera();
  }
  // Makes a camera only if the scene has none, so it can be called again after ClearScene without
  // giving a second one.
  static void Camera() {
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  // Puts a marker on a track: nid is the track and wid the marker's place in it, counted from 0.
  // The tests pass wid apart from the order of creation, since the two may differ.
  static CInstance* Marker(int track, int wid, double x, double y) {
    CInstance* m = Make(obj::obj_nap_snowball_waypoint, x, y);
    kwl::Frame frame("test", m, m);
    const Waypoint marker(m);
    marker.nid = track;
    marker.wid = wid;
    return m;
  }
  // An unreliable message (flag, id, fields) read by the client's reader.
  void DeliverUnreliable(const std::vector<uint8_t>& message) {
    // The client's own receive buffer is reused for each message, so it is zeroed first to keep
    // bytes of an earlier message out, and rewound so that reading starts at the flag byte.
    const Value buffer = Client().buffer.value();
    auto* p = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(p, 0, game::buf::kMessageSize);
    std::memcpy(p, message.data(), message.size());
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    CInstance* client = All(game::object::obj_netclient).at(0);
    kwl::Frame frame("test", client, client);
    const kwl::Script udp("kwl_Script_net_udpprocess");
    udp(buffer);
  }
  // Builds 14 bytes: six single-byte fields, then t as the raw 8 bytes of a double in the host's
  // byte order. t is the share of the way from marker w to marker w + 1.
  static std::vector<uint8_t> Position(uint8_t flag, uint8_t kind, uint8_t track, uint8_t w, uint8_t image,
                                       double t) {
    std::vector<uint8_t> m = {flag, kSnowball, kind, track, w, image};
    uint8_t bytes[8];
    std::memcpy(bytes, &t, 8);
    m.insert(m.end(), bytes, bytes + 8);
    return m;
  }
};

// Marker 3 of track 2 is made before marker 0, so taking the first instance found would put the
// ball at 900. The right marker at (300, 100) gives (332, 164), because the ball stands 32 to the
// right of its marker and 64 below it. The facing byte 0xFF is read as signed, hence the scale of
// -1.
TEST_F(SnowballTest, AStartUsesTheTracksFirstMarkerWhereverItStandsInInstanceOrder) {
  Marker(2, 3, 900, 50);
  Marker(2, 0, 300, 100);
  Marker(1, 0, 50, 50);
  Deliver({1, kSnowball, 0, 2, 0xFF});  // relayed: ignored
  EXPECT_TRUE(All(obj::obj_nap_snowball).empty());
  Deliver({0, kSnowball, 0, 7, 1});  // a track without markers
  // Flag, id, kind, track and facing make 5 bytes. All must be consumed even when no ball is made,
  // or a following read would start in the middle of this message.
  EXPECT_EQ(ReadPosition(), 5) << "the facing is read all the same";
  EXPECT_TRUE(All(obj::obj_nap_snowball).empty());
  Deliver({0, kSnowball, 0, 2, 0xFF});
  const auto balls = All(obj::obj_nap_snowball);
  ASSERT_EQ(balls.size(), 1u);
  kwl::Frame frame("test", nullptr, nullptr);
  const Snowball ball(balls[0]);
  EXPECT_EQ(SnowballNum(ball.x), 332);
  EXPECT_EQ(SnowballNum(ball.y), 164);
  EXPECT_EQ(SnowballNum(ball.nid), 2);
  EXPECT_EQ(SnowballNum(ball.image_xscale), -1);
  EXPECT_EQ(SnowballNum(ball.depth), 102);
  EXPECT_EQ(SnowballNum(ball.image_alpha), 0);
  EXPECT_FALSE(ball.doDestroy.value().truthy());
}

TEST_F(SnowballTest, ThePositionLiesBetweenTwoMarkersOfTheTrack) {
  Marker(2, 0, 100, 100);
  Marker(2, 1, 200, 50);
  Marker(3, 1, 900, 900);
  Deliver({0, kSnowball, 0, 2, 1});
  Deliver({0, kSnowball, 0, 3, 1});  // track 3 has no first marker: no ball
  const auto balls = All(obj::obj_nap_snowball);
  ASSERT_EQ(balls.size(), 1u);
  kwl::Frame frame("test", nullptr, nullptr);
  const Snowball ball(balls[0]);
  // The rows run in order on one ball that is not reset. Half way gives x = 100 + 0.5 * 100 + 32 =
  // 182 and y = 100 - 0.5 * 50 + 64 = 139. The ignored rows must leave the values of "at the end",
  // and they carry frame 5 and t = 0 so that applying one would show. The last row proves that the
  // ball still moves afterwards.
  const struct {
    const char* what;
    std::vector<uint8_t> message;
    double x, y, image;
  } cases[] = {
      {"half way", Position(0, 1, 2, 0, 9, 0.5), 182, 139, 9},
      {"at the end", Position(0, 1, 2, 0, 3, 1), 232, 114, 3},
      {"relayed", Position(1, 1, 2, 0, 5, 0), 232, 114, 3},
      {"another kind", Position(0, 0, 2, 0, 5, 0), 232, 114, 3},
      {"a marker with no successor", Position(0, 1, 2, 1, 5, 0), 232, 114, 3},
      {"a track with no ball", Position(0, 1, 3, 0, 5, 0), 232, 114, 3},
      {"at the start", Position(0, 1, 2, 0, 0, 0), 132, 164, 0},
  };
  for (const auto& c : cases) {
    DeliverUnreliable(c.message);
    EXPECT_EQ(SnowballNum(ball.x), c.x) << c.what;
    EXPECT_EQ(SnowballNum(ball.y), c.y) << c.what;
    EXPECT_EQ(SnowballNum(ball.image_index), c.image) << c.what;
  }
}

TEST_F(SnowballTest, OnlyTheDangerousFramesShakeHurtAndSlowThePlayerTheyTouch) {
  Block(0, kFloor, 2048, 64);
  CInstance* p = Spawn(kTails, 600, kStanding);
  Step(1);
  // Taking 32 and 64 off the marker cancels the ball's offset from it, so at t = 0 the ball lies
  // exactly at the player's position.
  Marker(0, 0, 600 - 32, kStanding - 64);
  Marker(0, 1, 900, kStanding - 64);
  Deliver({0, kSnowball, 0, 0, 1});
  // The server gives the frame; hold it there for the step.
  CInstance* ball = All(obj::obj_nap_snowball).at(0);
  {
    // With image_speed 0 the animation does not advance during Step, so the frame tested is the
    // one the message gave.
    kwl::Frame frame("test", ball, ball);
    kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(ball->i_id)), "image_speed", 0);
  }
  const game::stage::LocalPlayer player(p);
  struct Slowed : kwl::View {
    using View::View;
    Field<"isSlow"> isSlow{*this};
  };
  // Frames 7 and 8 are the two sides of the limit: 7 is the last harmless one, 8 the first
  // dangerous one. The slow flag and the recorded calls are cleared each time, so a result cannot
  // come from the frame before.
  for (int frame : {7, 8}) {
    SCOPED_TRACE(frame);
    player.isSlow = false;
    Recorded().calls.clear();
    DeliverUnreliable(Position(0, 1, 0, 0, uint8_t(frame), 0));
    Step(1);
    const bool danger = frame >= 8;
    EXPECT_EQ(Calls("shake 25"), danger ? 1 : 0);
    // Calls compares only the start of the recorded text. The closing space ends the number, so
    // that -40 would not pass for -4.
    EXPECT_EQ(Calls("hurt 20 -4 "), danger ? 1 : 0) << "pushed against the player's facing";
    EXPECT_EQ(Slowed(p).isSlow.value().truthy(), danger);
    if (danger) {
      const double alarm = player.alarm[4].value().num().real();
      // The range of 179 to 180 allows for the alarm having counted down once within the same
      // step.
      EXPECT_GE(alarm, 179);
      EXPECT_LE(alarm, 180);
    }
  }
}

TEST_F(SnowballTest, ABreakThrowsPiecesToTheTracksSideAndWaitsForItsSound) {
  Block(0, kFloor, 2048, 64);
  Spawn(kTails, 100, kStanding);
  Step(1);
  // Both tracks start at the same place, so only the track number tells the balls apart. The ball
  // on track 0 must survive the break of track 1.
  for (int track : {0, 1}) Marker(track, 0, 600, 100);
  Deliver({0, kSnowball, 0, 0, 1});
  Deliver({0, kSnowball, 0, 1, 1});
  Deliver({0, kSnowball, 0, 1, 1});  // the same track twice: both break
  ASSERT_EQ(All(obj::obj_nap_snowball).size(), 3u);
  Deliver({0, kSnowball, 2, 1});
  const auto pieces = All(obj::obj_nap_snowball_part);
  // Each of the two broken balls throws 5 to 8 pieces, so the total varies from 10 to 16. Image
  // frames below 4 are the large pieces.
  ASSERT_GE(pieces.size(), 2u * 5);
  ASSERT_LE(pieces.size(), 2u * 8);
  kwl::Frame frame("test", nullptr, nullptr);
  int big = 0;
  for (CInstance* i : pieces) {
    const SnowballPiece piece(i);
    EXPECT_GT(SnowballNum(piece.xspd), 0) << "track 1 throws to the right";
    EXPECT_EQ(SnowballNum(piece.depth), -4);
    big += SnowballNum(piece.image_index) < 4;
  }
  EXPECT_EQ(big, 4) << "two large pieces per snowball";
  int broken = 0;
  for (CInstance* i : All(obj::obj_nap_snowball)) {
    const Snowball ball(i);
    // A broken ball is only marked and hidden at first and stays in the instance list, so all
    // three balls are still found here.
    if (!ball.doDestroy.value().truthy()) continue;
    ++broken;
    EXPECT_FALSE(ball.visible.value().truthy());
  }
  EXPECT_EQ(broken, 2);
  // The broken ones go once their break sound has ended (ended here, so that
  // the test does not hang on how fast the sound device plays).
  kwl::Call(kwl::kFn<"audio_stop_sound">, kwl::SoundRef(192));
  Step(2);
  ASSERT_EQ(All(obj::obj_nap_snowball).size(), 1u) << "the broken ones go once their sound ends";
  EXPECT_EQ(SnowballNum(Snowball(All(obj::obj_nap_snowball)[0]).nid), 0);
  // Pieces fly, fade after one to one and a half seconds, and are gone.
  Step(120);
  // At 60 steps a second the longest wait of one and a half seconds is 90 steps, which leaves 30
  // of the 120 for the fade.
  EXPECT_TRUE(All(obj::obj_nap_snowball_part).empty());
}

TEST_F(SnowballTest, SnowFallsOutsideTheSnowFreeAreasAndMeltsAfterTwoSeconds) {
  Block(0, kFloor, 2048, 64);
  CInstance* p = Spawn(kTails, 600, kStanding);
  Make(obj::obj_nap_controller, 0, 0);
  Step(1);
  const std::vector<CInstance*> first = All(obj::obj_nap_snow);
  EXPECT_EQ(first.size(), 5u) << "three along the top, two along the right";
  // Ids are kept rather than pointers, because the flakes are destroyed later in the test and
  // their pointers must not be read then.
  std::vector<int32_t> ids;
  for (CInstance* i : first) ids.push_back(i->i_id);
  CInstance* flake = first.at(0);
  double x0, y0;
  {
    kwl::Frame frame("test", nullptr, nullptr);
    x0 = SnowballNum(SnowballPiece(flake).x);
    y0 = SnowballNum(SnowballPiece(flake).y);
  }
  Step(1);
  EXPECT_EQ(All(obj::obj_nap_snow).size(), 10u);
  {
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_GT(SnowballNum(SnowballPiece(flake).y), y0) << "down";
    EXPECT_LT(SnowballNum(SnowballPiece(flake).x), x0) << "and to the left";
  }
  // New flakes arrive all the time, so the total says nothing about age. This counts only those of
  // the first step that still exist.
  auto alive = [&] {
    int n = 0;
    for (CInstance* i : All(obj::obj_nap_snow)) n += std::count(ids.begin(), ids.end(), i->i_id) > 0;
    return n;
  };
  // With the two steps before, this makes 120 since the controller was made. The next one removes
  // the first five flakes together.
  Step(118);
  EXPECT_EQ(alive(), 5) << "a flake lives 120 steps";
  Step(1);
  EXPECT_EQ(alive(), 0);
  ClearScene();
  Block(0, kFloor, 2048, 64);
  p = Spawn(kTails, 600, kStanding);
  CInstance* shelter = Make(obj::obj_nap_snowfree, 600, kStanding);
  {
    kwl::Frame frame("test", shelter, shelter);
    kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(shelter->i_id)), "image_xscale", 8);
    kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(shelter->i_id)), "image_yscale", 8);
  }
  Make(obj::obj_nap_controller, 0, 0);
  Camera();
  // Three steps without the shelter would have made 15 flakes, five a step, so an empty list shows
  // that the enlarged area stops them.
  Step(3);
  EXPECT_TRUE(All(obj::obj_nap_snow).empty());
  (void)p;
}

}  // namespace
