// Time sources and the collector: a method-value callback and the private copy
// of the arguments stay alive while their source exists, whatever the script
// dropped. Collections run here.
#include "runtime/builtins/builtin_support.h"
#include "runtime/timesource/time_source_proxy.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/weak_ref.h"
#include "timesource/time_source_test_support.h"

using namespace tstest;

namespace {

// Adds weak references to the time-source fixture, so a test can see whether an object outlived a
// collection. They are counted as they are pushed, and TearDown pops that many before the base
// fixture shuts down.
class TimeSourceCollector : public TimeSourceTest {
 protected:
  void TearDown() override {
    GC_PopOwners(m_owners);
    TimeSourceTest::TearDown();
  }
  CWeakRef *Watch(QkObjectBase *target) {
    CWeakRef *w = WeakRef_Create(target);
    // As an owner the weak reference itself survives the collection, while its target stays
    // unprotected by it.
    GC_PushOwner(w);
    ++m_owners;
    return w;
  }
  int m_owners = 0;
};

TEST_F(TimeSourceCollector, CallbackAndArgumentsLiveAsLongAsTheirSource) {
  RValue method;
  RValue_SetUndefined(&method);
  Method_CreateForIndex(&method, int32_t(RValue_ToReal(&callback)));
  ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT);
  RValue args;
  RValue_SetUndefined(&args);
  ArrayRef *array = Array_NewValue(&args, 2);
  RValue_SetReal(ArrayRef_ItemAt(array, 0), 4);
  RValue_SetReal(ArrayRef_ItemAt(array, 1), 5);

  const int32_t s = TimeSource_Create(1, kTsFrames, &method, &args, -1, 1, 1);
  TimeSource_Start(s);
  CWeakRef *ofMethod = Watch(method.obj);
  auto *source = static_cast<CConfigurableTimeSource *>(TimeSource_Root(1)->Children().at(0));
  ASSERT_EQ(source->ArgumentCount(), 2);
  ASSERT_NE(source->CallbackProxy(), nullptr);
  RValue_Free(&args);
  RValue_SetUndefined(&method);  // the collector's now

  // The script's array and method value are both released by now, so the time source is what keeps
  // the method alive.
  GC_CollectAllAndDispose();
  ASSERT_NE(ofMethod->m_target, nullptr);
  // One step makes the frame period of 1 due. The recorded 4 and 5 must come from the source's own
  // copy.
  TimeSource_StepTick(16666);
  ASSERT_EQ(Record().calls.size(), 1u);
  EXPECT_EQ(Record().calls[0], (std::vector<double>{4, 5}));
}

}  // namespace
