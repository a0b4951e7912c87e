#include <functional>

#include "data_test_support.h"
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_stack.h"
#include "runtime/data/ds_text.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"
#include "runtime/script/array_access.h"
#include "runtime/value/array_access.h"

using namespace datatest;

namespace {

class DsText : public DataTest {};

// Hex of little-endian fields, as the writers produce them.
std::string U32(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24);
  return text;
}
std::string F64(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return U32(uint32_t(bits)) + U32(uint32_t(bits >> 32));
}
std::string Number(double d) { return U32(0) + F64(d); }
std::string Text(const std::string& s) {
  std::string out = U32(1) + U32(uint32_t(s.size()));
  char hex[3];
  for (unsigned char c : s) {
    std::snprintf(hex, sizeof hex, "%02X", c);
    out += hex;
  }
  return out;
}

template <class S>
std::string Written(const S& s) {
  char* text = nullptr;
  s.WriteToString(&text);
  std::string out = text != nullptr ? text : "";
  MemoryManager::Free(text);
  return out;
}

}  // namespace

// Each structure: filled, written to the exact text, read back into a fresh one
// and written again to the same text.
TEST_F(DsText, StructuresWriteExactTextsAndReadThemBack) {
  struct Row {
    const char* what;
    std::function<std::string()> write;   // fills a structure and writes it
    std::string expected;
    std::function<std::string(const std::string&)> reread;  // reads into a fresh one and writes again
  };
  const RValue one = Real(1);
  const RValue two = Real(2);
  auto listRow = [&](std::function<void(CDS_List&)> fill) {
    return [fill] {
      CDS_List l;
      fill(l);
      return Written(l);
    };
  };
  auto listReread = [](const std::string& t) {
    CDS_List l;
    EXPECT_TRUE(l.ReadFromString(t.c_str(), false));
    return Written(l);
  };
  const Row rows[] = {
      {"empty list", listRow([](CDS_List&) {}), "2F01000000000000", listReread},
      {"list of 1", listRow([&](CDS_List& l) { l.Add(&one); }), "2F0100000100000000000000000000000000F03F",
       listReread},
      {"list of kinds",
       listRow([&](CDS_List& l) {
         RValue s = Str("ab");
         RValue u = Undef();
         RValue i = I32(-2);
         RValue b = Bool(true);
         RValue r = Ref(kRefTagDsMap, 3);
         for (RValue* v : {&s, &u, &i, &b, &r}) l.Add(v);
         RValue_Free(&s);
       }),
       U32(303) + U32(5) + Text("ab") + U32(5) + U32(7) + U32(uint32_t(-2)) + U32(13) + F64(1) + U32(15) + U32(3) +
           U32(kRefTagDsMap),
       listReread},
      {"stack bottom to top",
       [&] {
         CDS_Stack s;
         s.Push(&one);
         s.Push(&two);
         return Written(s);
       },
       U32(103) + U32(2) + Number(1) + Number(2),
       [](const std::string& t) {
         CDS_Stack s;
         EXPECT_TRUE(s.ReadFromString(t.c_str(), false));
         return Written(s);
       }},
      {"queue with a dequeued slot",
       [&] {
         CDS_Queue q;
         q.Enqueue(&one);
         q.Enqueue(&two);
         RValue out = Undef();
         q.Dequeue(&out);
         return Written(q);
       },
       U32(203) + U32(2) + U32(1) + U32(16) + Number(0) + Number(2) + [] {
         std::string rest;
         for (int i = 2; i < 16; ++i) rest += Number(0);
         return rest;
       }(),
       [](const std::string& t) {
         CDS_Queue q;
         EXPECT_TRUE(q.ReadFromString(t.c_str(), false));
         EXPECT_EQ(q.head, 1);
         EXPECT_EQ(q.tail, 2);
         return Written(q);
       }},
      {"map of one pair",
       [&] {
         CDS_Map m;
         RValue k = Str("k");
         m.Add(&k, &two);
         RValue_Free(&k);
         return Written(m);
       },
       U32(403) + U32(1) + Text("k") + Number(2),
       [](const std::string& t) {
         CDS_Map m;
         EXPECT_TRUE(m.ReadFromString(t.c_str()));
         return Written(m);
       }},
      {"priority queue: priorities then values",
       [&] {
         CDS_Priority p;
         p.Add(&one, &two);
         return Written(p);
       },
       U32(503) + U32(1) + Number(2) + Number(1),
       [](const std::string& t) {
         CDS_Priority p;
         EXPECT_TRUE(p.ReadFromString(t.c_str(), false));
         return Written(p);
       }},
      {"grid 2 x 3 column by column",
       [&] {
         CDS_Grid g(2, 3);
         for (int x = 0; x < 2; ++x) {
           for (int y = 0; y < 3; ++y) {
             RValue v = Real(x * 10 + y);
             g.Set(x, y, &v);
           }
         }
         return Written(g);
       },
       U32(603) + U32(2) + U32(3) + Number(0) + Number(1) + Number(2) + Number(10) + Number(11) + Number(12),
       [](const std::string& t) {
         CDS_Grid g(0, 0);
         EXPECT_TRUE(g.ReadFromString(t.c_str(), false));
         return Written(g);
       }},
  };
  for (const Row& r : rows) {
    const std::string written = r.write();
    EXPECT_EQ(written, r.expected) << r.what;
    EXPECT_EQ(r.reread(written), r.expected) << r.what;
  }
}

TEST_F(DsText, ReadersAcceptOlderRevisionsAndCase) {
  CDS_List l;
  // Lower-case hex, and a stray character after the data.
  ASSERT_TRUE(l.ReadFromString("2f0100000100000000000000000000000000f03fZZ", false));
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(l.items[0].real, 1.0);
  // Tag 302: an array written as 1 row of 3 values is a plain array; 2 rows stay rows.
  const std::string oneRow = U32(302) + U32(1) + U32(2) + U32(1) + U32(3) + Number(1) + Number(2) + Number(3);
  ASSERT_TRUE(l.ReadFromString(oneRow.c_str(), false));
  ASSERT_EQ(RValue_Kind(&l.items[0]), VALUE_ARRAY);
  EXPECT_EQ(l.items[0].arr->length, 3);
  EXPECT_EQ(l.items[0].arr->items[2].real, 3.0);
  const std::string twoRows =
      U32(302) + U32(1) + U32(2) + U32(2) + U32(1) + Number(5) + U32(2) + Number(6) + Number(7);
  ASSERT_TRUE(l.ReadFromString(twoRows.c_str(), false));
  ASSERT_EQ(l.items[0].arr->length, 2);
  EXPECT_EQ(l.items[0].arr->items[1].arr->length, 2);
  EXPECT_EQ(l.items[0].arr->items[1].arr->items[1].real, 7.0);
  // Tag 301: only numbers, strings and row arrays carry a payload; a bool reads as false.
  const std::string oldest = U32(301) + U32(3) + U32(13) + Text("x") + Number(4);
  ASSERT_TRUE(l.ReadFromString(oldest.c_str(), false));
  ASSERT_EQ(l.count, 3);
  EXPECT_EQ(RValue_Kind(&l.items[0]), VALUE_BOOL);
  EXPECT_EQ(l.items[0].real, 0.0);
  EXPECT_STREQ(l.items[1].str->text, "x");
  // The legacy flag: kind, real, string; the value is the string.
  const std::string legacy = U32(303) + U32(1) + U32(0) + F64(9) + U32(3) + "414243";
  ASSERT_TRUE(l.ReadFromString(legacy.c_str(), true));
  EXPECT_STREQ(l.items[0].str->text, "ABC");
  // A map tag given to a list reader changes nothing.
  EXPECT_FALSE(l.ReadFromString((U32(401) + U32(0)).c_str(), false));
  EXPECT_EQ(l.count, 1);
  // Truncated data reads zeros and empty strings.
  ASSERT_TRUE(l.ReadFromString((U32(303) + U32(2) + U32(1)).c_str(), false));
  EXPECT_EQ(l.count, 2);
  EXPECT_STREQ(l.items[0].str->text, "");
  EXPECT_EQ(l.items[1].real, 0.0);
}

// Tag 301: a kind without a payload there keeps its kind with a zero payload and
// takes no bytes; a number that is no kind at all reads as undefined.
TEST_F(DsText, OldestRevisionKeepsEachKindWithAZeroPayload) {
  const struct {
    uint32_t written, read;
  } cases[] = {{VALUE_PTR, VALUE_PTR},       {VALUE_VEC3, VALUE_VEC3},         {VALUE_UNDEFINED, VALUE_UNDEFINED},
               {VALUE_OBJECT, VALUE_OBJECT}, {VALUE_INT32, VALUE_INT32},       {VALUE_VEC44, VALUE_VEC44},
               {VALUE_INT64, VALUE_INT64},   {VALUE_ACCESSOR, VALUE_ACCESSOR}, {VALUE_NULL, VALUE_NULL},
               {VALUE_ITERATOR, VALUE_ITERATOR}, {VALUE_REF, VALUE_REF},       {16, VALUE_UNDEFINED},
               {33, VALUE_UNDEFINED},        {0x01000001, VALUE_UNDEFINED},    {VALUE_UNSET, VALUE_UNDEFINED}};
  for (const auto& c : cases) {
    CDS_List l;
    ASSERT_TRUE(l.ReadFromString((U32(301) + U32(2) + U32(c.written) + Number(4)).c_str(), false)) << c.written;
    ASSERT_EQ(l.count, 2) << c.written;
    EXPECT_EQ(l.items[0].kind, c.read) << c.written;
    EXPECT_EQ(l.items[0].bits, 0u) << c.written;
    EXPECT_EQ(l.items[1].real, 4.0) << c.written;
  }
}

TEST_F(DsText, UnsupportedKindsAreWrittenBareAndReadAsUndefined) {
  CaptureConsole console;
  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue st;
  st.obj = object;
  st.flags = 0;
  st.kind = VALUE_OBJECT;
  CDS_List l;
  l.Add(&st);
  const std::string text = Written(l);
  EXPECT_EQ(text, U32(303) + U32(1) + U32(6));
  EXPECT_NE(console.text.find("Attempting to WriteValue for unsupported type 6\n"), std::string::npos);
  CDS_List back;
  ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
  EXPECT_EQ(RValue_Kind(&back.items[0]), VALUE_UNDEFINED);
  EXPECT_NE(console.text.find("Attempting to ReadValue for unsupported type 6\n"), std::string::npos);
}

// Hostile texts: each is refused or read without allocating what it claims, and
// the readers never read outside the data.
TEST_F(DsText, DamagedTextsFailCleanly) {
  std::string deep = U32(303) + U32(1);
  for (int i = 0; i < 400; ++i) deep += U32(2) + U32(1);
  const struct {
    const char* what;
    std::string text;
  } rows[] = {
      {"huge list count", U32(303) + U32(0xFFFFFFF0u) + Number(1)},
      {"count just above the data", U32(303) + U32(4) + Number(1)},
      {"huge array length", U32(303) + U32(1) + U32(2) + U32(0x7FFFFFFF)},
      {"huge row count", U32(302) + U32(1) + U32(2) + U32(0x40000000)},
      {"arrays nested past the limit", deep},
      {"huge string length", U32(303) + U32(1) + U32(1) + U32(0xFFFFFFFFu) + "41"},
      {"cut inside a field", U32(303) + U32(1) + U32(0) + "0000"},
      {"not hex at all", "hello"},
      {"empty", ""},
      {"odd digit count", "2F0100000"},
  };
  for (const auto& r : rows) {
    CDS_List l;
    RValue keep = Real(5);
    l.Add(&keep);
    // A text read holds no more values than its data could; a refused one
    // leaves the list as it was or empty.
    if (l.ReadFromString(r.text.c_str(), false)) {
      EXPECT_LE(int64_t(l.count) * 4, int64_t(r.text.size() / 2)) << r.what;
    } else {
      EXPECT_TRUE(l.count == 1 || l.count == 0) << r.what;
    }
  }
  // Queue headers that disagree with each other are refused; the queue stays.
  CDS_Queue q;
  RValue v = Real(3);
  q.Enqueue(&v);
  for (const std::string& t : {U32(203) + U32(5) + U32(0) + U32(2), U32(203) + U32(1) + U32(2) + U32(2),
                               U32(203) + U32(0) + U32(0) + U32(0x7FFFFFFF)}) {
    EXPECT_FALSE(q.ReadFromString(t.c_str(), false)) << t;
    EXPECT_EQ(q.Size(), 1);
  }
  // Grids claiming more cells than the text holds.
  CDS_Grid g(1, 1);
  EXPECT_FALSE(g.ReadFromString((U32(603) + U32(100000) + U32(100000)).c_str(), false));
  // Maps: a huge pair count, and the colon form with broken fields.
  CDS_Map m;
  EXPECT_FALSE(m.ReadFromString((U32(403) + U32(0x10000000)).c_str()));
  EXPECT_EQ(m.Size(), 0);
  EXPECT_TRUE(m.ReadFromString("1:6B:3FF0000000000000,3:6B6B:7878,0:12:34,9,:,1:7A:000000000000F03F"));
  EXPECT_EQ(m.Size(), 3);  // the real field "12" is not 16 digits: that entry is skipped
}

TEST_F(DsText, MapColonFormAndVersions) {
  CDS_Map m;
  ASSERT_TRUE(m.ReadFromString("1:6B6579:4000000000000000,2:4010000000000000:6F6B"));
  ASSERT_EQ(m.Size(), 2);
  RValue key = Str("key");
  const DsMapNode* n = m.Find(&key);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value.real, 2.0);
  RValue four = Real(4);
  ASSERT_NE(m.Find(&four), nullptr);
  EXPECT_STREQ(m.Find(&four)->value.str->text, "ok");
  RValue_Free(&key);
  // A version the reader does not know empties the map and fails.
  EXPECT_FALSE(m.ReadFromString((U32(404) + U32(0)).c_str()));
  EXPECT_EQ(m.Size(), 0);
  EXPECT_FALSE(m.ReadFromString("X"));
  // A repeated key keeps its first value.
  const std::string twice = U32(403) + U32(2) + Text("a") + Number(1) + Text("a") + Number(2);
  ASSERT_TRUE(m.ReadFromString(twice.c_str()));
  EXPECT_EQ(m.Size(), 1);
  EXPECT_EQ(m.Find(m.FindFirst())->value.real, 1.0);
}

namespace {

class DsTextFiles : public DataFilesTest {};

// An array holding an array holding ... `levels` deep, the innermost empty.
RValue EmptyArray() {
  RValue v;
  v.arr = ArrayRef_Create();
  v.flags = 0;
  v.kind = VALUE_ARRAY;
  return v;
}
RValue Nested(int levels) {
  RValue inner = EmptyArray();
  for (int i = 1; i < levels; ++i) {
    RValue outer = EmptyArray();
    ArrayRef_SetElement(&outer, &inner, nullptr, 0);
    RValue_Free(&inner);
    inner = outer;
  }
  return inner;
}

// A counted copy of what the value holds, for a call to own.
RValue Counted(const Value& v) {
  RValue c;
  RValue_CopyNew(&c, &v.v);
  return c;
}

// How many arrays the value nests (each holding the next as its only element).
int Levels(const RValue* v) {
  int levels = 0;
  while (v != nullptr && RValue_Kind(v) == VALUE_ARRAY && v->arr != nullptr) {
    ++levels;
    v = v->arr->length > 0 ? &v->arr->items[0] : nullptr;
  }
  return levels;
}

}  // namespace

// Every kind of structure holding an array nested deeper than the text keeps
// (an array that holds itself is one): the reader takes back what the writer
// wrote, from the text and from a file it was saved to, and writes it again the same.
TEST_F(DsTextFiles, EveryStructureReadsBackItsOwnDeepestText) {
  constexpr int kKeptLevels = 257;
  struct Kind {
    const char* name;
    std::function<void(int32_t index, const Value& array)> add;  // puts the array in
    std::function<Value(int32_t index)> first;                   // the value held
    std::vector<double> create;                                  // ds_*_create's arguments
  } kinds[] = {
      {"list", [](int32_t i, const Value& a) { Call("ds_list_add", {Real(i), Counted(a)}); },
       [](int32_t i) { return Call("ds_list_find_value", {Real(i), Real(0)}); }, {}},
      {"stack", [](int32_t i, const Value& a) { Call("ds_stack_push", {Real(i), Counted(a)}); },
       [](int32_t i) { return Call("ds_stack_top", {Real(i)}); }, {}},
      {"queue", [](int32_t i, const Value& a) { Call("ds_queue_enqueue", {Real(i), Counted(a)}); },
       [](int32_t i) { return Call("ds_queue_head", {Real(i)}); }, {}},
      {"priority", [](int32_t i, const Value& a) { Call("ds_priority_add", {Real(i), Counted(a), Real(1)}); },
       [](int32_t i) { return Call("ds_priority_find_max", {Real(i)}); }, {}},
      {"grid", [](int32_t i, const Value& a) { Call("ds_grid_set", {Real(i), Real(0), Real(0), Counted(a)}); },
       [](int32_t i) { return Call("ds_grid_get", {Real(i), Real(0), Real(0)}); }, {1, 1}},
      {"map", [](int32_t i, const Value& a) { Call("ds_map_add", {Real(i), Str("k"), Counted(a)}); },
       [](int32_t i) { return Call("ds_map_find_value", {Real(i), Str("k")}); }, {}},
  };
  auto create = [](const Kind& k) {
    std::vector<RValue> args;
    for (double d : k.create) args.push_back(Real(d));
    return Call((std::string("ds_") + k.name + "_create").c_str(), std::move(args)).Index();
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string prefix = std::string("ds_") + k.name;
    const Value deep(Nested(300));
    const int32_t made = create(k);
    k.add(made, deep);
    const Value text = Call((prefix + "_write").c_str(), {Real(made)});
    ASSERT_EQ(text.Kind(), VALUE_STRING);

    // Saved to a file and loaded back, as a game keeps it.
    const int32_t out = Buffer_Create(0, BUFFER_GROW, 1);
    Call("buffer_write", {Ref(kRefTagBuffer, out), Real(BUFFER_STRING), Str(text.Text().c_str())});
    Call("buffer_save", {Ref(kRefTagBuffer, out), Str("deep.txt")});
    const Value loaded = Call("buffer_load", {Str("deep.txt")});
    const Value fromFile = Call("buffer_read", {loaded.v, Real(BUFFER_STRING)});
    EXPECT_TRUE(fromFile.Text() == text.Text()) << "the file holds another text";

    for (const Value* source : {&text, &fromFile}) {
      const int32_t back = create(k);
      Call((prefix + "_read").c_str(), {Real(back), Str(source->Text().c_str())});
      const Value held = k.first(back);
      EXPECT_EQ(Levels(&held.v), kKeptLevels);
      EXPECT_TRUE(Call((prefix + "_write").c_str(), {Real(back)}).Text() == text.Text()) << "written again differs";
    }
  }
}
