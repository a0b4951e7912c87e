// WithIterator: the candidates and their order for every kind of target.
#include <string>
#include <vector>

#include "instance_fixture.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance_iteration.h"

namespace {

class Iteration : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    AddFamily();
    a = Make(0);  // 100001
    b = Make(1);  // 100002
    c = Make(2);  // 100003
    d = Make(0);  // 100004
    e = Make(2);  // 100005, changed into C this frame
    for (CInstance* i : {a, b, c, d, e}) InRoom(i);
    e->ChangeObject(1);
    // f: held in the deactivated list and re-activated this frame.
    // The next three are kept off their objects' lists, so each shows only in
    // the phase under test.
    f = Make(0, 0, 0, -1, false);  // 100006
    f->i_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    ActivationChangeSet_Add(f);
    // g: deactivated, in the room's deactivated list.
    g = Make(0, 0, 0, -1, false);  // 100007
    g->i_flags |= INSTANCE_FLAG_DEACTIVATED;
    InDeactivatedList(g);
    // h: re-activated too, but of an unrelated object.
    h = Make(2, 0, 0, -1, false);
    h->i_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    ActivationChangeSet_Add(h);
  }

  std::string Collect(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated) {
    std::string names;
    WithIterator it;
    WithIterator::Init(&it, target, self, other, includeDeactivated);
    for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
      names += Name(o);
      if (names.size() > 64) break;  // a runaway iteration
    }
    return names;
  }
  std::string Name(QkObjectBase* o) {
    const CInstance* all[] = {a, b, c, d, e, f, g, h};
    for (int k = 0; k < 8; ++k) {
      if (o == all[k]) return std::string(1, char('a' + k));
    }
    return "?";
  }

  CInstance *a, *b, *c, *d, *e, *f, *g, *h;
};

TEST_F(Iteration, OrderPerTargetKind) {
  struct Case {
    const char* name;
    int32_t target;
    bool includeDeactivated;
    const char* expected;
  } cases[] = {
      {"self", -1, false, "a"},
      {"other", -2, false, "b"},
      {"all: the room's active list in room order", -3, false, "abcde"},
      {"object: list, changed, re-activated", 0, false, "abdef"},
      {"object with the deactivated list", 0, true, "abdefg"},
      {"child object", 1, false, "be"},
      {"old object still lists a changed instance", 2, false, "ceh"},
      {"noone", -4, false, ""},
      {"unknown object", 77, false, ""},
      {"instance id", 100003, false, "c"},
      {"deactivated instance id", 100007, false, "g"},
      {"unknown instance id", 123456, false, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(Collect(k.target, a, b, k.includeDeactivated), k.expected) << k.name;
}

TEST_F(Iteration, EmptyCases) {
  EXPECT_EQ(Collect(-1, nullptr, b, false), "");
  g_RunRoom = nullptr;
  EXPECT_EQ(Collect(-3, a, b, false), "");
  EXPECT_EQ(Collect(0, a, b, true), "abdef");  // without a room no deactivated phase
}

TEST_F(Iteration, GlobalTargetYieldsTheGlobalObject) {
  QkObjectBase* saved = g_GlobalObject;
  QkObjectBase global(0, VALUE_UNSET);
  g_GlobalObject = &global;
  WithIterator it;
  WithIterator::Init(&it, -5, a, b, false);
  EXPECT_EQ(WithIterator::Current(&it), &global);
  WithIterator::Next(&it);
  EXPECT_EQ(WithIterator::Current(&it), nullptr);
  g_GlobalObject = saved;
}

}  // namespace
