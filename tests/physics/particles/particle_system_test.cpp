// Particle storage: lattice fills counted by hand, deletion at the next step,
// joins that keep groups side by side, regions, and the group properties.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "runtime/physics/particles/particle_system.h"

namespace {

// Radius 0.5: diameter 1, lattice spacing 0.75.
struct Particles : ::testing::Test {
  // Declared before the particles, which are given its address: members are built in order and
  // destroyed in reverse, so the world outlives them.
  b2World world{b2Vec2(0, 0)};
  CPhysicsParticles particles{&world};
  // Set before anything is made, because the radius fixes the lattice spacing and with it the
  // counts the tests expect.
  void SetUp() override { particles.SetRadius(0.5f); }

  CPhysicsParticleGroup* Group(ParticleShape shape, b2Vec2 at = b2Vec2(0, 0), uint32_t flags = 0) {
    ParticleGroupDef def;
    def.position = at;
    def.flags = flags;
    def.shape = shape;
    return particles.CreateGroup(def);
  }
  // Half sizes are measured from the shape's own origin and the edges count as inside. Box(0.75f,
  // 0) is therefore a row of three particles at x -0.75, 0 and 0.75.
  static ParticleShape Box(float hw, float hh) {
    ParticleShape s;
    s.kind = ParticleShape::Kind::Box;
    s.halfWidth = hw;
    s.halfHeight = hh;
    return s;
  }
  static ParticleShape Circle(float r) {
    ParticleShape s;
    s.kind = ParticleShape::Kind::Circle;
    s.radius = r;
    return s;
  }
  // Returns the index of the new particle, or -1 when the system is full.
  int32_t Single(float x, float y, int32_t category = 0) {
    ParticleDef def;
    def.position.Set(x, y);
    def.category = category;
    return particles.CreateParticle(def);
  }
};

TEST_F(Particles, ShapesFillTheLatticePointsTheyHold) {
  ParticleShape triangle;
  triangle.kind = ParticleShape::Kind::Polygon;
  triangle.count = 3;
  triangle.points[0].Set(0, 0);
  triangle.points[1].Set(1.5f, 0);
  triangle.points[2].Set(0, 1.5f);
  // The copy still carries all three points; the count of 2 alone makes it no polygon.
  ParticleShape line = triangle;
  line.count = 2;
  const struct {
    const char* name;
    ParticleShape shape;
    int32_t count;
  } cases[] = {
      // x -1.5 .. 1.5 (5 columns), y -0.75 .. 0.75 (3 rows), edges included.
      {"box 3 x 1.5", Box(1.5f, 0.75f), 15},
      // The centre and its four neighbours; the diagonals lie at 1.06.
      {"circle of radius 1", Circle(1), 5},
      // (0,0) (0.75,0) (1.5,0) (0,0.75) (0.75,0.75) (0,1.5): x + y <= 1.5.
      {"right triangle of legs 1.5", triangle, 6},
      {"two points make no polygon", line, 0},
      {"no shape", ParticleShape{}, 0},
  };
  for (const auto& c : cases) {
    // The cases share one system, so each count is taken as a difference. A new group starts at
    // the old end of the arrays, and so does one that gets no particles.
    const int32_t before = particles.Count();
    CPhysicsParticleGroup* g = Group(c.shape);
    EXPECT_EQ(g->Count(), c.count) << c.name;
    EXPECT_EQ(particles.Count() - before, c.count) << c.name;
    EXPECT_EQ(g->First(), before) << c.name;
  }
}

// A lattice that float steps could not move along (a spacing far below the
// coordinates' precision) or that no game could hold ends, with at most the
// quarter million particles a world takes through groups.
TEST_F(Particles, AnEndlessLatticeStopsAtItsBound) {
  const struct {
    const char* name;
    float radius;
    ParticleShape shape;
  } cases[] = {
      {"tiny radius in a 200 m box", 1e-6f, Box(100, 100)},
      {"circle of a million km", 0.5f, Circle(1e9f)},
  };
  // At x near 100 a float cannot take a step of 1.5e-6, and near 1e9 it cannot take one of 0.75:
  // the sum rounds back to the same number, so a loop that waits for the far edge would not end.
  for (const auto& c : cases) {
    // A world and a system of its own for each case, so that the bound is measured from zero.
    b2World w(b2Vec2(0, 0));
    CPhysicsParticles ps(&w);
    ps.SetRadius(c.radius);
    ParticleGroupDef def;
    def.shape = c.shape;
    CPhysicsParticleGroup* g = ps.CreateGroup(def);
    EXPECT_LE(ps.Count(), 1 << 18) << c.name;
    // A fill that is cut short still leaves a group whose range covers every particle made.
    EXPECT_EQ(g->Count(), ps.Count()) << c.name;
  }
}

TEST_F(Particles, AGroupIsFilledInItsOwnTurnedFrame) {
  // A 3 x 1.5 box turned a quarter turn stands 1.5 wide and 3 tall.
  ParticleGroupDef def;
  def.shape = Box(1.5f, 0.75f);
  def.position.Set(10, 20);
  // The lattice is laid out in the box's own frame and then turned, which is why the limits below
  // are 0.75 in x and 1.5 in y.
  def.angle = b2_pi / 2;
  def.linearVelocity.Set(1, 0);
  def.angularVelocity = 2;
  CPhysicsParticleGroup* g = particles.CreateGroup(def);
  ASSERT_EQ(g->Count(), 15);
  for (int32_t i = 0; i < 15; ++i) {
    const b2Vec2 p = particles.Positions()[i];
    EXPECT_LE(std::fabs(p.x - 10), 0.75f + 1e-4f);
    EXPECT_LE(std::fabs(p.y - 20), 1.5f + 1e-4f);
    // Velocity of a body turning at 2 rad/s about the group's position.
    const b2Vec2 expected = b2Vec2(1, 0) + b2Cross(2.0f, p - def.position);
    // For example, the particle at (10, 21.5) is 1.5 from the centre in y: the turning adds (-3,
    // 0) to (1, 0), giving (-2, 0).
    EXPECT_NEAR(particles.Velocities()[i].x, expected.x, 1e-4f);
    EXPECT_NEAR(particles.Velocities()[i].y, expected.y, 1e-4f);
  }
  // The lattice is symmetric about the group's position, so the centre falls on it and the turning
  // parts of the velocities cancel, leaving the mean at (1, 0).
  EXPECT_NEAR(g->Centre().x, 10, 1e-4f);
  EXPECT_NEAR(g->Centre().y, 20, 1e-4f);
  EXPECT_NEAR(g->AngularVelocity(), 2, 1e-3f);
  EXPECT_NEAR(g->LinearVelocity().x, 1, 1e-4f);
  EXPECT_FLOAT_EQ(g->Mass(), 15 * 0.75f * 0.75f);
}

TEST_F(Particles, DeletedParticlesLeaveAtTheNextStepAndTheRestMoveDown) {
  // Each particle's x equals its first index, so the positions tell later which ones are left.
  for (int i = 0; i < 5; ++i) Single(float(i), 0);
  particles.DestroyParticle(1);
  particles.DestroyParticle(3);
  particles.DestroyParticle(7);  // out of range: nothing
  // Destroying only sets the zombie flag; count and indices hold until the step, so the second
  // call can still use the old index 3.
  EXPECT_EQ(particles.Count(), 5);
  EXPECT_NE(particles.Flags()[1] & kParticleZombie, 0u);
  particles.Step(1.0f / 60);
  ASSERT_EQ(particles.Count(), 3);
  // The particles left close the gaps in their old order, so an index kept across a step may name
  // another particle: index 1 is now the one from x 2.
  EXPECT_FLOAT_EQ(particles.Positions()[0].x, 0);
  EXPECT_FLOAT_EQ(particles.Positions()[1].x, 2);
  EXPECT_FLOAT_EQ(particles.Positions()[2].x, 4);
}

TEST_F(Particles, AGroupEmptiedByDeletionGoesAndSaysSo) {
  std::vector<CPhysicsParticleGroup*> ended;
  // The callback collects pointers that are only compared afterwards, never followed, since the
  // group they name has ended.
  particles.onGroupDestroyed = [&](CPhysicsParticleGroup* g) { ended.push_back(g); };
  CPhysicsParticleGroup* kept = Group(Box(0.75f, 0));
  CPhysicsParticleGroup* doomed = Group(Box(0.75f, 0), b2Vec2(10, 0));
  CPhysicsParticleGroup* empty = Group(ParticleShape{});
  ASSERT_EQ(doomed->Count(), 3);
  ParticleShape region = Box(2, 2);
  // The region spans x 8 to 12, which holds the doomed row at 9.25 to 10.75 and none of the kept
  // row around 0.
  particles.DestroyParticlesIn(ParticleRegion(region, b2Transform(b2Vec2(10, 0), b2Rot(0))));
  particles.Step(1.0f / 60);
  // One notice only: the group that never had particles is not reported along with the emptied
  // one.
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], doomed);
  EXPECT_EQ(kept->Count(), 3);
  EXPECT_EQ(empty->Count(), 0);  // made empty: it stays
  EXPECT_EQ(particles.Count(), 3);
}

TEST_F(Particles, JoiningMovesTheSecondGroupRightAfterTheFirst) {
  // Order made: B (3), A (3), a lone particle, C (3).
  CPhysicsParticleGroup* b = Group(Box(0.75f, 0), b2Vec2(100, 0));
  CPhysicsParticleGroup* a = Group(Box(0.75f, 0), b2Vec2(0, 0));
  const int32_t lone = Single(50, 0);
  CPhysicsParticleGroup* c = Group(Box(0.75f, 0), b2Vec2(200, 0));
  ASSERT_EQ(lone, 6);
  // A group is one unbroken range. B lies at 0 to 2 and A at 3 to 5, so the join has to reorder
  // the particles as well as merge the counts, and A then starts at 0.
  particles.JoinGroups(a, b);
  EXPECT_EQ(a->First(), 0);
  EXPECT_EQ(a->Count(), 6);
  // A's three, then B's three, then the lone particle, then C.
  const float xs[] = {-0.75f, 0, 0.75f, 99.25f, 100, 100.75f, 50, 199.25f, 200, 200.75f};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(particles.Positions()[i].x, xs[i], 1e-3f) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(particles.Groups()[i], a);
  // The particle without a group keeps a null entry, so the group array stays in step with the
  // positions.
  EXPECT_EQ(particles.Groups()[6], nullptr);
  // C lies behind both joined groups, and its range stays where it was.
  EXPECT_EQ(c->First(), 7);
  EXPECT_EQ(c->Count(), 3);
}

TEST_F(Particles, TheMaximumCountStopsCreation) {
  particles.SetMaxCount(4);
  CPhysicsParticleGroup* g = Group(Box(1.5f, 0.75f));
  // The box would hold 15; the fill stops at the limit and the group keeps the four that were
  // made.
  EXPECT_EQ(g->Count(), 4);
  EXPECT_EQ(Single(0, 0), -1);
  // A maximum of 0 means no limit, so the next particle gets index 4.
  particles.SetMaxCount(0);
  EXPECT_EQ(Single(0, 0), 4);
}

TEST_F(Particles, RegionsDeleteWhatTheyHold) {
  const struct {
    const char* name;
    ParticleShape shape;
    b2Vec2 at;
    int32_t left;
  } cases[] = {
      {"circle of 1.1 at the middle", Circle(1.1f), b2Vec2(2, 0), 2},   // 1, 2 and 3 go
      {"box 0.5 x 0.5 at 4", Box(0.5f, 0.5f), b2Vec2(4, 0), 4},
      {"box far away", Box(0.5f, 0.5f), b2Vec2(40, 0), 5},
  };
  for (const auto& c : cases) {
    CPhysicsParticles fresh(&world);
    fresh.SetRadius(0.5f);
    for (int i = 0; i < 5; ++i) {
      ParticleDef def;
      def.position.Set(float(i), 0);
      fresh.CreateParticle(def);
    }
    // The region is the shape moved to its place. The circle of 1.1 at x 2 reaches from 0.9 to
    // 3.1, and the small box at 4 holds only the last particle.
    fresh.DestroyParticlesIn(ParticleRegion(c.shape, b2Transform(c.at, b2Rot(0))));
    fresh.Step(1.0f / 60);
    EXPECT_EQ(fresh.Count(), c.left) << c.name;
  }
}

TEST(ParticleHull, KeepsTheOuterPointsCounterClockwise) {
  // The corners of a 2 x 2 square, with (1, 1) inside it, (1, 0) on an edge and (2, 2) given
  // twice; these three extras must be dropped.
  const b2Vec2 points[] = {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 0}, {2, 2}};
  b2Vec2 hull[kParticlePolygonMaxPoints];
  ASSERT_EQ(Particle_ConvexHull(points, 7, hull), 4);
  float area = 0;
  // Each cross product is twice the signed area of the triangle from the origin to one edge: 0 + 4
  // + 4 + 0 = 8, half of which is the square's 4.
  for (int i = 0; i < 4; ++i) area += b2Cross(hull[i], hull[(i + 1) % 4]);
  EXPECT_FLOAT_EQ(area / 2, 4);  // positive: counter-clockwise
}

}  // namespace
