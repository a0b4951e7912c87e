// Act9's walls and bodies on the real data file: a side wall pushes the local
// player 8 px clear of its edge and, pinning it (the sensor on its side inside
// the wall, both side sensors touching), kills a survivor and puts any player
// back at (1535, 943); a wall from above kills within 8 px of its bottom and
// pushes down to 16 px; a body stays hidden while its character is played and
// alive, and fades in once it is not.
#include <cmath>

#include "stage_fixture.h"

void kwl_Object_obj_act9_wall_Step_1(CInstance* self, CInstance* other);
void kwl_Object_obj_act9_bodies_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kWall = 8, kBodies = 6, kSensorL = 228, kSensorR = 229;

double Act9Num(const kwl::Num& n) { return n.real(); }

struct Wall : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"canStuck"> canStuck{*this};
  Field<"depth"> depth{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
};

struct Body : kwl::View {
  using View::View;
  Field<"exists"> exists{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"sY"> sY{*this};
  Field<"y"> y{*this};
};

struct Who : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"isDead"> isDead{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"coll"> coll{*this};
  Field<"character"> character{*this};
};

class Act9Test : public StageTest {
 protected:
  // The wall's begin step with the local player where the case puts it.
  static void WallStep(CInstance* wall) {
    kwl::Frame frame("test", wall, wall);
    kwl_Object_obj_act9_wall_Step_1(wall, wall);
  }
  static void Sensors(double lx, double ly, double rx, double ry, bool lcoll, bool rcoll) {
    const Who l(All(kSensorL).at(0)), r(All(kSensorR).at(0));
    l.x = lx;
    l.y = ly;
    l.coll = lcoll;
    r.x = rx;
    r.y = ry;
    r.coll = rcoll;
  }
};

TEST_F(Act9Test, ASideWallPushesThePlayerOutAndKillsOnlyASurvivorItPins) {
  struct Case {
    const char* what;
    Character who;
    int nid;
    double from;  // the player's x from the wall's near edge, outwards
    bool inside, bothTouch, dead;
    double revivals;
    double to;  // the x it ends at from ceil(edge), outwards (0: put back)
    int kills;
  };
  const Case cases[] = {
      {"clear of the left wall", kTails, 1, 100, false, true, false, 0, 100, 0},
      {"against it: pushed to ceil(edge) + 8", kTails, 1, 5.5, false, true, false, 0, 8, 0},
      {"pinned: killed and put back", kTails, 1, 5.5, true, true, false, 0, 0, 1},
      {"its sensor in it, one side touching: pushed only", kTails, 1, 5.5, true, false, false, 0, 8, 0},
      {"a pinned killer: put back, not killed", kExe, 1, 5.5, true, true, false, 0, 0, 0},
      {"a pinned demon: put back, not killed", kTails, 1, 5.5, true, true, false, 2, 0, 0},
      {"pinned already dead: put back", kTails, 1, 5.5, true, true, true, 0, 0, 0},
      {"clear of the right wall", kKnux, 2, 100, false, true, false, 0, 100, 0},
      {"against the right wall: pushed to edge - 8", kKnux, 2, 5.5, false, true, false, 0, 8, 0},
      {"pinned by the right wall", kKnux, 2, 5.5, true, true, false, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    CInstance* wall = Make(kWall, 500, 300);
    const Wall w(wall);
    w.nid = c.nid;
    const bool left = c.nid == 1;
    const double edge = left ? Act9Num(w.bbox_right) : Act9Num(w.bbox_left);
    const double out = left ? 1 : -1;
    const Who p(Spawn(c.who, edge + out * c.from, 280));
    p.xspd = 3;
    p.isDead = c.dead;
    p.revivalTimes = c.revivals;
    // A sensor point 10 px into the wall, or far outside it.
    const double probe = c.inside ? edge - out * 10 : edge + out * 300;
    Sensors(probe, 280, probe, 280, c.bothTouch, true);
    Recorded().calls.clear();
    Recorded().messages.clear();
    WallStep(wall);
    if (c.to == 0) {
      EXPECT_EQ(Act9Num(p.x), 1535);
      EXPECT_EQ(Act9Num(p.y), 943);
      EXPECT_EQ(Act9Num(p.xspd), 0);
    } else if (c.to == 8) {
      EXPECT_EQ(Act9Num(p.x), std::ceil(edge) + out * 8);
    } else {
      EXPECT_EQ(Act9Num(p.x), edge + out * c.from);
    }
    EXPECT_EQ(Calls("instakill"), c.kills);
    EXPECT_EQ(Sent(108).size(), size_t(c.kills)) << "the wall's own death sound";
    EXPECT_EQ(Sent(125).size(), size_t(c.kills)) << "the wall's own death effect";
  }
}

TEST_F(Act9Test, AWallFromAboveKillsWithinEightPixelsAndPushesDownToSixteen) {
  struct Case {
    const char* what;
    Character who;
    double below;  // the player's y below the wall's bottom edge
    bool dead;
    double to;  // below the edge afterwards (-1: put back)
    int kills;
  };
  const Case cases[] = {
      {"well below: left alone", kTails, 20, false, 20, 0},
      {"between 8 and 16 below: pushed down", kTails, 11, false, 16, 0},
      {"8 below: killed and put back", kTails, 8, false, -1, 1},
      {"above the edge: killed and put back", kTails, -30, false, -1, 1},
      {"the killer 8 below: put back only", kExe, 8, false, -1, 0},
      {"dead, 8 below: pushed down", kTails, 8, true, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    CInstance* wall = Make(kWall, 500, 300);
    const Wall w(wall);
    EXPECT_EQ(Act9Num(w.nid), 0);
    EXPECT_TRUE(w.canStuck.value().truthy());
    EXPECT_EQ(Act9Num(w.depth), -90);
    const double bottom = Act9Num(w.bbox_bottom);
    const Who p(Spawn(c.who, 470, bottom + c.below));
    p.isDead = c.dead;
    Recorded().calls.clear();
    WallStep(wall);
    EXPECT_EQ(Act9Num(p.y), c.to < 0 ? 943 : bottom + c.to);
    EXPECT_EQ(Calls("instakill"), c.kills);
  }
  ClearScene();
  game::global.player = kwl::Noone();
  WallStep(Make(kWall, 500, 300));  // no local player: nothing to do
}

TEST_F(Act9Test, ABodyStaysHiddenWhileItsCharacterIsPlayedAndFadesInOnceNot) {
  struct Case {
    const char* what;
    Character local;
    double revivals, hp;
    bool puppet, puppetDown;
    double alpha;
  };
  // The body shows frame 0: character 1.
  const Case cases[] = {
      {"played by the local player, alive", kTails, 0, 50, false, false, 0},
      {"the local player down for good", kTails, 1, 0, false, false, 0.004},
      {"played by nobody", kKnux, 0, 50, false, false, 0.004},
      {"played by a puppet, alive", kKnux, 0, 50, true, false, 0},
      {"its puppet down for good", kKnux, 0, 50, true, true, 0.004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    const Who p(Spawn(c.local, 300, 200));
    p.revivalTimes = c.revivals;
    p.hp = c.hp;
    if (c.puppet) {
      const Who puppet(MakePuppet(3, 1));
      puppet.revivalTimes = c.puppetDown ? 1 : 0;
      puppet.hp = c.puppetDown ? 0 : 40;
    }
    CInstance* body = Make(kBodies, 700, 300);
    const Body b(body);
    EXPECT_EQ(Act9Num(b.sY), 300);
    EXPECT_EQ(Act9Num(b.image_alpha), 0);
    const bool existed = b.exists.value().truthy();
    {
      // Its own step alone: the players' steps would change what it reads.
      kwl::Frame frame("test", body, body);
      kwl_Object_obj_act9_bodies_Step_0(body, body);
    }
    SCOPED_TRACE(existed ? "made existing" : "made not existing");
    EXPECT_NEAR(Act9Num(b.image_alpha), c.alpha, 1e-6);
    EXPECT_LE(std::abs(Act9Num(b.y) - 300), 4) << "bobbing 4 px either way";
  }
}

}  // namespace
