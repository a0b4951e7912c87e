// Test helper: a physics world with owners that are plain records, so scenes can
// be built and stepped without rooms or instances.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_world.h"

struct SceneOwner {
  CPhysicsObject* body = nullptr;
  int32_t object = 0;
  float x = 0, y = 0, angle = 0;
};

class PhysicsScene {
 public:
  explicit PhysicsScene(int32_t updateSpeed = 60, float scale = 0.1f) : world(updateSpeed, scale) {
    world.onSynchronise = [](CPhysicsObject& b) {
      auto* o = static_cast<SceneOwner*>(b.owner);
      o->x = b.ownerX;
      o->y = b.ownerY;
      o->angle = b.ownerImageAngle;
    };
    world.onCollision = [this](CPhysicsObject& self, CPhysicsObject& other) {
      events.emplace_back(static_cast<SceneOwner*>(self.owner), static_cast<SceneOwner*>(other.owner));
    };
    world.objects.nameOf = [](int32_t) { return "obj"; };
  }
  ~PhysicsScene() {
    for (int32_t id : defs) CPhysicsFixture::Delete(id);
  }

  // A box of the given half extents (pixels) bound to a new owner at (x, y).
  SceneOwner& Box(int32_t object, float x, float y, float hw, float hh, float density) {
    CPhysicsFixture* def = CPhysicsFixture::Create();
    defs.push_back(def->id);
    def->SetBoxShape(hw * world.scale, hh * world.scale);
    def->density = density;
    return Bind(*def, object, x, y);
  }
  SceneOwner& Bind(CPhysicsFixture& def, int32_t object, float x, float y) {
    SceneOwner& o = owners.emplace_back();
    o.object = object;
    o.x = x;
    o.y = y;
    world.BindFixture(def, &o.body, &o, object, x, y, 0, false, 0, 0);
    return o;
  }
  void Step(int32_t n, int32_t fps = 60) {
    for (int32_t i = 0; i < n; ++i) world.Step(fps);
  }

  CPhysicsWorld world;
  std::deque<SceneOwner> owners;
  std::vector<std::pair<SceneOwner*, SceneOwner*>> events;
  std::vector<int32_t> defs;
};
