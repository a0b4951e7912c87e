#include "runtime/rollback/glue/reference_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/script/array_access.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"
#include "value/instance_fixture.h"

using script_test::Obj;

namespace Rollback {
namespace {

RValue RefTo(CInstance* instance) {
  RValue v;
  v.kind = VALUE_REF;
  v.flags = 0;
  v.i64 = (int64_t(0x4000001) << 32) | uint32_t(instance->i_id);
  return v;
}
RValue ArrayOf(std::initializer_list<RValue> items) {
  RValue v;
  v.kind = VALUE_ARRAY;
  v.flags = 0;
  v.arr = ArrayRef_Create();
  ArrayRef_Reserve(v.arr, int32_t(items.size()));
  for (const RValue& item : items) RValue_CopyNew(&v.arr->items[v.arr->length++], &item);
  return v;
}

class RollbackReferenceCheck : public InstanceFixture {};

TEST_F(RollbackReferenceCheck, WarnsOnceForEachReferenceLeavingTheManagedSetByItsInnermostName) {
  AddObject(0);
  Resolve();
  CInstance* keeper = Make(0);
  keeper->i_flags |= INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_PERSISTENT;
  InRoom(keeper);
  CInstance* other = Make(0);
  other->i_flags |= INSTANCE_FLAG_MANAGED;
  InRoom(other);
  CInstance* outsider = Make(0);  // not managed
  InRoom(outsider);

  RValue bad = RefTo(outsider);
  RValue good = RefTo(other);
  keeper->AddValueMember("target", &bad, 0);
  keeper->AddValueMember("friend", &good, 0);
  QkObjectBase* bag = Struct_New();
  bag->AddValueMember("pal", &bad, 0);
  RValue bagValue = Obj(bag);
  bag->AddValueMember("self", &bagValue, 0);  // contains itself: entered once
  keeper->AddValueMember("bag", &bagValue, 0);
  keeper->AddValueMember("bag2", &bagValue, 0);  // shared: reported once
  RValue list = ArrayOf({good, bad});
  list.arr->items[0].kind = VALUE_ARRAY;  // the array holds itself
  list.arr->items[0].arr = list.arr;
  keeper->AddValueMember("list", &list, 0);
  RValue me = Obj(other);  // an instance held as a struct is not entered
  keeper->AddValueMember("held", &me, 0);
  other->AddValueMember("target", &bad, 0);  // not persistent: not checked

  CaptureConsole console;
  Rollback_CheckRoomReferences();
  std::vector<std::string> names;
  for (const std::string& line : console.calls) {
    ASSERT_EQ(line.rfind("Warning! Object referenced in variable '", 0), 0u) << line;
    EXPECT_NE(line.find("' does not exist in the current room. Likely caused by creating the object in a different "
                        "room. This reference will be replaced with 'undefined' in Rollback state.\n"),
              std::string::npos);
    const size_t open = line.find('\'') + 1;
    names.push_back(line.substr(open, line.find('\'', open) - open));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"list", "pal", "target"}));
  list.arr->items[0].kind = VALUE_UNDEFINED;
  RValue_Free(&list);
}

// A chain of structs far deeper than any call stack holds is walked to its
// end: the reference at the bottom is reported once.
TEST_F(RollbackReferenceCheck, AChainOfAnyDepthIsWalkedToItsEnd) {
  AddObject(0);
  Resolve();
  CInstance* keeper = Make(0);
  keeper->i_flags |= INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_PERSISTENT;
  InRoom(keeper);
  CInstance* outsider = Make(0);  // not managed
  InRoom(outsider);
  QkObjectBase* top = Struct_New();
  QkObjectBase* at = top;
  for (int32_t level = 0; level < 200000; ++level) {
    QkObjectBase* next = Struct_New();
    RValue v = Obj(next);
    at->AddValueMember("next", &v, 0);
    at = next;
  }
  RValue bad = RefTo(outsider);
  at->AddValueMember("pal", &bad, 0);
  RValue chain = Obj(top);
  keeper->AddValueMember("chain", &chain, 0);
  CaptureConsole console;
  Rollback_CheckRoomReferences();
  ASSERT_EQ(console.calls.size(), 1u);
  EXPECT_EQ(console.calls[0].rfind("Warning! Object referenced in variable 'pal' does not exist", 0), 0u);
}

}  // namespace
}  // namespace Rollback
