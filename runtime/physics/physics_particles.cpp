// The world's particle operations in room units: pixels become metres with the
// world's scale, script colours become particle colours, and group ids are
// slots of the world's group table.
#include <cmath>

#include "runtime/data/buffer.h"
#include "runtime/physics/physics_world.h"

namespace {

constexpr float kPi = 3.1415927f;

// Red sits in the low byte of the script colour: 0x0080FF gives r 255, g 128, b 0.
ParticleColour ColourOf(int32_t colour, float alpha) {
  ParticleColour c;
  c.r = uint8_t(colour & 0xFF);
  c.g = uint8_t((colour >> 8) & 0xFF);
  c.b = uint8_t((colour >> 16) & 0xFF);
  // An alpha outside 0..1 would wrap the byte; it is held at the ends instead.
  const float a = alpha * 255;
  // The negated test also sends NaN to 0, which a plain a <= 0 would let through to the cast. An
  // alpha of 0.5 gives 127.5, cut to 127.
  c.a = !(a > 0) ? 0 : a >= 255 ? 255 : uint8_t(int32_t(a));
  return c;
}

// Buffer writes take an RValue, so each number travels as a double. A double holds every 32-bit
// integer exactly, so flags and packed colours lose no bits on the way in.
void WriteReal(IBuffer* buffer, int32_t type, double value) {
  RValue v;
  RValue_SetReal(&v, value);
  buffer->Write(type, &v);
}

}  // namespace

// ---- Single particles and regions -----------------------------------------------------------

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, int32_t colour, int32_t category, float x, float y, float vx,
                                      float vy, float alpha) {
  // Velocity is scaled just like position: at 0.1 metres per pixel, x = 100 becomes 10 and vx = 50
  // becomes 5.
  ParticleDef def;
  def.flags = flags;
  def.position.Set(x * scale, y * scale);
  def.velocity.Set(vx * scale, vy * scale);
  def.colour = ColourOf(colour, alpha);
  def.category = category;
  return m_particles->CreateParticle(def);
}

void CPhysicsWorld::DeleteParticle(int32_t index) { m_particles->DestroyParticle(index); }

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
  ParticleShape shape;
  shape.kind = ParticleShape::Kind::Circle;
  shape.radius = radius * scale;
  // The shape carries only a radius; the transform, with no rotation, moves it to the centre in
  // metres.
  m_particles->DestroyParticlesIn(ParticleRegion(shape, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0))));
}

// Sizes are measured from the centre, so a halfWidth of 16 covers 32 pixels across.
void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight) {
  ParticleShape shape;
  shape.kind = ParticleShape::Kind::Box;
  shape.halfWidth = halfWidth * scale;
  shape.halfHeight = halfHeight * scale;
  m_particles->DestroyParticlesIn(ParticleRegion(shape, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0))));
}

// count is in points, not floats, so the array must hold two floats for each point used. Points
// past kParticlePolygonMaxPoints are ignored, and a negative count becomes 0.
void CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count) {
  ParticleShape shape;
  shape.kind = ParticleShape::Kind::Polygon;
  shape.count = b2Clamp(count, 0, kParticlePolygonMaxPoints);
  for (int32_t i = 0; i < shape.count; ++i) shape.points[i].Set(points[2 * i] * scale, points[2 * i + 1] * scale);
  // The points are already in world positions, so the transform leaves them where they are.
  m_particles->DestroyParticlesIn(ParticleRegion(shape, b2Transform(b2Vec2(0, 0), b2Rot(0))));
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
  // An index outside the live particles is ignored. The new flags replace the old ones instead of
  // being merged with them.
  if (index >= 0 && index < m_particles->Count()) m_particles->Flags()[index] = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags) {
  const int32_t* categories = m_particles->Categories();
  for (int32_t i = 0; i < m_particles->Count(); ++i) {
    // Category 0 matches every particle, as it does when drawing.
    if (category == 0 || categories[i] == category) m_particles->Flags()[i] = flags;
  }
}

// ---- The group builder ----------------------------------------------------------------------

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, int32_t colour, int32_t category, float x,
                                       float y, float angle, float vx, float vy, float angularVelocity, float alpha,
                                       float strength) {
  // The definition is a member that the following calls go on filling: this one first, then a
  // shape call, then any polygon points, and EndParticleGroup last. The shape is not touched here,
  // so without a shape call the one left from the group before is used.
  ParticleGroupDef& d = m_groupDef;
  d.flags = flags;
  d.groupFlags = groupFlags;
  d.position.Set(x * scale, y * scale);
  // The angle changes sign as well as unit, so 90 degrees becomes about -1.571 radians. The
  // angular velocity below changes unit only, so 90 becomes about 1.571.
  d.angle = angle * (-kPi / 180);
  d.linearVelocity.Set(vx * scale, vy * scale);
  d.angularVelocity = angularVelocity * kPi / 180;
  d.colour = ColourOf(colour, alpha);
  d.strength = strength;
  d.category = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius) {
  m_groupDef.shape.Reset(ParticleShape::Kind::Circle);
  // A negative radius counts as its positive size.
  m_groupDef.shape.radius = std::fabs(radius * scale);
}

void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight) {
  m_groupDef.shape.Reset(ParticleShape::Kind::Box);
  // A zero half size becomes one pixel before scaling, so at a scale of 0.1 it is stored as 0.1 m.
  // Negative sizes are kept as given.
  m_groupDef.shape.halfWidth = (halfWidth == 0 ? 1 : halfWidth) * scale;
  m_groupDef.shape.halfHeight = (halfHeight == 0 ? 1 : halfHeight) * scale;
}

void CPhysicsWorld::SetParticleGroupPolygon() {
  m_groupDef.shape.Reset(ParticleShape::Kind::Polygon);
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y) {
  ParticleShape& shape = m_groupDef.shape;
  // Points are dropped without notice when the current shape is not a polygon or is already full.
  if (shape.kind != ParticleShape::Kind::Polygon || shape.count >= kParticlePolygonMaxPoints) return;
  shape.points[shape.count++].Set(x * scale, y * scale);
}

// The lowest empty slot is taken first, so the id of a group that has gone can later name a new
// one.
int32_t CPhysicsWorld::FindParticleGroupSlot() {
  for (size_t k = 0; k < m_groupTable.size(); ++k) {
    if (m_groupTable[k] == nullptr) return int32_t(k);
  }
  const size_t first = m_groupTable.size();
  // Grows by about half, and by at least one even from empty: sizes run 0, 1, 3, 6, 10. The new
  // slots start as null, and the first of them is the one returned.
  m_groupTable.resize((first * 3 + 3) / 2, nullptr);
  return int32_t(first);
}

int32_t CPhysicsWorld::EndParticleGroup() {
  const int32_t slot = FindParticleGroupSlot();
  // Were the created group null, the slot would still count as empty: the id would find no group
  // and the next call would hand it out again.
  m_groupTable[size_t(slot)] = m_particles->CreateGroup(m_groupDef);
  return slot;
}

// Every id passes through here, so a negative id, one past the table and one whose group has gone
// all give null, and the callers have one case to handle.
CPhysicsParticleGroup* CPhysicsWorld::GetParticleGroup(int32_t id) const {
  return id >= 0 && size_t(id) < m_groupTable.size() ? m_groupTable[size_t(id)] : nullptr;
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) {
  CPhysicsParticleGroup* ga = GetParticleGroup(a);
  CPhysicsParticleGroup* gb = GetParticleGroup(b);
  // Joining a group with itself would leave its id naming a deleted group.
  if (ga == nullptr || gb == nullptr || ga == gb) return;
  m_particles->JoinGroups(ga, gb);
  // From here on b finds no group and its slot can be reused; a remains the id to use.
  m_groupTable[size_t(b)] = nullptr;
}

void CPhysicsWorld::DestroyParticleGroup(int32_t id) {
  CPhysicsParticleGroup* g = GetParticleGroup(id);
  if (g == nullptr) return;
  // Cleared before the particles go, so the id already finds no group while they are being
  // destroyed.
  m_groupTable[size_t(id)] = nullptr;
  m_particles->DestroyGroupParticles(g);
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t id, uint32_t flags) {
  if (CPhysicsParticleGroup* g = GetParticleGroup(id)) g->SetGroupFlags(flags);
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t id) const {
  const CPhysicsParticleGroup* g = GetParticleGroup(id);
  // 0 stands both for a group without flags and for an id without a group.
  return g != nullptr ? g->GroupFlags() : 0;
}

// ---- Group readers --------------------------------------------------------------------------

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t id) const {
  const CPhysicsParticleGroup* g = GetParticleGroup(id);
  return g != nullptr ? g->Count() : 0;
}

// The expression is pasted into a member function, so it can use both g and scale; an id without a
// group reads as 0. Lengths are divided by scale, so a centre at 12 m with 0.1 metres per pixel
// reads 120, and angles turn from radians into degrees.
#define GROUP_READER(name, expression)                  \
  float CPhysicsWorld::name(int32_t id) const {         \
    const CPhysicsParticleGroup* g = GetParticleGroup(id); \
    return g != nullptr ? (expression) : 0;             \
  }
// Mass and inertia are handed out as the group holds them, with no conversion to pixels.
GROUP_READER(GetParticleGroupMass, g->Mass())
GROUP_READER(GetParticleGroupInertia, g->Inertia())
GROUP_READER(GetParticleGroupCentreX, g->Centre().x / scale)
GROUP_READER(GetParticleGroupCentreY, g->Centre().y / scale)
GROUP_READER(GetParticleGroupVelX, g->LinearVelocity().x / scale)
GROUP_READER(GetParticleGroupVelY, g->LinearVelocity().y / scale)
GROUP_READER(GetParticleGroupAngularVelocity, g->AngularVelocity() * 180 / kPi)
GROUP_READER(GetParticleGroupX, g->Transform().p.x / scale)
GROUP_READER(GetParticleGroupY, g->Transform().p.y / scale)
GROUP_READER(GetParticleGroupAngle, g->Angle() * 180 / kPi)
#undef GROUP_READER

// ---- Particle data into buffers -------------------------------------------------------------

void CPhysicsWorld::WriteParticleRange(IBuffer* buffer, uint32_t dataFlags, int32_t start, int32_t end) {
  const int32_t count = m_particles->Count();
  // The range takes in start but not end. A bad range writes nothing instead of being cut to fit,
  // and start must name a live particle, so a world without particles also stops here.
  if (buffer == nullptr || start < 0 || start >= count || start > end || end > count) return;
  const uint32_t position = buffer->position;
  const uint32_t* flags = m_particles->Flags();
  const b2Vec2* positions = m_particles->Positions();
  const b2Vec2* velocities = m_particles->Velocities();
  const ParticleColour* colours = m_particles->Colours();
  const int32_t* categories = m_particles->Categories();
  // Each particle writes its chosen fields in the fixed order flags, position, velocity, colour,
  // category. Fields not asked for leave no gap: position with category gives F32, F32, S32. A
  // reader must therefore go by the same dataFlags.
  for (int32_t i = start; i < end; ++i) {
    if ((dataFlags & kParticleDataFlags) != 0) WriteReal(buffer, BUFFER_U32, flags[i]);
    if ((dataFlags & kParticleDataPosition) != 0) {
      WriteReal(buffer, BUFFER_F32, positions[i].x / scale);
      WriteReal(buffer, BUFFER_F32, positions[i].y / scale);
    }
    if ((dataFlags & kParticleDataVelocity) != 0) {
      WriteReal(buffer, BUFFER_F32, velocities[i].x / scale);
      WriteReal(buffer, BUFFER_F32, velocities[i].y / scale);
    }
    if ((dataFlags & kParticleDataColour) != 0) {
      // Alpha is on top, then red, green and blue, so red and blue trade places compared with the
      // script colour. With r 255, g 128, b 0 and a 255 the value is 0xFFFF8000.
      const ParticleColour& c = colours[i];
      WriteReal(buffer, BUFFER_U32,
                double((uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b)));
    }
    if ((dataFlags & kParticleDataCategory) != 0) WriteReal(buffer, BUFFER_S32, categories[i]);
  }
  // Back to where the buffer stood before the first write, so the caller can read the data at
  // once.
  buffer->Seek(BUFFER_SEEK_START, int32_t(position));
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t dataFlags) {
  WriteParticleRange(buffer, dataFlags, 0, m_particles->Count());
}

void CPhysicsWorld::GetParticleDataOne(int32_t index, IBuffer* buffer, uint32_t dataFlags) {
  // Checking the index first also keeps index + 1 within the count, so it cannot overflow.
  if (index >= 0 && index < m_particles->Count()) WriteParticleRange(buffer, dataFlags, index, index + 1);
}

void CPhysicsWorld::GetParticleGroupData(int32_t id, IBuffer* buffer, uint32_t dataFlags) {
  if (const CPhysicsParticleGroup* g = GetParticleGroup(id)) {
    // A group's particles are taken as one unbroken run of indices starting at First().
    WriteParticleRange(buffer, dataFlags, g->First(), g->First() + g->Count());
  }
}
