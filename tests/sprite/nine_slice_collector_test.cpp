// The collector and nine-slice structs: a struct lives while a sprite's proxy
// holds it (one struct may serve several sprites) and is freed once no sprite
// and no script value does. Collections run here, so the test lives apart from
// the builtin tables' tests, whose values are not rooted.
#include "builtins/builtin_test_support.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"
#include "support/collector_world.h"

using namespace builtin_test;

namespace {

class NineSliceCollector : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    EnsureCollectorWorld();
    Sprite_Init();
    Sprite_Put(0, &m_sprites[0], "spr_a", false);
    Sprite_Put(1, &m_sprites[1], "spr_b", false);
  }
  void TearDown() override {
    GC_PopOwners(m_owners);
    Sprite_Init();
  }

  CSprite m_sprites[2];
  int m_owners = 0;
};

TEST_F(NineSliceCollector, KeepsAStructWhileASpriteUsesIt) {
  // Weak references tell whether a struct is still alive.
  auto watch = [&](QkObjectBase* target) {
    CWeakRef* w = WeakRef_Create(target);
    GC_PushOwner(w);
    ++m_owners;
    return w;
  };
  CWeakRef* ofFirst = watch(Call("sprite_get_nineslice", {Real(0)}).v.obj);
  Held made = Call("sprite_nineslice_create");
  Call("sprite_set_nineslice", {Real(0), made.Copy()});
  Call("sprite_set_nineslice", {Real(1), made.Copy()});
  CWeakRef* ofShared = watch(made.v.obj);
  RValue_SetUndefined(&made.v);  // the collector's now
  ASSERT_NE(ofFirst->m_target, nullptr);

  // The first struct was replaced and nothing else holds it; the shared one
  // is held by both sprites' proxies.
  GC_CollectAllAndDispose();
  EXPECT_EQ(ofFirst->m_target, nullptr);
  ASSERT_NE(ofShared->m_target, nullptr);
  EXPECT_EQ(m_sprites[0].nineSlice, ofShared->m_target);

  Call("sprite_set_nineslice", {Real(0), Real(-1)});
  GC_CollectAllAndDispose();
  ASSERT_NE(ofShared->m_target, nullptr) << "sprite 1 still uses it";
  EXPECT_EQ(m_sprites[1].nineSlice, ofShared->m_target);

  // A sprite that goes lets its settings go.
  m_sprites[1].Clear();
  GC_CollectAllAndDispose();
  EXPECT_EQ(ofShared->m_target, nullptr);
}

}  // namespace
