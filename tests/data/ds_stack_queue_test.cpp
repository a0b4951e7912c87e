#include <string>

#include "data_test_support.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_stack.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/array_access.h"

using namespace datatest;

namespace {

class DsStackQueue : public DataTest {};

RValue S(int32_t i) { return Ref(kRefTagDsStack, i); }
RValue Q(int32_t i) { return Ref(kRefTagDsQueue, i); }
RValue P(int32_t i) { return Ref(kRefTagDsPriority, i); }

}  // namespace

TEST_F(DsStackQueue, StackPushesInOrderAndPopsFromTheTop) {
  const int32_t s = Call("ds_stack_create").Index();
  Call("ds_stack_push", {S(s), Real(1), Real(2), Real(3)});
  EXPECT_EQ(Call("ds_stack_top", {S(s)}).Number(), 3);
  for (double expected : {3, 2, 1}) EXPECT_EQ(Call("ds_stack_pop", {S(s)}).Number(), expected);
  EXPECT_EQ(Call("ds_stack_pop", {S(s)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Call("ds_stack_top", {S(s)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Call("ds_stack_empty", {S(s)}).Number(), 1);
  // A copy shares an array value rather than duplicating it.
  RValue array;
  RValue_SetUndefined(&array);
  RValue one = Real(1);
  RValue_SetIndexed(&array, &one, nullptr, 0);
  CDS_Stack* source = g_DsStacks.Get(s);
  source->Push(&array);
  const int32_t before = array.arr->cowCount;
  const int32_t t = Call("ds_stack_create").Index();
  Call("ds_stack_copy", {S(t), S(s)});
  EXPECT_EQ(g_DsStacks.Get(t)->Top()->arr, array.arr);
  EXPECT_EQ(array.arr->cowCount, before + 1);
  RValue_Free(&array);
}

TEST_F(DsStackQueue, QueueDequeuesInOrderAndCompactsItsFront) {
  const int32_t q = Call("ds_queue_create").Index();
  Call("ds_queue_enqueue", {Q(q), Real(1), Real(2), Real(3)});
  EXPECT_EQ(Call("ds_queue_head", {Q(q)}).Number(), 1);
  EXPECT_EQ(Call("ds_queue_tail", {Q(q)}).Number(), 3);
  for (double expected : {1, 2, 3}) EXPECT_EQ(Call("ds_queue_dequeue", {Q(q)}).Number(), expected);
  EXPECT_EQ(Call("ds_queue_dequeue", {Q(q)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Call("ds_queue_size", {Q(q)}).Number(), 0);
  EXPECT_EQ(Call("ds_queue_empty", {Q(q)}).Number(), 1);
  // 40 values: the 21st dequeue (old head 20) moves the 19 left to the front.
  const int32_t big = Call("ds_queue_create").Index();
  for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {Q(big), Real(i)});
  CDS_Queue* queue = g_DsQueues.Get(big);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Call("ds_queue_dequeue", {Q(big)}).Number(), i);
  EXPECT_EQ(queue->head, 20);
  EXPECT_EQ(Call("ds_queue_dequeue", {Q(big)}).Number(), 20);
  EXPECT_EQ(queue->head, 0);
  EXPECT_EQ(queue->tail, 19);
  for (int i = 21; i < 40; ++i) EXPECT_EQ(Call("ds_queue_dequeue", {Q(big)}).Number(), i);
  // A clear keeps nothing: the next enqueue makes 16 slots again.
  Call("ds_queue_clear", {Q(big)});
  Call("ds_queue_enqueue", {Q(big), Str("again")});
  EXPECT_EQ(queue->capacity, 16);
  EXPECT_EQ(Call("ds_queue_head", {Q(big)}).Text(), "again");
}

// A queue read from text keeps the slots before its head as the text gave
// them; compaction writes over them and must release what they hold.
TEST_F(DsStackQueue, CompactionReleasesWhatAReadLeftBeforeTheHead) {
  const int32_t source = Call("ds_queue_create").Index();
  for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {Q(source), Str(("queued text " + std::to_string(i)).c_str())});
  g_DsQueues.Get(source)->head = 20;  // the front still holds its strings
  const std::string text = Call("ds_queue_write", {Q(source)}).Text();
  auto readAndDrain = [&] {
    const int32_t q = Call("ds_queue_create").Index();
    Call("ds_queue_read", {Q(q), Str(text.c_str())});
    EXPECT_EQ(Call("ds_queue_size", {Q(q)}).Number(), 20);
    EXPECT_EQ(Call("ds_queue_dequeue", {Q(q)}).Text(), "queued text 20");  // compacts
    EXPECT_EQ(g_DsQueues.Get(q)->head, 0);
    Call("ds_queue_destroy", {Q(q)});
  };
  readAndDrain();  // the table's first growth is not counted
  const int64_t before = MemoryManager::GetBytesInUse();
  readAndDrain();
  EXPECT_EQ(MemoryManager::GetBytesInUse(), before);
}

TEST_F(DsStackQueue, PriorityQueueScansForMinimumAndMaximum) {
  const int32_t p = Call("ds_priority_create").Index();
  Call("ds_priority_add", {P(p), Str("a"), Real(5)});
  Call("ds_priority_add", {P(p), Str("b"), Real(1)});
  Call("ds_priority_add", {P(p), Str("c"), Real(1)});
  EXPECT_EQ(Call("ds_priority_find_min", {P(p)}).Text(), "b");  // the earlier of the tie
  EXPECT_EQ(Call("ds_priority_find_max", {P(p)}).Text(), "a");
  EXPECT_EQ(Call("ds_priority_delete_min", {P(p)}).Text(), "b");
  // The last pair moved into the hole: a, c.
  CDS_Priority* queue = g_DsPriorities.Get(p);
  EXPECT_STREQ(queue->values[1].str->text, "c");
  EXPECT_EQ(Call("ds_priority_find_min", {P(p)}).Text(), "c");
  // Values match within the epsilon.
  Call("ds_priority_add", {P(p), Real(0.3), Real(9)});
  EXPECT_EQ(Call("ds_priority_find_priority", {P(p), Real(0.1 + 0.2)}).Number(), 9);
  Call("ds_priority_change_priority", {P(p), Real(0.1 + 0.2), Real(0)});
  EXPECT_EQ(Call("ds_priority_find_min", {P(p)}).Number(), 0.3);
  Call("ds_priority_delete_value", {P(p), Real(0.3)});
  EXPECT_EQ(Call("ds_priority_size", {P(p)}).Number(), 2);
  EXPECT_EQ(Call("ds_priority_find_priority", {P(p), Str("zz")}).Kind(), VALUE_UNDEFINED);
  // An undefined priority takes the minimum, never the maximum; strings order too.
  Call("ds_priority_add", {P(p), Str("u"), Undef()});
  EXPECT_EQ(Call("ds_priority_find_min", {P(p)}).Text(), "u");
  EXPECT_EQ(Call("ds_priority_find_max", {P(p)}).Text(), "a");
  const int32_t words = Call("ds_priority_create").Index();
  Call("ds_priority_add", {P(words), Real(1), Str("banana")});
  Call("ds_priority_add", {P(words), Real(2), Str("apple")});
  EXPECT_EQ(Call("ds_priority_find_min", {P(words)}).Number(), 2);
  // Empty queues: undefined from the finders, 0 from the deleters.
  const int32_t empty = Call("ds_priority_create").Index();
  EXPECT_EQ(Call("ds_priority_find_min", {P(empty)}).Kind(), VALUE_UNDEFINED);
  Value deleted = Call("ds_priority_delete_max", {P(empty)});
  EXPECT_EQ(deleted.Kind(), VALUE_REAL);
  EXPECT_EQ(deleted.Number(), 0);
}
