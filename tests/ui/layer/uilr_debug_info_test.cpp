// The debugger's listing of UI-layer instance creation code: the instance
// records in chunk order (panels depth first), only those with an object and
// creation code, their names continuing the room instances' numbering.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform/command_line.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_execute.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "support/loaded_game.h"
#include "tests/ui/layer/uilr_fixture.h"
#include "tools/builder/builder.h"

using orvbuild::UilrNode;

namespace {

UilrNode Instance(int32_t object, int32_t code) {
  UilrNode n;
  n.type = 3;
  n.asset = object;
  n.creationCode = code;
  return n;
}

// Reads the listing back: "count; code object name, ..." (addresses apart).
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  uint32_t U32() {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    if (at + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 8);
    at += 8;
    return v;
  }
  std::string String() {
    const uint32_t n = U32();
    std::string s;
    if (n > 0 && at + n <= bytes.size() && bytes[at + n - 1] == 0) s.assign(reinterpret_cast<const char*>(&bytes[at]), n - 1);
    at += n;
    return s;
  }
};

const char* Name(int32_t position) {
  static const char* const kNames[] = {"inst_0", "inst_1", "inst_2", "inst_3"};
  return position >= 0 && position < 4 ? kNames[position] : nullptr;
}

class UilrDebugInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  }
  void TearDown() override {
    m_game.Unload();
    ForgetUiLayers();
    Code_FreeTable();
  }
  LoadedGame m_game;
};

TEST_F(UilrDebugInfo, ListsInstanceCodeInChunkOrderWithNamesAfterTheRooms) {
  orvbuild::GameFileBuilder b;
  b.header().project = "UilrDebug";
  b.add_object(0, "obj_a");
  b.add_object(1, "obj_b");
  const int first = b.add_code("kwl_UILayer_first_Create");
  const int second = b.add_code("kwl_UILayer_second_Create");
  const int third = b.add_code("kwl_UILayer_third_Create");
  // Layer "a": an instance, a panel holding one, an instance without object, one
  // without code, then another after the panel. Layer "b": one more.
  UilrNode panel;
  panel.type = 1;
  panel.children = {Instance(1, second)};
  UilrNode sprite;
  sprite.type = 5;
  sprite.asset = 0;
  UilrNode a;
  a.name = "a";
  a.children = {Instance(0, first), sprite, panel, Instance(-1, first), Instance(0, -1), Instance(1, third)};
  UilrNode other;
  other.name = "b";
  other.children = {Instance(0, first)};
  b.add_ui_layer(a);
  b.add_ui_layer(other);
  ASSERT_TRUE(m_game.Load(b.build()));

  std::vector<uint8_t> packet = {0xAA};  // the section follows what is there
  UILR_WriteDebugCodeInfo(&packet, 1, Name);
  Reader r{packet, 1};
  ASSERT_EQ(r.U32(), 4u);
  struct Entry {
    int code;
    const char* name;
    uint32_t object;
  };
  const Entry expect[] = {{first, "inst_1", 0}, {second, "inst_2", 1}, {third, "inst_3", 1}, {first, "<null>", 0}};
  for (const Entry& e : expect) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(r.U32(), uint32_t(e.code));
    EXPECT_EQ(r.U64(), 0u);  // compiled code has no bytecode
    EXPECT_EQ(r.String(), e.name);
    EXPECT_EQ(r.U32(), e.object);
  }
  EXPECT_EQ(r.at, packet.size());
  EXPECT_EQ(packet[0], 0xAA);

  // No names at all: every one is "<null>".
  std::vector<uint8_t> unnamed;
  UILR_WriteDebugCodeInfo(&unnamed, 0, nullptr);
  Reader u{unnamed};
  ASSERT_EQ(u.U32(), 4u);
  u.U32();
  u.U64();
  EXPECT_EQ(u.String(), "<null>");
}

TEST_F(UilrDebugInfo, WithoutInstancesOrWithoutAChunkTheListingIsASingleZero) {
  std::vector<uint8_t> none;
  UILR_WriteDebugCodeInfo(&none, 0, Name);  // no chunk read
  EXPECT_EQ(none, std::vector<uint8_t>(4, 0));
  orvbuild::GameFileBuilder b;
  b.header().project = "UilrDebugEmpty";
  UilrNode sprite;
  sprite.type = 5;
  UilrNode a;
  a.name = "a";
  a.children = {sprite};
  b.add_ui_layer(a);
  ASSERT_TRUE(m_game.Load(b.build()));
  std::vector<uint8_t> empty;
  UILR_WriteDebugCodeInfo(&empty, 0, Name);
  EXPECT_EQ(empty, std::vector<uint8_t>(4, 0));
}

}  // namespace
