// How the debugger sees values: the members of a struct and its prototypes,
// the physics words of an instance record, and the short debug text of any
// value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "debugger_reader.h"
#include "runtime/debug/debugger_values.h"
#include "runtime/debug/rvalue_print_debug.h"
#include "runtime/platform/console.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/array_access.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"
#include "value/instance_fixture.h"

namespace {

// The tests feed hand-built values to the debug writers and compare the result with literal
// expectations. Two writers fill a DebugOut, whose bytes a Reader then takes back strictly in
// order, so one item of the wrong size shifts what follows it. The text test prints through a
// Collect instead and compares whole strings.
class Collect : public tagIConsole {
 public:
  bool IsAvailable() override { return true; }
  // Appends, so text printed in several calls joins up. A single call contributes at most 511
  // characters; vsnprintf cuts off the rest.
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
  }
  std::string out;
};

RValue PrintedReal(double v) {
  RValue r;
  RValue_SetReal(&r, v);
  return r;
}

// The length comes from the write position, so zero bytes inside the record are kept.
std::string Written(const DebugOut& out) {
  return std::string(reinterpret_cast<const char*>(out.Data()), out.Position());
}

class DebuggerValues : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    script_test::EnableRaising();
  }
};

TEST_F(DebuggerValues, StructContentsWalkThePrototypesPastMethodHolders) {
  QkObjectBase* top = Struct_New();
  QkObjectBase* methods = Struct_New();
  QkObjectBase* base = Struct_New();
  top->AddRealMember("a", 1, 7);
  RValue undefined;
  RValue_SetUndefined(&undefined);
  top->AddValueMember("nothing", &undefined, 7);
  methods->AddRealMember("m", 2, 7);
  // This class name marks the struct as a method holder: its own member "m" is left out, yet the
  // walk goes on to its prototype.
  methods->m_className = "[[Method]]";
  base->AddRealMember("b", 3, 7);
  top->m_prototype = methods;
  methods->m_prototype = base;
  // Ends the chain here, so that the expected count is exactly "a", "nothing" and "b".
  base->m_prototype = nullptr;

  DebugOut out;
  Debug_WriteStructContents(out, top, 1);
  Reader r(Written(out));
  std::map<std::string, Reader::Value> members;
  // The count is read once, then come the pairs. Each name must be read before its value, as they
  // are written in that order.
  for (uint32_t n = r.U32(), k = 0; k < n; ++k) {
    const std::string name = r.String();
    members[name] = r.ReadValue();
  }
  EXPECT_EQ(r.Left(), 0u);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members["a"].number, 1);
  EXPECT_EQ(members["b"].number, 3);  // beyond the method holder
  EXPECT_EQ(members["nothing"].kind, uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(members.count("m"), 0u);

  DebugOut none;
  Debug_WriteStructContents(none, top, 0);  // the flag off: only the count
  // Four zero bytes are a 32-bit count of 0 with no pairs after it, although the struct has
  // members.
  EXPECT_EQ(Written(none), std::string(4, '\0'));
}

TEST_F(DebuggerValues, AnInstanceWithoutSpriteOrBodyWritesZeros) {
  AddObject(0);
  CInstance* instance = Make(0, 5, 6);
  DebugOut out;
  Debug_WriteInstance(out, instance);
  Reader r(Written(out));
  EXPECT_EQ(r.U32(), uint32_t(instance->i_id));
  // The id was item 1, so skipping 51 words (204 bytes) leaves the reader at item 53.
  r.Skip(51 * 4);  // items 2 to 52
  for (int item = 53; item <= 74; ++item) EXPECT_EQ(r.U32(), 0u) << item;  // sprite sizes, physics
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // no time line
}

// Item 80 is what a script reading layer gets: a layer reference, -1 for no
// layer or for a layer made at run time for a depth.
TEST_F(DebuggerValues, TheLayerItemIsTheLayerVariablesReference) {
  // The variable table outlives a single test, so it is filled only while still empty.
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  AddObject(0);
  CInstance* instance = Make(0, 5, 6);
  CLayer* placed = m_room.CreateLayer(100, "Things", 0);
  CLayer* forDepth = m_room.CreateDynamicLayer(200);
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(forDepth, nullptr);
  // Writes a fresh record on every call, so it sees the layer fields as they stand at that moment.
  const auto layerItem = [&] {
    DebugOut out;
    Debug_WriteInstance(out, instance);
    Reader r(Written(out));
    r.Skip(79 * 4);  // items 1 to 79
    return r.ReadValue();
  };
  // The tag fills the upper 32 bits and the layer id the lower 32: id 5 would give
  // 0x0800000600000005. The -1 is spelled as 0xFFFFFFFF so that no sign extension overwrites the
  // tag.
  const uint64_t tag = uint64_t(0x08000006) << 32;
  const struct {
    CLayer* layer;
    uint64_t reference;
  } cases[] = {{nullptr, tag | 0xFFFFFFFFu}, {placed, tag | uint32_t(placed->id)}, {forDepth, tag | 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    // Cleared first, so that the case without a layer really has none; the id counts only while
    // this flag is set.
    instance->i_flags &= ~INSTANCE_FLAG_ON_LAYER;
    if (c.layer != nullptr) {
      instance->i_layerid = c.layer->id;
      instance->i_flags |= INSTANCE_FLAG_ON_LAYER;
    }
    const Reader::Value v = layerItem();
    EXPECT_EQ(v.kind, uint32_t(VALUE_REF));
    EXPECT_EQ(v.reference, c.reference) << (c.layer != nullptr ? c.layer->id : -1);
  }
  // Taken off its layer before the layers are deleted, so the instance doesn't claim to be on one
  // that is gone.
  instance->i_flags &= ~INSTANCE_FLAG_ON_LAYER;
  m_room.DeleteLayer(placed->id);
  m_room.DeleteLayer(forDepth->id);
}

TEST_F(DebuggerValues, DebugTextOfEveryKind) {
  QkObjectBase* point = Struct_New();
  QkObjectBase* bare = Struct_New();
  bare->m_prototype = nullptr;
  RValue array, nested, empty, text, object, orphan;
  RValue_SetUndefined(&array);
  // One element more than the 30 that are printed, to reach the cut-off.
  for (int k = 0; k < 31; ++k) {
    RValue v = PrintedReal(k);
    RValue_SetIndexed(&array, &v, nullptr, k);
  }
  RValue_SetUndefined(&nested);
  for (int k = 0; k < 2; ++k) {
    RValue inner;
    RValue_SetUndefined(&inner);
    for (int j = 0; j <= k; ++j) {
      // Gives { 1 } for k = 0 and { 2 ,3 } for k = 1.
      RValue v = PrintedReal(k + j + 1);
      RValue_SetIndexed(&inner, &v, nullptr, j);
    }
    RValue_SetIndexed(&nested, &inner, nullptr, k);
    // The outer array must keep the inner one alive by itself from here on, since it is printed
    // later.
    RValue_Free(&inner);
  }
  empty.kind = VALUE_ARRAY, empty.flags = 0, empty.arr = nullptr;  // no array record at all
  RValue_SetString(&text, "say \"hi\"");
  object.kind = VALUE_OBJECT, object.flags = 0, object.obj = point;
  orphan.kind = VALUE_OBJECT, orphan.flags = 0, orphan.obj = bare;
  RValue i32, i64, ref, yes, no, nan, undefined, unset, vec3, iterator;
  i32.kind = VALUE_INT32, i32.flags = 0, i32.i32 = -12;
  i64.kind = VALUE_INT64, i64.flags = 0, i64.i64 = 1234567890123;
  // Only the low 32 bits, 7, appear in the text; the upper half is not printed.
  ref.kind = VALUE_REF, ref.flags = 0, ref.i64 = int64_t(0x0200000100000007ull);
  yes.kind = VALUE_BOOL, yes.flags = 0, yes.real = 1;
  no.kind = VALUE_BOOL, no.flags = 0, no.real = 0;
  // NaN compares false with everything, so a test such as real > 0.5 would print "false" where
  // "true" is expected.
  nan.kind = VALUE_BOOL, nan.flags = 0, nan.real = std::nan("");
  RValue_SetUndefined(&undefined);
  RValue_SetUnset(&unset);
  vec3.kind = VALUE_VEC3, vec3.flags = 0, vec3.bits = 0;
  iterator.kind = VALUE_ITERATOR, iterator.flags = 0, iterator.bits = 0;
  char pointText[64];
  // The class name comes from the prototype, which is why the struct without one prints as
  // "unknown class". The address is known only at run time, so the text is built here.
  std::snprintf(pointText, sizeof pointText, "[[Object %p %s]]", static_cast<void*>(point), point->m_prototype->m_className);
  char bareText[64];
  std::snprintf(bareText, sizeof bareText, "[[Object %p unknown class]]", static_cast<void*>(bare));
  std::string thirty = "{ 0";
  for (int k = 1; k < 30; ++k) thirty += " ," + std::to_string(k);
  // Elements 0 to 29 are followed by the dots in place of the 31st. The double space is the one
  // after the dots plus the one before the brace, as in the empty array's "{  }".
  thirty += " ...  }";

  const RValue three = PrintedReal(3), half = PrintedReal(3.5), huge = PrintedReal(1e15);
  const struct {
    const RValue* value;
    std::string text;
  } cases[] = {
      {&three, "3"},         {&half, "3.500000"},   {&huge, "1000000000000000"},
      {&text, "\"say \"hi\"\""}, {&array, thirty},   {&nested, "{ { 1 } ,{ 2 ,3 } }"},
      {&empty, "{  }"},      {&object, pointText},  {&orphan, bareText},
      {&i32, "-12"},         {&i64, "1234567890123"}, {&ref, "7"},
      {&yes, "true"},        {&no, "false"},        {&nan, "true"},
      {&undefined, "undefined"}, {&unset, "unset"}, {&vec3, "UNKNOWN TYPE!!!"},
      {&iterator, "iterator"},
  };
  for (const auto& c : cases) {
    // A new one for each case, because its text only ever grows.
    Collect console;
    RValue_PrintDebug(&console, c.value);
    EXPECT_EQ(console.out, c.text);
  }
  RValue_Free(&array);
  RValue_Free(&nested);
  RValue_Free(&text);
}

}  // namespace
