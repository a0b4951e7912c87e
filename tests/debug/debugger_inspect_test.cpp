// The debugger's reads on demand and its one write, over the link: instances
// by id, structs and arrays by reference (stale ones answer as missing), data
// structures page by page, buffer pages, pixels and flex-panel nodes; and a
// value written into a data structure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger_client.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_stack.h"
#include "runtime/data/ds_tables.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/value/array_access.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"
#include "tools/builder/image.h"
#include "value/instance_fixture.h"
// Xlib last: its macros would clash with what comes before.
#include "support/live_device.h"

namespace {

// The containers' Add, Push, Enqueue and Set take a pointer, so callers put this result in a named
// local first and pass its address.
RValue InspectedReal(double v) {
  RValue r;
  RValue_SetReal(&r, v);
  return r;
}

// Every test begins with a debugger already logged in over a real loopback connection, so a test
// body only has to send a request and read its answer. Both ends run on the one test thread: the
// client ticks the link while it waits for bytes.
class DebuggerInspect : public InstanceFixture {
 protected:
  // The link has to listen before the client connects, and the client has to be logged in before
  // any command is sent. A failed ASSERT here skips the test body but TearDown still runs,
  // possibly with no client made.
  void SetUp() override {
    InstanceFixture::SetUp();
    script_test::EnableRaising();
    port = FreePort();
    ASSERT_TRUE(DebugLink_Start(port, false));
    client = std::make_unique<DebuggerClient>(port);
    ASSERT_TRUE(client->Login());
    // Login returns once the client's own proof is sent, not once the link has read it. These
    // further ticks let the link take it in, so that the first command meets a debugger that
    // counts as connected.
    ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  }
  // The client hangs up first and the link stops next, so nothing can ask for a structure while it
  // is being deleted. The base fixture is torn down last.
  void TearDown() override {
    client.reset();
    DebugLink_Stop();
    for (int32_t i : m_lists) Free(g_DsLists, i);
    for (int32_t i : m_grids) Free(g_DsGrids, i);
    for (int32_t i : m_maps) Free(g_DsMaps, i);
    for (int32_t i : m_stacks) Free(g_DsStacks, i);
    for (int32_t i : m_queues) Free(g_DsQueues, i);
    for (int32_t i : m_priorities) Free(g_DsPriorities, i);
    InstanceFixture::TearDown();
  }
  // Emptying the slot matters as much as the delete: the tables are global, and a pointer left
  // behind would be found by whatever looks up that index next.
  template <class T>
  static void Free(DsTable<T>& table, int32_t i) {
    delete table.slots[i];
    table.slots[i] = nullptr;
  }
  // Hands the structure over to the table and notes its index for TearDown, so a test must not
  // delete it itself. The returned index is what the debugger names the structure by.
  template <class T>
  int32_t Keep(DsTable<T>& table, T* structure, std::vector<int32_t>& mine) {
    const int32_t i = table.Reserve();
    table.slots[i] = structure;
    mine.push_back(i);
    return i;
  }
  // The body of one read command's answer (after its header).
  Reader Ask(uint32_t command, const Args& args) {
    // The request carries a header of four words, the answer one of three: a marker, the size of
    // the whole answer with its header, and the command. The reader is returned standing at byte
    // 12, the first word of the body.
    client->Send(command, args);
    const std::string bytes = client->Answer();
    Reader r(bytes);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(r.U32(), 0xBE11C0DEu);
    EXPECT_EQ(r.U32(), uint32_t(bytes.size()));
    EXPECT_EQ(r.U32(), command);
    return r;
  }
  // One data-structure page: its size (or all ones) and its first numbers.
  struct Page {
    uint32_t size = 0;
    // Entries in this page, which for a grid means columns and not cells.
    uint32_t count = 0;
    std::vector<double> numbers;
  };
  // Asks for a single page and checks that the answer repeats the request, except that a negative
  // start comes back as 0. It suits every kind used here but maps: their entries hold a key and a
  // value, so half of the page would be left over and the last check would fail.
  Page ReadPage(uint32_t kind, int32_t index, int32_t start) {
    Reader r = Ask(13, Args().U32(1).U32(kind).U32(uint32_t(index)).U32(uint32_t(start)));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), kind);
    EXPECT_EQ(r.U32(), uint32_t(index));
    EXPECT_EQ(r.S32(), start < 0 ? 0 : start);
    Page page;
    page.size = r.U32();
    // For a missing structure the answer ends at the size, so there is no count to read.
    if (page.size == 0xFFFFFFFFu) return page;
    if (kind == 5) r.U32();  // a grid's height
    page.count = r.U32();
    // Each column brings all its rows, and 20 is the height of the grids read through here: one
    // column gives 20 values, twenty give 400. A grid of another height would need its own factor.
    const uint32_t entries = kind == 5 ? page.count * 20 : page.count;
    // Checking what is left stops the loop when the answer is shorter than its count promises.
    for (uint32_t k = 0; k < entries && r.Left() > 0; ++k) {
      page.numbers.push_back(r.ReadValue().number);
      // In a priority queue's page each value is followed by its priority, which is dropped here
      // to reach the next value.
      if (kind == 4) r.F64();
    }
    EXPECT_EQ(r.Left(), 0u);
    return page;
  }

  int port = 0;
  std::unique_ptr<DebuggerClient> client;
  CaptureConsole console;
  // Indices by kind, filled by Keep and emptied out of the tables in TearDown.
  std::vector<int32_t> m_lists, m_grids, m_maps, m_stacks, m_queues, m_priorities;
};

TEST_F(DebuggerInspect, ListsArePagedByFifty) {
  auto* list = new CDS_List;
  // Each value equals its position, so the first number of a page tells where the page began.
  for (int k = 0; k < 120; ++k) {
    RValue v = InspectedReal(k);
    list->Add(&v);
  }
  const int32_t big = Keep(g_DsLists, list, m_lists);
  auto* small = new CDS_List;
  for (int k = 0; k < 3; ++k) {
    RValue v = InspectedReal(10 * k);
    small->Add(&v);
  }
  const int32_t little = Keep(g_DsLists, small, m_lists);
  // From 100, a list of 120 has 20 left; from 0 a page stops at 50. A start of -1 asks for the
  // whole list: 3 entries are sent, but 120 are too many, so the size comes with no entries. A
  // start equal to the size gives an empty page, not a missing list.
  const struct {
    int32_t index, start;
    uint32_t size, count;
    double first;
  } cases[] = {
      {big, 100, 120, 20, 100}, {big, 0, 120, 50, 0},   {big, -1, 120, 0, 0},
      {little, -1, 3, 3, 0},    {little, 1, 3, 2, 10},  {little, 3, 3, 0, 0},
  };
  for (const auto& c : cases) {
    const Page page = ReadPage(0, c.index, c.start);
    EXPECT_EQ(page.size, c.size) << c.index << " " << c.start;
    ASSERT_EQ(page.count, c.count) << c.index << " " << c.start;
    if (c.count > 0) { EXPECT_EQ(page.numbers.front(), c.first); }
  }
  EXPECT_EQ(ReadPage(0, 999, 0).size, 0xFFFFFFFFu);  // no list there
  EXPECT_EQ(ReadPage(7, big, 0).size, 0xFFFFFFFFu);  // no such kind
}

TEST_F(DebuggerInspect, AGridIsSentByColumnsOrWholeWhenSmall) {
  auto* grid = new CDS_Grid(20, 20);
  // Cell (x, y) holds 100 * x + y, so a number shows both its column and its row: column 5 runs
  // from 500 to 519.
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) {
      RValue v = InspectedReal(100 * x + y);
      grid->Set(x, y, &v);
    }
  }
  const int32_t square = Keep(g_DsGrids, grid, m_grids);
  // One column more than the square grid, which is enough for a start of -1 to bring no columns.
  // Its cells are left unset because none of them is read.
  const int32_t wide = Keep(g_DsGrids, new CDS_Grid(21, 20), m_grids);
  const struct {
    int32_t index, start;
    uint32_t columns;
    double first;
  } cases[] = {{square, -1, 20, 0}, {wide, -1, 0, 0}, {square, 5, 1, 500}, {square, 20, 0, 0}};
  // Start counts columns: 5 brings that single column, and 20 is just past the last one, so
  // nothing comes.
  for (const auto& c : cases) {
    const Page page = ReadPage(5, c.index, c.start);
    ASSERT_EQ(page.count, c.columns) << c.index << " " << c.start;
    if (c.columns > 0) {
      EXPECT_EQ(page.numbers.size(), 20u * c.columns);
      EXPECT_EQ(page.numbers.front(), c.first);
      EXPECT_EQ(page.numbers[19], c.first + 19);  // a column runs down the rows
    }
  }
}

TEST_F(DebuggerInspect, StacksQueuesAndPriorityQueuesInTheirOwnOrder) {
  auto* stack = new CDS_Stack;
  auto* queue = new CDS_Queue;
  auto* priority = new CDS_Priority;
  for (int k = 1; k <= 3; ++k) {
    // The priority is ten times the value, so each pair can be checked below without relying on
    // the order in which the pairs arrive.
    RValue v = InspectedReal(k), p = InspectedReal(10 * k);
    stack->Push(&v);
    queue->Enqueue(&v);
    priority->Add(&v, &p);
  }
  const int32_t s = Keep(g_DsStacks, stack, m_stacks);
  const int32_t q = Keep(g_DsQueues, queue, m_queues);
  const int32_t p = Keep(g_DsPriorities, priority, m_priorities);
  EXPECT_EQ(ReadPage(2, s, 0).numbers, (std::vector<double>{3, 2, 1}));  // from the top
  EXPECT_EQ(ReadPage(2, s, 1).numbers, (std::vector<double>{2, 1}));
  EXPECT_EQ(ReadPage(3, q, 0).numbers, (std::vector<double>{1, 2, 3}));  // from the head
  EXPECT_EQ(ReadPage(3, q, 2).numbers, (std::vector<double>{3}));
  Reader r = Ask(13, Args().U32(1).U32(4).U32(uint32_t(p)).U32(0));
  // Passes over the four echoed words: page count, kind, index and start. This page is read by
  // hand because ReadPage throws the priorities away.
  r.Skip(16);
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), 3u);
  for (int k = 0; k < 3; ++k) {
    const double value = r.ReadValue().number;
    EXPECT_EQ(r.F64(), 10 * value);  // each value with its priority
  }
}

// Each accepted write is checked in the structure itself and not just by the answer. The refused
// ones cover a position outside, an index with no structure and a kind that cannot be written.
TEST_F(DebuggerInspect, AValueIsWrittenOnlyInsideAStructure) {
  auto* list = new CDS_List;
  auto* queue = new CDS_Queue;
  for (int k = 0; k < 3; ++k) {
    RValue v = InspectedReal(k);
    list->Add(&v);
    queue->Enqueue(&v);
  }
  auto* map = new CDS_Map;
  RValue key, value = InspectedReal(1);
  RValue_SetString(&key, "gold");
  map->Add(&key, &value);
  // Releases this local's hold on the string; the map keeps its key, as the read at the end shows.
  RValue_Free(&key);
  const int32_t l = Keep(g_DsLists, list, m_lists);
  const int32_t q = Keep(g_DsQueues, queue, m_queues);
  const int32_t m = Keep(g_DsMaps, map, m_maps);
  const int32_t g = Keep(g_DsGrids, new CDS_Grid(2, 2), m_grids);
  // The request names the kind, index and two coordinates, then the value with its type word in
  // front. The answer is one word, 1 for written and 0 for refused. Only grids use the second
  // coordinate, as the row; the others pass 0.
  auto write = [&](uint32_t kind, int32_t index, int32_t position, int32_t second, const Args& v) {
    Args a;
    a.U32(kind).U32(uint32_t(index)).U32(uint32_t(position)).U32(uint32_t(second));
    a.Raw(v.bytes.data(), v.bytes.size());
    Reader r = Ask(17, a);
    return r.U32();
  };
  const Args number = Args().U32(0).F64(42);
  const Args text = Args().U32(1).Str("forty-two");
  EXPECT_EQ(write(0, l, 1, 0, number), 1u);
  EXPECT_EQ(list->GetItem(1)->real, 42);
  // Positions count from the head, so with three elements 2 is the tail and 3 is already outside.
  EXPECT_EQ(write(3, q, 3, 0, number), 0u);  // at the element count
  EXPECT_EQ(write(3, q, 2, 0, number), 1u);
  EXPECT_EQ(queue->Tail()->real, 42);
  EXPECT_EQ(write(0, l, -1, 0, number), 0u);
  EXPECT_EQ(write(0, 999, 0, 0, number), 0u);
  EXPECT_EQ(write(6, l, 0, 0, number), 0u);
  // A map entry is addressed by position, not by key. The write replaces its value, here a number
  // by a string, and leaves the key alone.
  EXPECT_EQ(write(1, m, 0, 0, text), 1u);
  // Has to hold before the next line, which follows the value's string pointer.
  ASSERT_EQ(RValue_Kind(&map->FirstNode()->value), VALUE_STRING);
  EXPECT_STREQ(map->FirstNode()->value.str->text, "forty-two");
  EXPECT_EQ(write(5, g, 1, 1, number), 1u);
  EXPECT_EQ(g_DsGrids.Get(g)->Cell(1, 1)->real, 42);
  // In a 2 x 2 grid column 1 exists but row 2 does not, so the second coordinate is checked as
  // well.
  EXPECT_EQ(write(5, g, 1, 2, number), 0u);
  // The map reads back with its key.
  Reader r = Ask(13, Args().U32(1).U32(1).U32(uint32_t(m)).U32(0));
  r.Skip(16);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.ReadValue().text, "gold");
  EXPECT_EQ(r.ReadValue().text, "forty-two");
}

TEST_F(DebuggerInspect, BufferPagesAreAKilobyteLong) {
  const int32_t index = Buffer_Create(3000, 0, 1);
  ASSERT_GE(index, 0);
  IBuffer* buffer = Buffer_Get(index);
  for (int k = 0; k < 3000; ++k) buffer->data[k] = uint8_t(k);
  // 3000 bytes make pages at 0, 1024 and 2048, the last with 3000 - 2048 = 952 bytes. Page 5 would
  // begin at 5120, past the end, and is answered with the last page instead.
  const struct {
    uint32_t page, offset, length;
  } cases[] = {{0, 0, 1024}, {2, 2048, 952}, {5, 2048, 952}};
  for (const auto& c : cases) {
    Reader r = Ask(16, Args().U32(1).U32(uint32_t(index)).U32(c.page));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), uint32_t(index));
    EXPECT_EQ(r.U32(), 3000u);
    r.U32();  // type
    r.U32();  // alignment
    r.U32();  // position
    EXPECT_EQ(r.U32(), c.offset) << c.page;
    ASSERT_EQ(r.U32(), c.length) << c.page;
    EXPECT_EQ(r.Left(), c.length);
    EXPECT_EQ(uint8_t(r.U32()), uint8_t(c.offset));
  }
  // A missing buffer still has its count and index echoed, with all ones where the size would be.
  Reader missing = Ask(16, Args().U32(1).U32(uint32_t(index + 1000)).U32(0));
  missing.U32();
  missing.U32();
  EXPECT_EQ(missing.U32(), 0xFFFFFFFFu);
  Buffer_Delete(index);
}

TEST_F(DebuggerInspect, InstancesStructsAndArraysThatAreGoneAnswerAsMissing) {
  AddObject(0);
  CInstance* instance = Make(0, 12, 34);
  Reader instances = Ask(7, Args().U32(3).U32(uint32_t(instance->i_id)).U32(4242424).U32(0xFFFFFFFFu));
  EXPECT_EQ(instances.U32(), 3u);
  EXPECT_EQ(instances.U32(), uint32_t(instance->i_id));
  ASSERT_EQ(instances.U32(), 1u);
  EXPECT_EQ(instances.U32(), uint32_t(instance->i_id));  // the record begins with the id
  instances.U32();
  EXPECT_EQ(instances.F32(), 12.0f);

  QkObjectBase* point = Struct_New();
  point->AddRealMember("x", 4, 7);
  RValue array;
  // The array starts out undefined; the first indexed write turns it into an array, whose pointer
  // is then used as the reference.
  RValue_SetUndefined(&array);
  for (int k = 0; k < 3; ++k) {
    RValue v = InspectedReal(k + 1);
    RValue_SetIndexed(&array, &v, nullptr, k);
  }
  // References travel as plain 64-bit addresses. The address of a local int belongs to no struct
  // or array, so it plays the part of a stale one.
  int notAnObject = 0;
  const uint64_t gone = reinterpret_cast<uintptr_t>(&notAnObject);
  Reader structs = Ask(8, Args().U32(2).U64(reinterpret_cast<uintptr_t>(point)).U64(gone));
  EXPECT_EQ(structs.U32(), 2u);
  structs.U64();
  ASSERT_EQ(structs.U32(), 1u);
  // No member order is assumed: the loop looks for "x" by name, and -1 remains if it never comes.
  double x = -1;
  for (uint32_t n = structs.U32(), k = 0; k < n; ++k) {
    const std::string name = structs.String();
    const double value = structs.ReadValue().number;
    if (name == "x") x = value;
  }
  EXPECT_EQ(x, 4);
  // A missing struct is its reference and a 0, with no member count after it.
  EXPECT_EQ(structs.U64(), gone);
  EXPECT_EQ(structs.U32(), 0u);

  // Each array reference is followed by a start. 7 lies past the three elements, yet the answer
  // gives size 3, start 0 and count 3. For a missing array those same three words are all 0.
  Reader arrays = Ask(12, Args().U32(2).U64(reinterpret_cast<uintptr_t>(array.arr)).U32(7).U64(gone).U32(0));
  EXPECT_EQ(arrays.U32(), 2u);
  arrays.U64();
  EXPECT_EQ(arrays.U32(), 3u);
  EXPECT_EQ(arrays.U32(), 0u);
  EXPECT_EQ(arrays.U32(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(arrays.ReadValue().number, k + 1);  // the whole array, whatever the start
  EXPECT_EQ(arrays.U64(), gone);
  EXPECT_EQ(arrays.U32(), 0u);
  EXPECT_EQ(arrays.U32(), 0u);
  EXPECT_EQ(arrays.U32(), 0u);
  // Freed after the last read, since the link looks the array up by its address when asked.
  RValue_Free(&array);
}

TEST_F(DebuggerInspect, PixelsOfWhatIsNotThereAnswerMinusOne) {
  // Each request is an id and a word telling its sort, 1 for a texture and 0 for a surface. What
  // is missing takes up a single -1, with no size or pixels behind it.
  Reader r = Ask(18, Args().U32(2).U32(99999).U32(1).U32(99999).U32(0));
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.S32(), -1);
  EXPECT_EQ(r.S32(), -1);
  EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerInspect, SurfacePixelsComeWithTheirTextureAndSize) {
  if (!Graphics::IsInitialised() && !testsupport::EnsureLiveDevice("debugger pixels", 64, 64)) {
    GTEST_SKIP() << "no graphics device";
  }
  const int32_t rgba = GR_Surface_Create(4, 2, -1, kSurfaceRGBA8);
  const int32_t red = GR_Surface_Create(4, 2, -1, 1);  // one 8-bit channel
  ASSERT_GE(rgba, 0);
  // The same pixels are asked for twice, by surface and by texture, and then a surface of another
  // format. A full entry is texture, surface or -1, width, height, byte count and pixels; 4 x 2 at
  // four bytes each makes 32.
  Reader r = Ask(18, Args().U32(3).U32(uint32_t(rgba)).U32(0).U32(uint32_t(GR_Surface_GetTexture(rgba))).U32(1)
                         .U32(uint32_t(red)).U32(0));
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.S32(), GR_Surface_GetTexture(rgba));  // the surface
  EXPECT_EQ(r.S32(), rgba);
  EXPECT_EQ(r.U32(), 4u);
  EXPECT_EQ(r.U32(), 2u);
  ASSERT_EQ(r.U32(), 32u);
  r.Skip(32);
  EXPECT_EQ(r.S32(), GR_Surface_GetTexture(rgba));  // its texture read as one
  EXPECT_EQ(r.S32(), -1);
  r.Skip(8);
  ASSERT_EQ(r.U32(), 32u);
  r.Skip(32);
  EXPECT_EQ(r.S32(), -1);  // another format: -1 only
  EXPECT_EQ(r.Left(), 0u);
  GR_Surface_Free(rgba, true);
  if (red >= 0) GR_Surface_Free(red, true);
}

// A page that texture_global_scale(2) halves on the device is read whole at
// its own size: the 32 x 32 image with its blocks in place, not the top-left
// quarter of it at the reduced copy's size.
TEST_F(DebuggerInspect, TexturePixelsOfAReducedPageAreTheWholeImage) {
  if (!Graphics::IsInitialised() && !testsupport::EnsureLiveDevice("debugger pixels", 64, 64)) {
    GTEST_SKIP() << "no graphics device";
  }
  // The second block starts at (26, 24), outside the top-left 16 x 16, so an answer holding just
  // that quarter could not match.
  orvbuild::Image img(32, 32);
  img.fill(2, 2, 6, 6, 0x00FF00FFu);
  img.fill(26, 24, 30, 28, 0x0000FFFFu);
  const std::vector<uint8_t> png = orvbuild::EncodePng(img);
  auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(png.size(), __FILE__, __LINE__, false));
  std::memcpy(bytes, png.data(), png.size());
  GR_Texture_SetGlobalScale(2);
  const int32_t page = GR_Texture_CreateFromTXTR(bytes, uint32_t(png.size()), 0, true);  // may shrink: a data page
  // An ASSERT below leaves the function early. The destructor runs on that path too, so the global
  // scale does not stay at 2 for later tests and the page is freed if there was one.
  struct Restore {
    int32_t page;
    ~Restore() {
      GR_Texture_SetGlobalScale(1);
      if (page >= 0) GR_Texture_Free(page);
    }
  } restore{page};
  ASSERT_GE(page, 0);
  Texture* texture = GR_Texture_GetDevice(page);
  ASSERT_NE(texture, nullptr);
  // The device copy has to exist before its width is looked at. The width of 16 then proves that
  // the page really was halved; without that the comparison below would show nothing.
  ASSERT_TRUE(texture->EnsureUploaded(0));
  ASSERT_EQ(texture->width, 16);  // the device holds the halved copy

  Reader r = Ask(18, Args().U32(1).U32(uint32_t(page)).U32(1));
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.S32(), page);
  EXPECT_EQ(r.S32(), -1);
  EXPECT_EQ(r.U32(), 32u);
  EXPECT_EQ(r.U32(), 32u);
  ASSERT_EQ(r.U32(), 32u * 32u * 4u);
  std::vector<uint8_t> pixels(32 * 32 * 4);
  for (size_t at = 0; at < pixels.size(); at += 4) {
    const uint32_t word = r.U32();
    std::memcpy(&pixels[at], &word, 4);
  }
  EXPECT_TRUE(pixels == img.rgba);
  EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerInspect, FlexPanelNodesAreReadOnlyInABatch) {
  flex::Node* node = FlexPanel_CreateNode(nullptr);
  ASSERT_NE(node, nullptr);
  FlexPanel_SetNodeName(node, "panel_a");
  const int32_t id = FlexPanel_GetNodeId(node);
  // Command 19 wraps others: one inner command, 22, with its own count of two node ids. The answer
  // nests the same way, and each node has its id, a found word and, if found, its members by name.
  Reader r = Ask(19, Args().U32(1).U32(22).U32(2).U64(uint64_t(id)).U64(999999));
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 22u);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U64(), uint64_t(id));
  ASSERT_EQ(r.U32(), 1u);
  bool named = false;
  for (uint32_t n = r.U32(), k = 0; k < n; ++k) {
    const std::string member = r.String();
    const auto v = r.ReadValue();
    named = named || (member == "name" && v.text == "panel_a");
  }
  EXPECT_TRUE(named);
  EXPECT_EQ(r.U64(), 999999u);
  EXPECT_EQ(r.U32(), 0u);
  // Outside a batch the link does not know the command.
  client->Send(22, Args().U32(0));
  // Sent without waiting for an answer, since none is expected and Answer would tick for ten
  // seconds before giving up. The console line is the sign that the link has read the command.
  EXPECT_TRUE(TickUntil([&] { return console.text.find("unknown command 22") != std::string::npos; }));
  FlexPanel_DeleteNode(node, true);
}

}  // namespace

#include "support/xlib_words_end.h"
