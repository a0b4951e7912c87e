// The particle step. Order: gravity; neighbours and body contacts from the
// positions at the start; pressure, damping, the flag behaviours and the bonds
// as velocity changes between pairs; then contacts with bodies and walls, which
// take away approaching speed (a rigid group meets a body as one body) and move
// overlapping particles out; rigid groups take the momentum their particles
// gathered; speeds are capped at one diameter a step; paths that would cross a
// fixture are stopped at its surface; then positions.
#include "runtime/physics/particles/particle_solver.h"

#include <algorithm>
#include <cmath>

#include "runtime/physics/particles/particle_system.h"

namespace {

// Pressure starts above the weight of a particle with its four lattice
// neighbours (4 x 0.25) and stops growing at kMaxWeight.
constexpr float kRestWeight = 1.0f;
constexpr float kMaxWeight = 5.0f;
constexpr float kPressure = 0.1f;
constexpr float kViscous = 0.25f;
constexpr float kPowder = 0.1f;
constexpr float kTensile = 0.2f;
constexpr float kEjection = 0.5f;
constexpr float kColourMixing = 0.5f;
// The weight of one neighbour at the lattice spacing (1 - 0.75).
constexpr float kNeighbourWeight = 0.25f;
// Share of a body contact's overlap closed per step.
constexpr float kBodySeparation = 0.2f;
// Passes over the body contacts in one iteration.
constexpr int32_t kContactPasses = 4;

}  // namespace

void ParticleSolver::Step(float dt) {
  CPhysicsParticles& s = m_system;
  const int32_t n = s.Count();
  m_dt = dt;
  m_diameter = 2 * s.m_settings.radius;
  m_critical = m_diameter / dt;
  // A density of 0 (or less) would divide by zero in every impulse.
  m_mass = b2Max(s.ParticleMass(), b2_epsilon);

  const b2Vec2 gravity = (dt * s.m_settings.gravityScale) * m_world->GetGravity();
  for (int32_t i = 0; i < n; ++i) {
    if ((s.m_flags[size_t(i)] & kParticleWall) == 0) s.m_velocity[size_t(i)] += gravity;
  }
  m_push.assign(size_t(n), b2Vec2(0, 0));
  FindContacts();
  FindBodyContacts();
  ComputeWeights();
  SolvePressure();
  SolveDamping();
  SolveBehaviours();
  SolveBonds();
  // Bodies and walls last: whatever the pairs did, nothing goes into them.
  SolveBodyContacts();
  SolveWalls();
  SolveRigid();
  LimitVelocity();
  SolveCrossings();
  Integrate();
}

// ---- Neighbours and body contacts ----------------------------------------------------------

void ParticleSolver::FindContacts() {
  CPhysicsParticles& s = m_system;
  m_grid.Build(s.m_position.data(), 0, s.Count(), m_diameter);
  m_contacts.clear();
  const b2Vec2* p = s.m_position.data();
  const float inverse = 1.0f / m_diameter;
  m_grid.ForEachPair(p, [&](int32_t a, int32_t b) {
    const b2Vec2 d = p[b] - p[a];
    const float length = d.Length();
    // Particles on one spot still need a direction to part in.
    const b2Vec2 normal = length > b2_epsilon ? (1.0f / length) * d : b2Vec2(a < b ? 1.0f : -1.0f, 0);
    m_contacts.push_back(ParticleContact{a, b, 1 - length * inverse, normal});
  });
}

void ParticleSolver::QueryFixtures(const b2AABB& box) {
  struct Collector final : b2QueryCallback {
    std::vector<const b2Fixture*>* out;
    bool ReportFixture(b2Fixture* fixture) override {
      if (!fixture->IsSensor()) out->push_back(fixture);
      return true;
    }
  } collector;
  m_fixtures.clear();
  collector.out = &m_fixtures;
  m_world->QueryAABB(&collector, box);
  // A fixture with several children is reported once per child.
  std::sort(m_fixtures.begin(), m_fixtures.end());
  m_fixtures.erase(std::unique(m_fixtures.begin(), m_fixtures.end()), m_fixtures.end());
}

b2AABB ParticleSolver::ParticleBounds(float margin) const {
  b2AABB box;
  box.lowerBound = box.upperBound = m_system.m_position[0];
  for (const b2Vec2& p : m_system.m_position) {
    box.lowerBound = b2Min(box.lowerBound, p);
    box.upperBound = b2Max(box.upperBound, p);
  }
  const b2Vec2 m(margin, margin);
  box.lowerBound -= m;
  box.upperBound += m;
  return box;
}

void ParticleSolver::FindBodyContacts() {
  CPhysicsParticles& s = m_system;
  m_bodyContacts.clear();
  const float r = s.m_settings.radius;
  QueryFixtures(ParticleBounds(r));
  for (const b2Fixture* fixture : m_fixtures) {
    b2Body* body = const_cast<b2Body*>(fixture->GetBody());
    const bool moves = body->GetType() == b2_dynamicBody;
    for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
      b2AABB box = fixture->GetAABB(child);
      box.lowerBound -= b2Vec2(r, r);
      box.upperBound += b2Vec2(r, r);
      m_grid.ForEachIn(box, [&](int32_t i) {
        const b2Vec2 p = s.m_position[size_t(i)];
        if (p.x < box.lowerBound.x || p.x > box.upperBound.x || p.y < box.lowerBound.y || p.y > box.upperBound.y) {
          return;
        }
        float distance = 0;
        b2Vec2 normal, surface;
        if (!DistanceToFixture(fixture, child, p, &distance, &normal, &surface) || distance >= r) return;
        float inverseMass = 0;
        if (moves && body->GetMass() > 0) {
          const float arm = b2Cross(surface - body->GetWorldCenter(), normal);
          inverseMass = 1 / body->GetMass() + (body->GetInertia() > 0 ? arm * arm / body->GetInertia() : 0);
        }
        m_bodyContacts.push_back(ParticleBodyContact{i, body, 1 - distance / r, normal, surface, inverseMass, 0});
      });
    }
  }
}

void ParticleSolver::ComputeWeights() {
  m_weight.assign(size_t(m_system.Count()), 0);
  for (const ParticleContact& c : m_contacts) {
    m_weight[size_t(c.a)] += c.weight;
    m_weight[size_t(c.b)] += c.weight;
  }
  // A body counts as a neighbour at its contact's depth: liquid resting on the
  // ground is crowded against it, and pushes up the liquid above.
  for (const ParticleBodyContact& c : m_bodyContacts) m_weight[size_t(c.index)] += b2Min(c.weight, 1.0f);
}

// ---- Velocity changes -----------------------------------------------------------------------

void ParticleSolver::PushPair(int32_t a, int32_t b, b2Vec2 j) {
  CPhysicsParticles& s = m_system;
  const bool wallA = (s.m_flags[size_t(a)] & kParticleWall) != 0;
  const bool wallB = (s.m_flags[size_t(b)] & kParticleWall) != 0;
  if (wallA && wallB) return;
  if (wallA) {
    s.m_velocity[size_t(b)] += 2 * j;
  } else if (wallB) {
    s.m_velocity[size_t(a)] -= 2 * j;
  } else {
    s.m_velocity[size_t(a)] -= j;
    s.m_velocity[size_t(b)] += j;
  }
}

void ParticleSolver::SolvePressure() {
  CPhysicsParticles& s = m_system;
  // A particle's pressure grows with how crowded it is beyond the lattice.
  std::vector<float>& h = m_weight;
  for (int32_t i = 0; i < s.Count(); ++i) {
    const bool powder = (s.m_flags[size_t(i)] & kParticlePowder) != 0;
    h[size_t(i)] = powder ? 0 : kPressure * b2Max(0.0f, b2Min(h[size_t(i)], kMaxWeight) - kRestWeight);
  }
  for (const ParticleContact& c : m_contacts) {
    const float push = 0.5f * m_critical * c.weight * (h[size_t(c.a)] + h[size_t(c.b)]);
    if (push > 0) PushPair(c.a, c.b, push * c.n);
  }
}

void ParticleSolver::GatherRigidBodies() {
  CPhysicsParticles& s = m_system;
  m_rigidBodies.clear();
  for (const auto& owned : s.m_groups) {
    CPhysicsParticleGroup* g = owned.get();
    if ((g->m_groupFlags & kParticleGroupRigid) == 0 || g->m_count == 0) continue;
    RigidBody b{g, {0, 0}, {0, 0}, 0, 0, 0};
    const int32_t first = g->m_first, end = g->m_first + g->m_count;
    for (int32_t i = first; i < end; ++i) {
      b.centre += s.m_position[size_t(i)];
      b.velocity += s.m_velocity[size_t(i)];
    }
    b.centre *= 1.0f / float(g->m_count);
    b.velocity *= 1.0f / float(g->m_count);
    float momentum = 0, spread = 0;
    for (int32_t i = first; i < end; ++i) {
      const b2Vec2 d = s.m_position[size_t(i)] - b.centre;
      momentum += b2Cross(d, s.m_velocity[size_t(i)] - b.velocity);
      spread += d.LengthSquared();
    }
    b.omega = spread > 0 ? momentum / spread : 0;
    b.mass = m_mass * float(g->m_count);
    b.inertia = m_mass * spread;
    m_rigidBodies.push_back(b);
  }
}

ParticleSolver::RigidBody* ParticleSolver::RigidOf(int32_t i) {
  const CPhysicsParticleGroup* g = m_system.m_group[size_t(i)];
  if (g == nullptr || (g->m_groupFlags & kParticleGroupRigid) == 0) return nullptr;
  for (RigidBody& b : m_rigidBodies) {
    if (b.group == g) return &b;
  }
  return nullptr;
}

void ParticleSolver::ContactImpulse(ParticleBodyContact& c) {
  CPhysicsParticles& s = m_system;
  const b2Vec2 bodyV = c.body->GetLinearVelocityFromWorldPoint(c.point);
  RigidBody* rigid = RigidOf(c.index);
  const b2Vec2 p = s.m_position[size_t(c.index)];
  const b2Vec2 v =
      rigid != nullptr ? rigid->velocity + b2Cross(rigid->omega, p - rigid->centre) : s.m_velocity[size_t(c.index)];
  const float normalSpeed = b2Dot(v - bodyV, c.n);
  float inverseMass = 1 / m_mass;
  if (rigid != nullptr) {
    const float arm = b2Cross(p - rigid->centre, c.n);
    inverseMass = 1 / rigid->mass + (rigid->inertia > 0 ? arm * arm / rigid->inertia : 0);
  }
  // The contact's total impulse only ever pushes.
  const float total = b2Max(c.impulse - normalSpeed / (inverseMass + c.inverseMass), 0.0f);
  const float impulse = total - c.impulse;
  c.impulse = total;
  if (impulse == 0) return;
  if (rigid != nullptr) {
    rigid->velocity += (impulse / rigid->mass) * c.n;
    if (rigid->inertia > 0) rigid->omega += impulse * b2Cross(p - rigid->centre, c.n) / rigid->inertia;
  } else {
    s.m_velocity[size_t(c.index)] += (impulse / m_mass) * c.n;
  }
  if (c.inverseMass > 0) c.body->ApplyLinearImpulse(-impulse * c.n, c.point, true);
}

void ParticleSolver::SolveBodyContacts() {
  CPhysicsParticles& s = m_system;
  const float r = s.m_settings.radius;
  // A rigid group meets a body as one body: its particles' contacts change
  // the group's motion, which they then all take.
  GatherRigidBodies();
  for (ParticleBodyContact& c : m_bodyContacts) {
    if ((s.m_flags[size_t(c.index)] & kParticleWall) != 0) continue;
    // The overlap is closed a share at a time by moving the particle, which
    // adds no speed to it.
    m_push[size_t(c.index)] += (kBodySeparation * r * b2Min(c.weight, 2.0f)) * c.n;
  }
  // Approaching speed is taken away, so nothing bounces: sequential impulses
  // in a few passes, a later pass taking back what an earlier one overdid.
  for (int32_t pass = 0; pass < kContactPasses; ++pass) {
    for (ParticleBodyContact& c : m_bodyContacts) {
      if ((s.m_flags[size_t(c.index)] & kParticleWall) == 0) ContactImpulse(c);
    }
  }
  for (const RigidBody& b : m_rigidBodies) {
    const int32_t first = b.group->m_first, end = first + b.group->m_count;
    for (int32_t i = first; i < end; ++i) {
      s.m_velocity[size_t(i)] = b.velocity + b2Cross(b.omega, s.m_position[size_t(i)] - b.centre);
    }
  }
}

void ParticleSolver::SolveWalls() {
  CPhysicsParticles& s = m_system;
  for (const ParticleContact& c : m_contacts) {
    const bool wallA = (s.m_flags[size_t(c.a)] & kParticleWall) != 0;
    const bool wallB = (s.m_flags[size_t(c.b)] & kParticleWall) != 0;
    if (wallA == wallB) continue;
    // A wall particle is as hard as a body: what comes at it stops, and an
    // overlap is closed a share at a time.
    const int32_t moving = wallA ? c.b : c.a;
    const b2Vec2 n = wallA ? c.n : -c.n;  // from the wall to the moving particle
    b2Vec2& v = s.m_velocity[size_t(moving)];
    m_push[size_t(moving)] += (kBodySeparation * m_diameter * c.weight) * n;
    const float normalSpeed = b2Dot(v, n);
    if (normalSpeed < 0) v -= normalSpeed * n;
  }
}

void ParticleSolver::SolveDamping() {
  CPhysicsParticles& s = m_system;
  const float damping = s.m_settings.damping;
  for (const ParticleContact& c : m_contacts) {
    const float approach = b2Dot(s.m_velocity[size_t(c.b)] - s.m_velocity[size_t(c.a)], c.n);
    if (approach >= 0) continue;
    const float share = b2Clamp(damping * c.weight, 0.0f, 1.0f);
    PushPair(c.a, c.b, (-0.5f * share * approach) * c.n);
  }
}

void ParticleSolver::SolveBehaviours() {
  CPhysicsParticles& s = m_system;
  for (const ParticleContact& c : m_contacts) {
    const uint32_t fa = s.m_flags[size_t(c.a)], fb = s.m_flags[size_t(c.b)];
    const uint32_t either = fa | fb, both = fa & fb;
    if ((either & kParticleViscous) != 0) {
      const b2Vec2 relative = s.m_velocity[size_t(c.b)] - s.m_velocity[size_t(c.a)];
      PushPair(c.a, c.b, (-0.5f * kViscous * c.weight) * relative);
    }
    if ((either & kParticlePowder) != 0 && c.weight > kNeighbourWeight) {
      // Crowded grains part at a speed that closes a share of the crowding in
      // one step; parting faster already, they are left alone.
      const float wanted = kPowder * m_critical * (c.weight - kNeighbourWeight);
      const float parting = b2Dot(s.m_velocity[size_t(c.b)] - s.m_velocity[size_t(c.a)], c.n);
      if (parting < wanted) PushPair(c.a, c.b, (0.5f * (wanted - parting)) * c.n);
    }
    if ((both & kParticleTensile) != 0 && c.weight < kNeighbourWeight) {
      PushPair(c.a, c.b, (-0.5f * kTensile * m_critical * (kNeighbourWeight - c.weight) * c.weight) * c.n);
    }
    CPhysicsParticleGroup* ga = s.m_group[size_t(c.a)];
    CPhysicsParticleGroup* gb = s.m_group[size_t(c.b)];
    if (ga != gb && c.weight > kNeighbourWeight &&
        ((ga != nullptr && (ga->m_groupFlags & kParticleGroupSolid) != 0) ||
         (gb != nullptr && (gb->m_groupFlags & kParticleGroupSolid) != 0))) {
      PushPair(c.a, c.b, (0.5f * kEjection * m_critical * (c.weight - kNeighbourWeight)) * c.n);
    }
    if ((both & kParticleColourMixing) != 0) {
      ParticleColour& ca = s.m_colour[size_t(c.a)];
      ParticleColour& cb = s.m_colour[size_t(c.b)];
      const float k = 0.5f * kColourMixing * c.weight;
      auto mix = [k](uint8_t& x, uint8_t& y) {
        const int32_t d = int32_t(float(int32_t(y) - int32_t(x)) * k);
        x = uint8_t(int32_t(x) + d);
        y = uint8_t(int32_t(y) - d);
      };
      mix(ca.r, cb.r);
      mix(ca.g, cb.g);
      mix(ca.b, cb.b);
      mix(ca.a, cb.a);
    }
  }
}

void ParticleSolver::SolveBonds() {
  CPhysicsParticles& s = m_system;
  for (const ParticleBond& bond : s.m_bonds) {
    const b2Vec2 d = s.m_position[size_t(bond.b)] - s.m_position[size_t(bond.a)];
    const float length = d.Length();
    if (length <= b2_epsilon) continue;
    const float speed = b2Clamp(bond.stiffness * (length - bond.rest) / m_dt, -m_critical, m_critical);
    PushPair(bond.a, bond.b, (-0.5f * speed / length) * d);
  }
}

void ParticleSolver::SolveRigid() {
  CPhysicsParticles& s = m_system;
  m_rigid.clear();
  for (const auto& owned : s.m_groups) {
    CPhysicsParticleGroup* g = owned.get();
    if ((g->m_groupFlags & kParticleGroupRigid) == 0 || g->m_count == 0) continue;
    const int32_t first = g->m_first, end = g->m_first + g->m_count;
    if (!g->m_localsValid) {
      for (int32_t i = first; i < end; ++i) s.m_local[size_t(i)] = b2MulT(g->m_transform, s.m_position[size_t(i)]);
      g->m_localsValid = true;
    }
    // The momentum the particles gathered this step becomes the group's motion.
    b2Vec2 centre(0, 0), velocity(0, 0), localCentre(0, 0);
    for (int32_t i = first; i < end; ++i) {
      centre += s.m_position[size_t(i)];
      velocity += s.m_velocity[size_t(i)];
      localCentre += s.m_local[size_t(i)];
    }
    const float inverseCount = 1.0f / float(g->m_count);
    centre *= inverseCount;
    velocity *= inverseCount;
    localCentre *= inverseCount;
    float momentum = 0, inertia = 0;
    for (int32_t i = first; i < end; ++i) {
      const b2Vec2 r = s.m_position[size_t(i)] - centre;
      momentum += b2Cross(r, s.m_velocity[size_t(i)] - velocity);
      inertia += r.LengthSquared();
    }
    const float omega = inertia > 0 ? momentum / inertia : 0;
    // The frame moves so that its particle places are centred where the
    // particles' centre goes: the velocities that take each particle to its
    // place then keep the group's momentum, however far a contact pushed one
    // particle from its place.
    RigidMove move{g, {}, g->m_angle + omega * m_dt};
    move.next.q.Set(move.angle);
    move.next.p = centre + m_dt * velocity - b2Mul(move.next.q, localCentre);
    // Overlaps push the whole group out together: a push on one particle
    // that its place then pulled back would turn into speed.
    b2Vec2 push(0, 0);
    for (int32_t i = first; i < end; ++i) push += m_push[size_t(i)];
    push *= inverseCount;
    for (int32_t i = first; i < end; ++i) {
      s.m_velocity[size_t(i)] = (1 / m_dt) * (b2Mul(move.next, s.m_local[size_t(i)]) - s.m_position[size_t(i)]);
      m_push[size_t(i)] = push;
    }
    move.next.p += push;
    m_rigid.push_back(move);
  }
}

void ParticleSolver::LimitVelocity() {
  const float limit2 = m_critical * m_critical;
  for (b2Vec2& v : m_system.m_velocity) {
    const float speed2 = v.LengthSquared();
    if (speed2 > limit2) v *= m_critical / std::sqrt(speed2);
  }
}

void ParticleSolver::SolveCrossings() {
  CPhysicsParticles& s = m_system;
  // Nothing moves farther than a diameter, so the fixtures near the particles
  // are all a path can reach.
  QueryFixtures(ParticleBounds(m_diameter));
  for (const b2Fixture* fixture : m_fixtures) {
    b2Body* body = const_cast<b2Body*>(fixture->GetBody());
    const bool moves = body->GetType() == b2_dynamicBody && body->GetMass() > 0;
    for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
      b2AABB box = fixture->GetAABB(child);
      box.lowerBound -= b2Vec2(m_diameter, m_diameter);
      box.upperBound += b2Vec2(m_diameter, m_diameter);
      m_grid.ForEachIn(box, [&](int32_t i) {
        if ((s.m_flags[size_t(i)] & kParticleWall) != 0) return;
        // A rigid group's particles are held by its contacts as one body; a
        // stop of one particle here would not be the group's.
        const CPhysicsParticleGroup* g = s.m_group[size_t(i)];
        if (g != nullptr && (g->m_groupFlags & kParticleGroupRigid) != 0) return;
        b2Vec2& v = s.m_velocity[size_t(i)];
        // The path as the body sees it: a body moving away is not run into.
        const b2Vec2 bodyV = body->GetLinearVelocityFromWorldPoint(s.m_position[size_t(i)]);
        b2RayCastInput ray;
        ray.p1 = s.m_position[size_t(i)];
        ray.p2 = ray.p1 + m_dt * (v - bodyV);
        ray.maxFraction = 1;
        b2RayCastOutput hit;
        if (!fixture->RayCast(&hit, ray, child)) return;
        // Stop just outside the surface, moving on with the body; the body
        // takes the momentum lost.
        const b2Vec2 stop = hit.fraction * (ray.p2 - ray.p1) + b2_linearSlop * hit.normal;
        const b2Vec2 before = v;
        v = bodyV + (1 / m_dt) * stop;
        if (moves) body->ApplyLinearImpulse(m_mass * (before - v), ray.p1 + stop, true);
      });
    }
  }
}

void ParticleSolver::Integrate() {
  CPhysicsParticles& s = m_system;
  for (int32_t i = 0; i < s.Count(); ++i) {
    if ((s.m_flags[size_t(i)] & kParticleWall) != 0) {
      s.m_velocity[size_t(i)].SetZero();
      continue;
    }
    s.m_position[size_t(i)] += m_dt * s.m_velocity[size_t(i)] + m_push[size_t(i)];
  }
  for (const RigidMove& move : m_rigid) {
    move.group->m_transform = move.next;
    move.group->m_angle = move.angle;
  }
}

// ---- Distance to a fixture ------------------------------------------------------------------

namespace {

b2Vec2 ClosestOnSegment(b2Vec2 p, b2Vec2 a, b2Vec2 b) {
  const b2Vec2 ab = b - a;
  const float length2 = ab.LengthSquared();
  const float t = length2 > 0 ? b2Clamp(b2Dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
  return a + t * ab;
}

// Local-frame distance to a segment with a skin; the normal faces the point.
void SegmentDistance(b2Vec2 p, b2Vec2 a, b2Vec2 b, float skin, float* distance, b2Vec2* normal, b2Vec2* surface) {
  const b2Vec2 q = ClosestOnSegment(p, a, b);
  b2Vec2 d = p - q;
  const float length = d.Length();
  if (length > b2_epsilon) {
    d *= 1 / length;
  } else {
    d = b2Cross(b - a, 1.0f);  // on the segment: its right-hand normal
    d.Normalize();
  }
  *distance = length - skin;
  *normal = d;
  *surface = q + skin * d;
}

}  // namespace

bool ParticleSolver::DistanceToFixture(const b2Fixture* fixture, int32_t child, b2Vec2 point, float* distance,
                                       b2Vec2* normal, b2Vec2* surface) {
  const b2Transform& xf = fixture->GetBody()->GetTransform();
  const b2Shape* shape = fixture->GetShape();
  const b2Vec2 p = b2MulT(xf, point);
  b2Vec2 n, q;
  float d = 0;
  switch (shape->GetType()) {
    case b2Shape::e_circle: {
      const auto* circle = static_cast<const b2CircleShape*>(shape);
      SegmentDistance(p, circle->m_p, circle->m_p, circle->m_radius, &d, &n, &q);
      if ((p - circle->m_p).Length() <= b2_epsilon) n.Set(0, -1);
      break;
    }
    case b2Shape::e_edge: {
      const auto* edge = static_cast<const b2EdgeShape*>(shape);
      SegmentDistance(p, edge->m_vertex1, edge->m_vertex2, edge->m_radius, &d, &n, &q);
      break;
    }
    case b2Shape::e_chain: {
      b2EdgeShape edge;
      static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
      SegmentDistance(p, edge.m_vertex1, edge.m_vertex2, edge.m_radius, &d, &n, &q);
      break;
    }
    case b2Shape::e_polygon: {
      const auto* polygon = static_cast<const b2PolygonShape*>(shape);
      const int32_t count = polygon->m_count;
      int32_t best = 0;
      float separation = -b2_maxFloat;
      for (int32_t k = 0; k < count; ++k) {
        const float s = b2Dot(polygon->m_normals[k], p - polygon->m_vertices[k]);
        if (s > separation) {
          separation = s;
          best = k;
        }
      }
      if (separation <= 0) {
        // Inside: out through the nearest face.
        n = polygon->m_normals[best];
        d = separation - polygon->m_radius;
        q = p - separation * n + polygon->m_radius * n;
      } else {
        d = b2_maxFloat;
        for (int32_t k = 0; k < count; ++k) {
          float edgeDistance = 0;
          b2Vec2 edgeNormal, edgeSurface;
          SegmentDistance(p, polygon->m_vertices[k], polygon->m_vertices[(k + 1) % count], polygon->m_radius,
                          &edgeDistance, &edgeNormal, &edgeSurface);
          if (edgeDistance < d) {
            d = edgeDistance;
            n = edgeNormal;
            q = edgeSurface;
          }
        }
      }
      break;
    }
    default:
      return false;
  }
  *distance = d;
  *normal = b2Mul(xf.q, n);
  *surface = b2Mul(xf, q);
  return true;
}
