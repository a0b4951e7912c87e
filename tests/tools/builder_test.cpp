// The data-file builder through its C++ API: container and header layout, record
// contents read back by following offsets, texture packing, masks, determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <set>

#include "runtime/boot/load_game.h"
#include "runtime/platform/gamedata/debug_side_file.h"
#include "runtime/platform/memory_manager.h"
#include "tests/tools/file_view.h"
#include "tools/builder/audio.h"
#include "tools/builder/builder.h"

using namespace orvbuild;
using namespace gamedata;

namespace {

// A small but complete game: two sprites (one a precise slope), an object pair with
// a parent and events, a room with two instances, a script, a global script, a
// shader, a sound and a font.
GameFileBuilder SmallGame() {
  // Code indices follow the order of the add_code calls, 0 to 4, and the tests below spell them
  // out: script 1, Step event 2, Collision event 3, PreCreate 4. A call put in between shifts
  // every later index and breaks those tests.
  GameFileBuilder b;
  int glob = b.add_code("kwl_GlobalScript_scr_globals");
  int scr = b.add_code("kwl_Script_scr_hello");
  int step = b.add_code("kwl_Object_obj_player_Step_0");
  int coll = b.add_code("kwl_Object_obj_player_Collision_obj_block");
  int pre = b.add_code("kwl_RoomCC_room_a_0_PreCreate");
  b.add_global_script(glob);
  b.add_script(0, "kwl_Script_scr_hello", scr, true);
  b.add_sprite(0, "spr_player", 16, 24, 3, {Shape::Ellipse}).precise().origin(8, 24);
  b.add_sprite(1, "spr_slope", 16, 16, 1, {Shape::SlopeUp}).precise();
  b.add_object(0, "obj_block").sprite = 1;
  // Index 1 is skipped, so the object list gets three slots for two objects; BuilderObjects reads
  // the empty one as a zero offset.
  Object& p = b.add_object(2, "obj_player");
  p.sprite = 0;
  p.parent = 0;
  p.on(EV_STEP, 0, step).on(EV_COLLISION, 0, coll);
  Room& r = b.add_room(0, "room_a", 320, 240);
  r.add_view();
  // Neither instance is given an id. The builder then numbers them in placing order, 100001 and
  // 100002, and the room test checks both values.
  r.place(2, 10, 20).pre_creation_code = pre;
  r.place(0, 40, 50);
  b.add_shader(0, "sh_plain", "void main(){}", "void main(){gl_FragColor=vec4(1.0);}");
  b.add_tone(0, "snd_beep", 880, 0.1);
  // BuilderFonts expects this file's face name and its count of 95 glyphs, so another font here
  // means new numbers there.
  b.add_font(0, "fnt_main", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 10);
  return b;
}

// Turns the tags into text, so that a wrong chunk order shows up in a failure as names and not as
// numbers.
std::vector<std::string> TagList(const std::vector<ChunkInfo>& chunks) {
  std::vector<std::string> out;
  for (const auto& c : chunks) out.push_back(TagName(c.tag));
  return out;
}

}  // namespace

// Checks the container twice over: the chunk list the builder reports and the list read back from
// the bytes must agree on tag and length, and the offsets must add up without a gap.
TEST(BuilderContainer, SizeIsFormLengthPlusEightAndChunksFollowTheFixedOrder) {
  BuildOutput out = SmallGame().build_all();
  FileView v(out.data);
  EXPECT_EQ(v.u32(0), TAG_FORM);
  EXPECT_EQ(v.u32(4) + 8, out.data.size());
  // Chunks back to back, each at the previous + N + 8, ending exactly at the end.
  auto listed = ListChunks(out.data);
  ASSERT_EQ(listed.size(), out.chunks.size());
  // The first chunk starts after the FORM tag and its length word. A chunk's offset is that of its
  // tag, so its contents begin 8 bytes further on.
  uint32_t pos = 8;
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].offset, pos);
    EXPECT_EQ(listed[i].tag, out.chunks[i].tag);
    EXPECT_EQ(listed[i].length, out.chunks[i].length);
    // Padding counts as part of a chunk's length. If it did not, the next tag would not be found
    // at offset + 8 + length.
    EXPECT_EQ(listed[i].length % 4, 0u) << TagName(listed[i].tag);
    pos += 8 + listed[i].length;
  }
  EXPECT_EQ(pos, out.data.size());
  // This pins which chunks appear as well as their order. The game has no tileset, extension,
  // variable or function, and BGND, EXTN, VARI and FUNC are absent; AGRP and TGIN are there
  // although it adds no group.
  EXPECT_EQ(TagList(listed), (std::vector<std::string>{"GEN8", "OPTN", "SOND", "AGRP", "SPRT", "SCPT", "GLOB", "SHDR",
                                                       "FONT", "OBJT", "ROOM", "TPAG", "TGIN", "CODE", "STRG", "TXTR",
                                                       "AUDO"}));
}

TEST(BuilderContainer, ListChunksRejectsDamagedFiles) {
  std::vector<uint8_t> bytes = SmallGame().build();
  // With four bytes gone, the FORM length points past the end of the data.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
  EXPECT_THROW(ListChunks(cut), BuildError);
  std::vector<uint8_t> lying = bytes;
  // The length is a little-endian word at bytes 12 to 15. Setting its three low bytes makes it
  // 0x00FFFFFF, over 16 million, while the FORM length stays right, so only the check of the
  // single chunk can catch it.
  lying[8 + 4] = 0xFF;  // GEN8 length far too long
  lying[8 + 5] = 0xFF;
  lying[8 + 6] = 0xFF;
  EXPECT_THROW(ListChunks(lying), BuildError);
}

// Golden offsets of the header: room count at 128, indices after it, 40 unread bytes,
// then the game speed at 172 + 4n; the chunk's length follows from n.
TEST(BuilderHeader, GoldenOffsetsForRoomOrdersOfZeroOneAndThree) {
  // The expected length is the speed's offset plus its own 4 bytes: 172 + 4 * 3 + 4 = 188 for
  // three rooms. Written as plain numbers, the lengths do not move along with a mistake in the
  // formula.
  struct Case {
    int rooms;
    uint32_t gen8_length;
  } cases[] = {{0, 176}, {1, 180}, {3, 188}};
  for (const Case& c : cases) {
    GameFileBuilder b;
    b.header().project = "golden";
    b.header().display_name = "Golden Game";
    b.header().game_id = 77;
    b.header().window_width = 800;
    b.header().window_height = 600;
    b.header().window_flags = WINDOW_RESIZABLE | WINDOW_F11_TOGGLES;
    b.header().fps = 50.0f;
    for (int r = 0; r < c.rooms; ++r) b.add_room(r, "room_" + std::to_string(r), 100, 100);
    // The room order is a list of its own and need not follow the room indices. 2, 0, 1 must come
    // out exactly so at offsets 132, 136 and 140.
    if (c.rooms == 3) b.header().room_order = std::vector<int>{2, 0, 1};
    BuildOutput out = b.build_all();
    FileView v(out.data);
    SCOPED_TRACE(c.rooms);
    ASSERT_EQ(out.chunks[0].tag, TAG_GEN8);
    EXPECT_EQ(out.chunks[0].offset, 8u);
    EXPECT_EQ(out.chunks[0].length, c.gen8_length);
    // GEN8's contents start at 16: 8 bytes of FORM header, then 8 of its own tag and length. The
    // GEN8 offsets count from here.
    uint32_t g = 16;
    EXPECT_EQ(out.data[g + GEN8_FLAGS], GEN8_FLAG_NO_DEBUG);
    EXPECT_EQ(out.data[g + GEN8_VERSION], 17);
    EXPECT_EQ(v.text(v.u32(g + GEN8_CONFIG_NAME)), "Default");
    // With no instance placed the counter stays at 100000, one below the first id the builder
    // hands out.
    EXPECT_EQ(v.u32(g + GEN8_ID_COUNTER), 100000u);
    EXPECT_EQ(v.u32(g + GEN8_GAME_ID), 77u);
    EXPECT_EQ(v.text(v.u32(g + GEN8_PROJECT_NAME)), "golden");
    EXPECT_EQ(v.u32(g + GEN8_WINDOW_WIDTH), 800u);
    EXPECT_EQ(v.u32(g + GEN8_WINDOW_HEIGHT), 600u);
    // A literal, where the set-up uses the two named flags, so a changed constant fails here
    // instead of agreeing with itself.
    EXPECT_EQ(v.u32(g + GEN8_WINDOW_FLAGS), 0xC0u);
    EXPECT_EQ(v.text(v.u32(g + GEN8_DISPLAY_NAME)), "Golden Game");
    EXPECT_EQ(v.u32(g + 128), uint32_t(c.rooms));
    if (c.rooms == 3) {
      EXPECT_EQ(v.u32(g + 132), 2u);
      EXPECT_EQ(v.u32(g + 136), 0u);
      EXPECT_EQ(v.u32(g + 140), 1u);
    }
    EXPECT_FLOAT_EQ(v.f32(g + 172 + 4 * uint32_t(c.rooms)), 50.0f);
    // OPTN right after, its constants at 64.
    ASSERT_EQ(out.chunks[1].tag, TAG_OPTN);
    // Found through the chunk list, because GEN8's length varies. With no rooms the OPTN tag is at
    // 16 + 176 = 192 and its contents at 200.
    uint32_t o = out.chunks[1].offset + 8;
    EXPECT_EQ(v.u32(o), 0x80000000u);
    EXPECT_EQ(v.u32(o + 4), 2u);
    EXPECT_EQ(v.u32(o + 8), uint32_t(OPTION_DEFAULT_BITS));
    EXPECT_EQ(v.u32(o + 20), 0xFFFFFFu);
    EXPECT_EQ(v.u32(o + 60), 0u);
    EXPECT_EQ(out.chunks[1].length, 64u);
  }
}

TEST(BuilderHeader, OptionConstantsAreNameValuePairsAtSixtyFour) {
  GameFileBuilder b;
  // The option bits are 64 wide and stored as two words, the low one first, so bit 36 lands in the
  // second word as bit 36 - 32 = 4. The ull suffix is needed: shifting a 32-bit 1 by 36 is
  // undefined.
  b.options().bits = 1ull << 4 | 1ull << 36;
  // Values are kept as text even when they look like numbers, so 0xFF00FF is read back with its
  // prefix.
  b.options().constants = {{"@@VersionMajor", "3"}, {"@@DrawColour", "0xFF00FF"}};
  std::vector<uint8_t> d = b.build();
  FileView v(d);
  uint32_t o = v.at(TAG_OPTN);
  EXPECT_EQ(v.u32(o + 8), 1u << 4);
  EXPECT_EQ(v.u32(o + 12), 1u << 4);  // bit 36
  EXPECT_EQ(v.u32(o + 60), 2u);
  EXPECT_EQ(v.text(v.u32(o + 64)), "@@VersionMajor");
  EXPECT_EQ(v.text(v.u32(o + 68)), "3");
  EXPECT_EQ(v.text(v.u32(o + 72)), "@@DrawColour");
  EXPECT_EQ(v.text(v.u32(o + 76)), "0xFF00FF");
}

// Each build starts from a builder of its own, so output that depended on addresses, the time or
// leftover state could show up as a difference.
TEST(BuilderDeterminism, TwoBuildsGiveTheSameBytes) {
  std::vector<uint8_t> a = SmallGame().build();
  std::vector<uint8_t> b = SmallGame().build();
  ASSERT_EQ(a.size(), b.size());
  // Comparing inside EXPECT_TRUE keeps the contents of both files out of the failure message.
  EXPECT_TRUE(a == b);
}

// Assets are ordered by their index, not by the calls. The same must hold for whatever is derived
// from them, such as the string table and the places of images on pages, or the bytes would
// differ.
TEST(BuilderDeterminism, AddingAssetsInAnotherOrderGivesTheSameBytes) {
  GameFileBuilder x, y;
  x.add_sprite(0, "spr_a", 8, 8, 2, {Shape::Rect});
  x.add_sprite(1, "spr_b", 12, 4, 1, {Shape::Diamond});
  x.add_object(0, "obj_a");
  x.add_object(1, "obj_b");
  y.add_object(1, "obj_b");
  y.add_sprite(1, "spr_b", 12, 4, 1, {Shape::Diamond});
  y.add_object(0, "obj_a");
  y.add_sprite(0, "spr_a", 8, 8, 2, {Shape::Rect});
  EXPECT_TRUE(x.build() == y.build());
}

TEST(BuilderStrings, EveryTextIsAStrgEntryAndReferencesPointAtItsCharacters) {
  GameFileBuilder b;
  b.add_string(0, "first");
  b.add_string(1, "second");
  b.add_object(0, "obj_named");
  std::vector<uint8_t> d = b.build();
  FileView v(d);
  uint32_t s = v.at(TAG_STRG);
  // Explicit strings first, at their indices; the table points at the length word.
  EXPECT_EQ(v.u32(v.entry(s, 0)), 5u);
  EXPECT_EQ(v.text(v.entry(s, 0) + 4), "first");
  EXPECT_EQ(v.text(v.entry(s, 1) + 4), "second");
  // The object's name reference points 4 bytes into one of the table's entries.
  uint32_t name = v.u32(v.record(TAG_OBJT, 0) + OBJT_NAME);
  // The entry is searched for, because the index at which the builder puts a name of its own is
  // not fixed by this test. Only the explicit strings have known indices.
  bool found = false;
  for (uint32_t i = 0; i < v.u32(s); ++i) found = found || v.entry(s, i) + 4 == name;
  EXPECT_TRUE(found);
  EXPECT_EQ(v.text(name), "obj_named");
}

TEST(BuilderCode, ScriptsGlobalsAndNamesOnlyCodeEntries) {
  BuildOutput out = SmallGame().build_all();
  FileView v(out.data);
  uint32_t sc = v.record(TAG_SCPT, 0);
  EXPECT_EQ(v.text(v.u32(sc + SCPT_NAME)), "kwl_Script_scr_hello");
  // The code index shares its word with the constructor flag, set by the last argument of
  // add_script in SmallGame. A reader has to mask the flag off before it uses the index.
  EXPECT_EQ(v.u32(sc + SCPT_CODE_INDEX), 1u | SCPT_CONSTRUCTOR_BIT);
  uint32_t gl = v.at(TAG_GLOB);
  EXPECT_EQ(v.u32(gl), 1u);
  // GLOB is a count followed by bare code indices. The 0 is the first add_code call, not an empty
  // slot.
  EXPECT_EQ(v.u32(gl + 4), 0u);
  uint32_t code = v.at(TAG_CODE);
  ASSERT_EQ(v.u32(code), 5u);
  uint32_t e3 = v.entry(code, 3);
  EXPECT_EQ(v.text(v.u32(e3 + CODE_NAME)), "kwl_Object_obj_player_Collision_obj_block");
  // The loop starts at the second word, after the name. add_code supplies a name and no bytecode,
  // so the rest of the entry has to be zero.
  for (uint32_t k = 4; k < CODE_ENTRY_SIZE; k += 4) EXPECT_EQ(v.u32(e3 + k), 0u);
}

TEST(BuilderCode, VariablesAndFunctionsNameTheirEntries) {
  GameFileBuilder b;
  b.add_variable(0, "score");
  b.add_function(0, "show_debug_message");
  b.add_function(1, "irandom");
  std::vector<uint8_t> d = b.build();
  FileView v(d);
  uint32_t va = v.at(TAG_VARI);
  EXPECT_EQ(v.u32(va), 1u);
  EXPECT_EQ(v.text(v.u32(va + VARI_HEADER_SIZE)), "score");
  uint32_t f = v.at(TAG_FUNC);
  EXPECT_EQ(v.u32(f), 2u);
  // Skips the count word and one whole entry to reach the second function.
  EXPECT_EQ(v.text(v.u32(f + 4 + FUNC_ENTRY_SIZE)), "irandom");
  // A one-variable chunk is exactly the size the loader reads as "has variables".
  for (const auto& c : ListChunks(d)) {
    if (c.tag == TAG_VARI) {
      EXPECT_EQ(c.length, VARI_MIN_SIZE);
    }
  }
}

// Code with `.line` directives gives the side file its line tables: one DBGI
// entry per such unit, by code index, read back as the runtime reads it.
TEST(BuilderCode, LinesOfBytecodeMakeTheDebugSideFile) {
  // The units get code indices 0, 1 and 2 in this order. The first has no .line, so the side file
  // must still match tables to the right index when one unit has none.
  GameFileBuilder b;
  b.add_bytecode("no_lines", "push.d 1\nconv.d.v\nret.v");
  b.add_bytecode("two_lines", ".line 7\npush.d 1\nconv.d.v\n.line 9\nret.v");
  b.add_bytecode("a_line", ".line 3\nexit.e");
  EXPECT_TRUE(GameFileBuilder().build_all().debug_side_file.empty());  // no lines, no side file
  std::vector<uint8_t> side = b.build_all().debug_side_file;
  ASSERT_GE(side.size(), 16u);
  FileView v(side);
  EXPECT_EQ(v.u32(4) + 8, side.size());
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(side.size(), __FILE__, __LINE__, false));
  std::memcpy(block, side.data(), side.size());
  ASSERT_TRUE(GameData_ReadDebugSideFile(block, side.size()));
  const struct {
    int32_t code;
    std::vector<uint32_t> words;
  } cases[] = {{0, {}}, {1, {0, 7, 16, 9}}, {2, {0, 3}}, {3, {}}};
  for (const auto& c : cases) {
    uint32_t words = 0;
    const uint8_t* table = GameData_DebugLineTable(c.code, &words);
    // Must stop the test on a mismatch, since the loop below indexes c.words by the count the
    // runtime returned.
    ASSERT_EQ(words, c.words.size()) << c.code;
    for (uint32_t k = 0; k < words; ++k) {
      uint32_t w;
      // Copied out byte by byte, because the table is a byte pointer and need not be aligned for a
      // 32-bit read.
      std::memcpy(&w, table + 4 * k, 4);
      EXPECT_EQ(w, c.words[k]) << c.code << " word " << k;
    }
  }
  // The lookups above pass only a code index, so the tables live in the runtime between calls.
  // Reading an empty file at the end keeps them from being left for the next test.
  GameData_ReadDebugSideFile(nullptr, 0);
}

TEST(BuilderObjects, RecordEventsAndActionCodeIndex) {
  BuildOutput out = SmallGame().build_all();
  FileView v(out.data);
  uint32_t objt = v.at(TAG_OBJT);
  ASSERT_EQ(v.u32(objt), 3u);
  EXPECT_EQ(v.u32(objt + 4 + 4), 0u);  // index 1: empty slot
  uint32_t o = v.record(TAG_OBJT, 2);
  EXPECT_EQ(v.text(v.u32(o + OBJT_NAME)), "obj_player");
  EXPECT_EQ(v.i32(o + OBJT_SPRITE), 0);
  EXPECT_EQ(v.u32(o + OBJT_VISIBLE), 1u);
  EXPECT_EQ(v.i32(o + OBJT_PARENT), 0);
  EXPECT_EQ(v.i32(o + OBJT_MASK), -1);
  EXPECT_EQ(v.i32(o + OBJT_VERTEX_COUNT), 0);
  EXPECT_FLOAT_EQ(v.f32(o + OBJT_FRICTION), 0.2f);
  EXPECT_EQ(v.u32(o + OBJT_FIXED_SIZE), OBJT_EVENT_TYPE_COUNT);
  // After the fixed part come the number of event types and then one offset for each type, in
  // order of type number. The lambda skips the count word and picks the offset, so type 0 is at +
  // 4 and type 3 at + 16.
  auto type_list = [&](int t) { return v.u32(o + OBJT_FIXED_SIZE + 4 + 4 * uint32_t(t)); };
  // A type without events still has a list, with a count of zero, so a reader can follow each
  // offset without a special case.
  EXPECT_EQ(v.u32(type_list(EV_CREATE)), 0u);
  struct Want {
    int type, number, code;
  } wants[] = {{EV_STEP, 0, 2}, {EV_COLLISION, 0, 3}};
  for (const Want& w : wants) {
    uint32_t list = type_list(w.type);
    ASSERT_EQ(v.u32(list), 1u);
    uint32_t ev = v.entry(list, 0);
    EXPECT_EQ(v.i32(ev + EVENT_NUMBER), w.number);
    // The reader gets the record after the number; its second word is the action.
    uint32_t action = v.u32(ev + 4 + 4);
    EXPECT_EQ(v.u32(ev + EVENT_ACTION_COUNT), 1u);
    EXPECT_EQ(v.i32(action + ACTION_CODE_INDEX), w.code);
  }
}

TEST(BuilderRooms, RecordViewsInstancesLayersAndCreationOrder) {
  GameFileBuilder b = SmallGame();
  BuildOutput out = b.build_all();
  FileView v(out.data);
  uint32_t r = v.record(TAG_ROOM, 0);
  EXPECT_EQ(v.text(v.u32(r + ROOM_NAME)), "room_a");
  EXPECT_EQ(v.i32(r + ROOM_WIDTH), 320);
  EXPECT_EQ(v.i32(r + ROOM_SPEED), 60);
  EXPECT_EQ(v.i32(r + ROOM_CREATION_CODE), -1);
  EXPECT_EQ(v.u32(r + ROOM_FLAGS), (4u << 16) | ROOM_FLAG_VIEWS_ENABLED);
  // Two steps: the room's field holds the offset of a list, and the list starts with its count.
  // Empty lists are written out with a zero count, as for event types.
  EXPECT_EQ(v.u32(v.u32(r + ROOM_BACKGROUNDS)), 0u);
  EXPECT_EQ(v.u32(v.u32(r + ROOM_TILES)), 0u);
  EXPECT_EQ(v.u32(v.u32(r + ROOM_SEQUENCES)), 0u);
  uint32_t views = v.u32(r + ROOM_VIEWS);
  ASSERT_EQ(v.u32(views), 1u);
  uint32_t view = v.entry(views, 0);
  EXPECT_EQ(v.u32(view + VIEW_ENABLED), 1u);
  // SmallGame calls add_view without arguments, so 480 is the builder's default and has nothing to
  // do with the room's width of 320.
  EXPECT_EQ(v.i32(view + VIEW_X + 8), 480);  // view width
  EXPECT_EQ(v.i32(view + VIEW_FOLLOW), -1);
  uint32_t insts = v.u32(r + ROOM_INSTANCES);
  ASSERT_EQ(v.u32(insts), 2u);
  uint32_t i0 = v.entry(insts, 0), i1 = v.entry(insts, 1);
  EXPECT_EQ(v.i32(i0 + INSTANCE_X), 10);
  EXPECT_EQ(v.i32(i0 + INSTANCE_OBJECT), 2);
  EXPECT_EQ(v.i32(i0 + INSTANCE_ID), 100001);
  EXPECT_EQ(v.i32(i0 + INSTANCE_CREATION_CODE), -1);
  EXPECT_EQ(v.i32(i0 + INSTANCE_PRE_CREATION_CODE), 4);
  EXPECT_FLOAT_EQ(v.f32(i0 + INSTANCE_SCALE_X), 1.0f);
  EXPECT_EQ(v.u32(i0 + INSTANCE_COLOUR), 0xFFFFFFFFu);
  EXPECT_EQ(v.i32(i1 + INSTANCE_ID), 100002);
  // The creation order lists instance ids, not positions in the instance list. With no order given
  // it follows the order of placing.
  uint32_t order = v.u32(r + ROOM_CREATION_ORDER);
  EXPECT_EQ(v.u32(order), 2u);
  EXPECT_EQ(v.i32(order + 4), 100001);
  // No layers given: one instance layer holds both.
  uint32_t layers = v.u32(r + ROOM_LAYERS);
  ASSERT_EQ(v.u32(layers), 1u);
  uint32_t l = v.entry(layers, 0);
  EXPECT_EQ(v.text(v.u32(l + LAYER_NAME)), "Instances");
  EXPECT_EQ(v.i32(l + LAYER_KIND), LAYER_INSTANCES);
  EXPECT_EQ(v.u32(l + LAYER_EFFECT_TYPE), 0u);
  // The part after the fixed fields depends on the layer's kind. For an instance layer it is a
  // count and then the ids, so the second id is 8 bytes in.
  EXPECT_EQ(v.i32(l + LAYER_FIXED_SIZE), 2);
  EXPECT_EQ(v.i32(l + LAYER_FIXED_SIZE + 8), 100002);
  // The header's id counter is the highest placed id.
  EXPECT_EQ(v.u32(v.at(TAG_GEN8) + GEN8_ID_COUNTER), 100002u);
}

// Decodes the packed cells the way the room copy does.
static std::vector<uint32_t> Unpack(const FileView& v, uint32_t at, size_t count) {
  // A control byte with its top bit set means one cell repeated (low seven bits) + 1 times;
  // without it, that many separate cells follow. 300 equal cells become 0xFF, 0xFF and 0xAB, each
  // with one 4-byte cell: 128 + 128 + 44 in 15 bytes instead of 1200. Cells follow single bytes,
  // so they are mostly unaligned.
  std::vector<uint32_t> out;
  // The packed data has no end mark here; only the number of cells stops the loop. A last run that
  // is too long leaves out longer than count, and the caller's comparison then fails.
  while (out.size() < count) {
    uint8_t b = v.d[at++];
    if (b & 0x80) {
      uint32_t c = v.u32(at);
      at += 4;
      for (int k = 0; k <= (b & 0x7F); ++k) out.push_back(c);
    } else {
      // Unlike a repeat, a literal run stores its length without the + 1, so it holds at most 127
      // cells.
      for (int k = 0; k < b; ++k, at += 4) out.push_back(v.u32(at));
    }
  }
  return out;
}

TEST(BuilderRooms, TilemapCellsRoundTripThroughTheRunLengthPacking) {
  std::vector<std::vector<uint32_t>> patterns;
  patterns.push_back({1, 2, 3, 4});
  patterns.push_back(std::vector<uint32_t>(300, 5));  // repeat runs of 128, 128, 44
  std::vector<uint32_t> mixed;
  // The tile number changes at each step, and some cells also carry a flag: k = 5 gives tile 2
  // mirrored, while k = 35 gives a plain 3, as the test for 7 comes first. The flag must survive
  // packing together with the number.
  for (uint32_t k = 0; k < 400; ++k) mixed.push_back(k % 7 == 0 ? 3 : (k % 3) | (k % 5 == 0 ? TILE_MIRROR : 0));
  patterns.push_back(mixed);
  std::vector<uint32_t> literal;
  // At 127 cells a run, 260 cells need at least three: 127 + 127 + 6.
  for (uint32_t k = 0; k < 260; ++k) literal.push_back(k % 8);  // longer than one literal run
  patterns.push_back(literal);
  for (const auto& cells : patterns) {
    GameFileBuilder b;
    b.add_tileset(0, "ts_ground", 8, 8, 4, 8);
    Room& r = b.add_room(0, "room_t", 100, 100);
    Layer& l = r.add_layer("Tiles", 1, LAYER_TILEMAP, 10);
    l.tileset = 0;
    // Width times height must equal the number of cells, so each pattern's size has to be a
    // multiple of 4. The sizes 4, 300, 400 and 260 give widths of 1, 75, 100 and 65.
    l.map_width = int(cells.size()) / 4;
    l.map_height = 4;
    l.cells = cells;
    std::vector<uint8_t> d = b.build();
    FileView v(d);
    uint32_t layer = v.entry(v.u32(v.record(TAG_ROOM, 0) + ROOM_LAYERS), 0);
    uint32_t data = layer + LAYER_FIXED_SIZE;
    EXPECT_EQ(v.i32(data), 0);
    EXPECT_EQ(v.i32(data + 4), l.map_width);
    EXPECT_EQ(Unpack(v, data + TILEMAP_FIXED_SIZE, cells.size()), cells);
    // The tileset's record names its image's entry; the tile frames count the tiles.
    uint32_t bg = v.record(TAG_BGND, 0);
    EXPECT_EQ(v.i32(bg + BGND_TILE_COUNT), 8);
    // Four columns of 8-pixel tiles make the image 32 wide.
    EXPECT_EQ(v.i16(v.u32(bg + BGND_TPAG) + TPAG_FRAME_W), 32);
  }
}

TEST(BuilderSprites, SlopeMaskIsATriangleAndBoxComesFromAlpha) {
  GameFileBuilder b;
  b.add_sprite(0, "spr_slope", 8, 8, 1, {Shape::SlopeUp}).precise();
  Placeholder inset;
  inset.shape = Shape::Ellipse;
  // Without precise() a sprite keeps its box kind, and the file then holds a mask count of zero.
  b.add_sprite(1, "spr_ball", 10, 6, 2, inset);  // box kind: no masks
  std::vector<uint8_t> d = b.build();
  FileView v(d);
  uint32_t s = v.record(TAG_SPRT, 0);
  EXPECT_EQ(v.i32(s + SPRT_MARKER), -1);
  EXPECT_EQ(v.i32(s + SPRT_RECORD_VERSION), 1);
  EXPECT_EQ(v.i32(s + SPRT_COLLISION_KIND), COLLISION_PRECISE);
  EXPECT_EQ(v.i32(s + SPRT_BBOX_LEFT), 0);
  // Box edges are inclusive, so a sprite 8 wide ends at 7. The triangle touches all four sides and
  // its box is the whole image.
  EXPECT_EQ(v.i32(s + SPRT_BBOX_RIGHT), 7);
  EXPECT_EQ(v.i32(s + SPRT_BBOX_BOTTOM), 7);
  EXPECT_EQ(v.i32(s + SPRT_BBOX_TOP), 0);
  // The frame list has no fixed length, so what follows it moves: the mask count is at 76 + 4 + 4
  // * frames. That is 84 for this one-frame sprite, 88 for the two-frame ball below and 92 for
  // three frames.
  ASSERT_EQ(v.i32(s + 76), 1);  // frames
  ASSERT_EQ(v.i32(s + 84), 1);  // masks
  // Row y has its rightmost y + 1 pixels set, MSB = leftmost pixel.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(int(v.d[s + 88 + uint32_t(y)]), (1 << (y + 1)) - 1) << "row " << y;
  uint32_t s1 = v.record(TAG_SPRT, 1);
  EXPECT_EQ(v.i32(s1 + 76), 2);
  EXPECT_EQ(v.i32(s1 + 76 + 4 + 8), 0);  // no masks for a box sprite
}

TEST(BuilderSprites, ManualAndFullBoxesAndSharedMask) {
  GameFileBuilder b;
  Sprite& s = b.add_sprite(0, "spr_m", 20, 10, 3, {Shape::Diamond});
  s.precise();
  // By default each frame of a precise sprite would get a mask of its own; switched off, the three
  // frames share one.
  s.separate_masks = false;
  s.bbox_mode = BBOX_MANUAL;
  s.bbox_left = 2, s.bbox_top = 1, s.bbox_right = 25, s.bbox_bottom = 8;  // right clamped to 19
  // Shape::None draws nothing, so the alpha gives no box to measure. The expected right and bottom
  // of 5 can only come from the image size of 6 x 6.
  b.add_sprite(1, "spr_f", 6, 6, 1, {Shape::None}).bbox_mode = BBOX_FULL_IMAGE;
  std::vector<uint8_t> d = b.build();
  FileView v(d);
  uint32_t r = v.record(TAG_SPRT, 0);
  EXPECT_EQ(v.i32(r + SPRT_BBOX_LEFT), 2);
  EXPECT_EQ(v.i32(r + SPRT_BBOX_RIGHT), 19);
  EXPECT_EQ(v.i32(r + SPRT_BBOX_BOTTOM), 8);
  EXPECT_EQ(v.i32(r + SPRT_BBOX_TOP), 1);
  EXPECT_EQ(v.i32(r + 76 + 4 + 12), 1);  // one shared mask for 3 frames
  uint32_t f = v.record(TAG_SPRT, 1);
  EXPECT_EQ(v.i32(f + SPRT_BBOX_RIGHT), 5);
  EXPECT_EQ(v.i32(f + SPRT_BBOX_BOTTOM), 5);
}

// Every frame's pixels must come back from its page at its entry.
TEST(BuilderTextures, EntriesPointAtTheFramePixelsOnNonOverlappingPages) {
  GameFileBuilder b;
  // The 24 frames cover 9128 pixels before cropping, against 4096 on a page of 64 x 64.
  b.header().page_size = 64;  // forces several pages
  for (int i = 0; i < 12; ++i) {
    Placeholder look;
    look.shape = i % 2 ? Shape::Ellipse : Shape::SlopeDown;
    b.add_sprite(i, "spr_" + std::to_string(i), 12 + i * 2, 10 + i, 2, look);
  }
  BuildOutput out = b.build_all();
  EXPECT_GT(out.page_count, 1);
  FileView v(out.data);
  uint32_t txtr = v.at(TAG_TXTR);
  std::vector<Image> pages;
  for (uint32_t p = 0; p < v.u32(txtr); ++p) {
    uint32_t e = v.entry(txtr, p);
    // Both the offset and the size come from the page's entry, and the offset counts from the
    // start of the file.
    std::vector<uint8_t> png(out.data.begin() + v.u32(e + TXTR_DATA),
                             out.data.begin() + v.u32(e + TXTR_DATA) + v.u32(e + TXTR_DATA_SIZE));
    Image img;
    std::string err;
    ASSERT_TRUE(DecodePng(png, img, err)) << err;
    EXPECT_EQ(uint32_t(img.width), v.u32(e + TXTR_WIDTH));
    EXPECT_LE(img.width, 64);
    // Only one texture group exists here, so a page's number in its group equals its number in the
    // file.
    EXPECT_EQ(v.u32(e + TXTR_INDEX_IN_GROUP), p);
    pages.push_back(img);
  }
  // One number for each pixel of each page: -1 while free, then the entry that took it. An entry
  // that finds anything but -1 overlaps an earlier one.
  std::vector<std::vector<int>> owner(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) owner[p].assign(size_t(pages[p].width * pages[p].height), -1);
  int entry_no = 0;
  for (int i = 0; i < 12; ++i) {
    // The builder still holds the frames after the build, and they serve as the reference for the
    // pixels read back.
    const Sprite& sp = b.sprite(i);
    uint32_t rec = v.record(TAG_SPRT, uint32_t(i));
    for (int f = 0; f < 2; ++f, ++entry_no) {
      // An entry maps a rectangle of the page (sx, sy, sw, sh) to a place in the frame (tx, ty),
      // since transparent borders may be cropped. Pixel (sx + x, sy + y) of the page is pixel (tx
      // + x, ty + y) of the frame. The frame offsets start at 80, after the count at 76.
      uint32_t t = v.u32(rec + 80 + 4 * uint32_t(f));
      int sx = v.i16(t), sy = v.i16(t + 2), sw = v.i16(t + 4), sh = v.i16(t + 6);
      int tx = v.i16(t + 8), ty = v.i16(t + 10);
      EXPECT_EQ(v.i16(t + TPAG_FRAME_W), sp.width);
      EXPECT_EQ(v.i16(t + TPAG_FRAME_H), sp.height);
      int page = v.i16(t + TPAG_TEXTURE);
      // These bounds are asserted, not just expected: the page number indexes pages and owner, and
      // the rectangle is used to read pixels, so going on with a bad value would read outside
      // them.
      ASSERT_GE(page, 0);
      ASSERT_LT(size_t(page), pages.size());
      const Image& pg = pages[size_t(page)];
      ASSERT_LE(sx + sw, pg.width);
      ASSERT_LE(sy + sh, pg.height);
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
          int& o = owner[size_t(page)][size_t((sy + y) * pg.width + sx + x)];
          EXPECT_EQ(o, -1) << "entries overlap";
          o = entry_no;
          // Compares all four channels of the pixel, so a loss of alpha is caught too.
          ASSERT_EQ(0, std::memcmp(pg.at(sx + x, sy + y), sp.frames[size_t(f)].at(tx + x, ty + y), 4));
        }
      // Outside the crop the frame is fully transparent.
      for (int y = 0; y < sp.height; ++y)
        for (int x = 0; x < sp.width; ++x)
          if (x < tx || y < ty || x >= tx + sw || y >= ty + sh) {
            // Together with the comparison above this accounts for the whole frame: a pixel is
            // either stored on the page or was transparent, so cropping loses nothing visible.
            ASSERT_EQ(sp.frames[size_t(f)].alpha(x, y), 0);
          }
    }
  }
}

TEST(BuilderTextures, GroupsListTheirPagesAndAssetsAndDynamicPagesBecomeSideFiles) {
  GameFileBuilder b;
  // Only group 1 is added. Group 0, "Default", is made by the builder and takes spr_a, which names
  // no group.
  b.add_texture_group(1, "Level1", TEXGROUP_WHOLE).directory = "pages";
  b.add_sprite(0, "spr_a", 8, 8, 1, {});
  b.add_sprite(1, "spr_b", 8, 8, 1, {}).group = "Level1";
  BuildOutput out = b.build_all();
  FileView v(out.data);
  uint32_t tg = v.at(TAG_TGIN);
  EXPECT_EQ(v.u32(tg), TGIN_VERSION_VALUE);
  ASSERT_EQ(v.u32(tg + 4), 2u);
  uint32_t g0 = v.u32(tg + 8), g1 = v.u32(tg + 12);
  EXPECT_EQ(v.text(v.u32(g0 + TGIN_NAME)), "Default");
  EXPECT_EQ(v.text(v.u32(g1 + TGIN_NAME)), "Level1");
  EXPECT_EQ(v.i32(g1 + TGIN_LOAD_TYPE), TEXGROUP_WHOLE);
  uint32_t pages1 = v.u32(g1 + TGIN_PAGES), sprites1 = v.u32(g1 + TGIN_SPRITES);
  ASSERT_EQ(v.u32(pages1), 1u);
  ASSERT_EQ(v.u32(sprites1), 1u);
  EXPECT_EQ(v.i32(sprites1 + 4), 1);
  uint32_t page = uint32_t(v.i32(pages1 + 4));
  uint32_t e = v.entry(v.at(TAG_TXTR), page);
  // A zero data offset marks a page kept outside the file. Its entry still carries the size, which
  // is compared with the decoded side file at the end.
  EXPECT_EQ(v.u32(e + TXTR_DATA), 0u);
  ASSERT_EQ(out.side_files.size(), 1u);
  // The path is the group's directory, its name and the page's number within the group. That
  // number is 0 although the file's first page belongs to Default.
  EXPECT_EQ(out.side_files[0].path, "pages/Level1_0.png");
  Image img;
  std::string err;
  EXPECT_TRUE(DecodePng(out.side_files[0].bytes, img, err)) << err;
  EXPECT_EQ(uint32_t(img.width), v.u32(e + TXTR_WIDTH));
}

TEST(BuilderTextures, PagesTakeTheirGroupsFormatAndEmbeddedImagesAreNamed) {
  GameFileBuilder b;
  // Adding group 0 by hand replaces the builder's own Default, which is how its page format can be
  // set.
  b.add_texture_group(0, "Default").format = "qoz2";
  b.add_texture_group(1, "Packed", TEXGROUP_PAGED).format = "qoif";
  b.add_sprite(0, "spr_a", 8, 8, 1, {});
  b.add_sprite(1, "spr_b", 8, 8, 1, {}).group = "Packed";
  b.add_embedded_image("fallbacktexture", Image(4, 4));
  BuildOutput out = b.build_all();
  FileView v(out.data);
  // Group 0's page is inside the file, packed and wrapped in bzip2.
  uint32_t e = v.entry(v.at(TAG_TXTR), 0);
  ASSERT_NE(v.u32(e + TXTR_DATA), 0u);
  // The page data starts with the format's name as a little-endian word, so its letters stand in
  // reverse: qoz2 reads 2zoq, and qoif below reads fioq.
  EXPECT_EQ(v.text(v.u32(e + TXTR_DATA)).substr(0, 4), "2zoq");
  ASSERT_EQ(out.side_files.size(), 1u);
  EXPECT_EQ(std::string(out.side_files[0].bytes.begin(), out.side_files[0].bytes.begin() + 4), "fioq");
  // EMBI: version 1, one pair naming the image and its texture-page entry.
  uint32_t em = v.at(TAG_EMBI);
  EXPECT_EQ(v.u32(em), EMBI_VERSION_VALUE);
  ASSERT_EQ(v.u32(em + 4), 1u);
  EXPECT_EQ(v.text(v.u32(em + 8)), "fallbacktexture");
  uint32_t entry = v.u32(em + 12);
  EXPECT_EQ(v.i16(entry + TPAG_SOURCE_W), 4);
}

TEST(BuilderFonts, GlyphsSortedWithinTheSheetAndLineHeightSet) {
  BuildOutput out = SmallGame().build_all();
  FileView v(out.data);
  uint32_t f = v.record(TAG_FONT, 0);
  EXPECT_EQ(v.text(v.u32(f + FONT_NAME)), "fnt_main");
  EXPECT_EQ(v.text(v.u32(f + FONT_FACE_NAME)), "DejaVu Sans");
  EXPECT_FLOAT_EQ(v.f32(f + FONT_SIZE), 10.0f);
  // The first character is in the low half of this word; the mask drops the upper half, which is
  // not tested here.
  EXPECT_EQ(v.u32(f + FONT_RANGE) & 0xFFFF, 32u);
  // The range is kept as asked for, up to 127, even though no glyph exists for its last character.
  // The glyph count can therefore be smaller than the range.
  EXPECT_EQ(v.u32(f + FONT_LAST), 127u);
  EXPECT_GT(v.i32(f + FONT_LINE_HEIGHT), 8);
  uint32_t tp = v.u32(f + FONT_TPAG);
  int sheet_w = v.i16(tp + TPAG_SOURCE_W), sheet_h = v.i16(tp + TPAG_SOURCE_H);
  uint32_t n = v.u32(f + FONT_GLYPH_COUNT);
  EXPECT_EQ(n, 95u);  // 32..126; DejaVu has no glyph for 127
  int prev = -1;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t g = v.u32(f + FONT_GLYPHS + 4 * k);
    int code = v.u16(g);
    // Strictly rising codes rule out duplicates as well as a wrong order.
    EXPECT_GT(code, prev);
    prev = code;
    EXPECT_LE(v.i16(g + 2) + v.i16(g + 6), sheet_w);
    EXPECT_LE(v.i16(g + 4) + v.i16(g + 8), sheet_h);
    // This holds for the space, code 32, too: it has nothing to draw but must still move the pen.
    EXPECT_GT(v.i16(g + 10), 0) << "shift of " << code;
  }
}

TEST(BuilderSounds, RecordsEntriesAndGroupFiles) {
  GameFileBuilder b;
  b.add_audio_group(1, "audiogroup_music", "music.dat");
  b.add_tone(0, "snd_a", 440, 0.5);
  // Index 1 is left out to get an empty slot, and this sound goes to the second audio group, whose
  // data is written to music.dat.
  b.add_tone(2, "snd_b", 660, 0.25).group = 1;
  b.add_tone(3, "snd_c", 550, 0.1);
  BuildOutput out = b.build_all();
  FileView v(out.data);
  uint32_t sond = v.at(TAG_SOND);
  ASSERT_EQ(v.u32(sond), 4u);
  EXPECT_EQ(v.u32(sond + 8), 0u);  // slot 1 empty
  uint32_t a = v.record(TAG_SOND, 0), c = v.record(TAG_SOND, 3), bb = v.record(TAG_SOND, 2);
  EXPECT_EQ(v.i32(a + SOND_KIND), 0);
  EXPECT_FLOAT_EQ(v.f32(a + SOND_GAIN), 1.0f);
  // Entry numbers count within a group, not over all sounds. Sounds 0 and 3 are entries 0 and 1 of
  // the default group, while sound 2 starts again at 0 in group 1. A reader needs the group and
  // the entry together.
  EXPECT_EQ(v.i32(a + SOND_ENTRY), 0);
  EXPECT_EQ(v.i32(c + SOND_ENTRY), 1);
  EXPECT_EQ(v.i32(bb + SOND_GROUP), 1);
  EXPECT_EQ(v.i32(bb + SOND_ENTRY), 0);
  EXPECT_NEAR(v.f32(a + SOND_DURATION), 0.5f, 1e-4);
  // Group 0 exists (made when not given) and names its sounds' file.
  uint32_t g0 = v.record(TAG_AGRP, 0);
  EXPECT_EQ(v.text(v.u32(g0)), "audiogroup_default");
  EXPECT_EQ(v.text(v.u32(v.record(TAG_AGRP, 1) + 4)), "music.dat");
  uint32_t audo = v.at(TAG_AUDO);
  // Only the default group's two sounds are in the main file; the third is in the side file.
  ASSERT_EQ(v.u32(audo), 2u);
  uint32_t e1 = v.entry(audo, 1);
  // An entry is a length word followed by that many bytes of WAV.
  std::vector<uint8_t> wav(out.data.begin() + e1 + 4, out.data.begin() + e1 + 4 + v.u32(e1));
  double secs = 0;
  std::string err;
  EXPECT_TRUE(CheckWav(wav, secs, err)) << err;
  EXPECT_NEAR(secs, 0.1, 1e-4);
  // The other group's file: FORM, AUDO, one entry at an offset from its own start.
  ASSERT_EQ(out.side_files.size(), 1u);
  const auto& gf = out.side_files[0];
  EXPECT_EQ(gf.path, "music.dat");
  FileView g(gf.bytes);
  // Bytes 0 to 7 are the FORM header, 8 to 15 the AUDO tag and length, 16 the count and 20 the
  // first entry's offset.
  EXPECT_EQ(g.u32(8), TAG_AUDO);
  EXPECT_EQ(g.u32(4) + 8, gf.bytes.size());
  EXPECT_EQ(g.u32(16), 1u);
  std::vector<uint8_t> wav2(gf.bytes.begin() + g.u32(20) + 4, gf.bytes.begin() + g.u32(20) + 4 + g.u32(g.u32(20)));
  EXPECT_TRUE(CheckWav(wav2, secs, err)) << err;
  EXPECT_NEAR(secs, 0.25, 1e-4);
}

// The music's phrases are tunes: every note a step or two from the one before
// (a walk held at the scale's end repeated its note), over most of the scale,
// from the root back to it. Each note is read back as the scale degree the
// sound holds most of, by its energy at each degree's pitch.
TEST(BuilderSounds, APhraseMovesEveryNoteAndReturnsToItsRoot) {
  constexpr int kRate = 22050, kNotes = 16;
  constexpr double kBase = 330, kNoteSeconds = 0.25;
  static const double kScale[] = {1.0, 9.0 / 8, 5.0 / 4, 3.0 / 2, 5.0 / 3, 2.0, 9.0 / 4, 5.0 / 2};
  for (uint32_t seed : {0u, 1u, 7u, 40u, 123u, 895u}) {
    SCOPED_TRACE(seed);
    const std::vector<uint8_t> wav = MakePhraseWav(kBase, kNoteSeconds, 0.5, seed, kRate);
    double seconds = 0;
    std::string error;
    ASSERT_TRUE(CheckWav(wav, seconds, error)) << error;
    const size_t perNote = size_t(std::lround(kNoteSeconds * kRate));
    // A note is 0.25 * 22050 = 5512.5 samples, which lround takes up to 5513. With the 44-byte
    // header and two bytes a sample, 16 notes make 44 + 176416 = 176460 bytes.
    ASSERT_EQ(wav.size(), 44 + perNote * kNotes * 2);
    std::vector<int> degrees;
    for (int n = 0; n < kNotes; ++n) {
      int best = -1;
      double strongest = 0;
      // Tries the eight pitches of the scale and keeps the strongest. If a note is silent, no
      // power exceeds 0 and best stays -1, which is no degree of the scale.
      for (int d = 0; d < 8; ++d) {
        // Goertzel over the note's first half, where it sounds loudest.
        const double w = 2 * M_PI * kBase * kScale[d] / kRate;
        double s1 = 0, s2 = 0;
        // Half a note is 2756 samples, enough to tell pitches about 8 Hz apart. The closest two
        // degrees, 330 and 371.25 Hz, differ by more than 41.
        for (size_t i = 0; i < perNote / 2; ++i) {
          const size_t at = 44 + (size_t(n) * perNote + i) * 2;
          // Joins the two bytes, low one first. The cast to int16_t restores the sign: bytes 0x00
          // and 0x80 give -32768 and so -1.0.
          const double x = int16_t(uint16_t(wav[at] | wav[at + 1] << 8)) / 32768.0;
          const double s0 = x + 2 * std::cos(w) * s1 - s2;
          s2 = s1;
          s1 = s0;
        }
        // The last two filter states are enough for the power at this pitch; the phase is not
        // needed.
        const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
        if (power > strongest) strongest = power, best = d;
      }
      degrees.push_back(best);
    }
    EXPECT_EQ(degrees.front(), 0);
    EXPECT_EQ(degrees.back(), 0);
    for (int n = 1; n < kNotes; ++n) {
      EXPECT_NE(degrees[n], degrees[n - 1]) << "note " << n << " repeats the one before";
      // Distance is counted in scale degrees, not in pitch: from 0 to 2 is allowed, from 0 to 3 is
      // a leap.
      EXPECT_LE(std::abs(degrees[n] - degrees[n - 1]), 2) << "note " << n << " leaps";
    }
    EXPECT_GE(std::set<int>(degrees.begin(), degrees.end()).size(), 4u);
  }
}

TEST(BuilderExtensions, PackageFilesFunctionsAndBase64Options) {
  GameFileBuilder b;
  ExtensionPackage& p = b.add_extension(0, "quelnet-ext", "quelnet");
  ExtensionFile f;
  f.name = "quelnet.so";
  ExtensionFunction fn;
  // No external name is given. The record must then repeat this name in that field, as checked
  // below.
  fn.name = "quelnet_connect";
  fn.id = 1;
  fn.args = {EXTN_KIND_STRING, EXTN_KIND_REAL};
  // The function and then the file are pushed as copies, so each has to be filled in before its
  // push.
  f.functions.push_back(fn);
  p.files.push_back(f);
  p.options.push_back({"server", "example", EXTN_OPTION_STRING});
  std::vector<uint8_t> d = b.build();
  FileView v(d);
  uint32_t pk = v.record(TAG_EXTN, 0);
  EXPECT_EQ(v.text(v.u32(pk + EXTN_PACKAGE_IDENTIFIER)), "quelnet-ext");
  EXPECT_EQ(v.text(v.u32(pk + EXTN_PACKAGE_NAME)), "quelnet");
  EXPECT_EQ(v.u32(pk + EXTN_PACKAGE_FOURTH), 0u);
  uint32_t file = v.entry(v.u32(pk + EXTN_PACKAGE_FILES), 0);
  EXPECT_EQ(v.text(v.u32(file + EXTN_FILE_NAME)), "quelnet.so");
  EXPECT_EQ(v.text(v.u32(file + EXTN_FILE_INIT)), "");
  EXPECT_EQ(v.i32(file + EXTN_FILE_KIND), EXTN_FILE_KIND_NATIVE);
  ASSERT_EQ(v.u32(file + EXTN_FILE_FUNCTION_COUNT), 1u);
  uint32_t func = v.u32(file + EXTN_FILE_FIXED_SIZE);
  EXPECT_EQ(v.text(v.u32(func + EXTN_FUNCTION_NAME)), "quelnet_connect");
  EXPECT_EQ(v.text(v.u32(func + EXTN_FUNCTION_EXTERNAL_NAME)), "quelnet_connect");
  EXPECT_EQ(v.i32(func + EXTN_FUNCTION_ID), 1);
  EXPECT_EQ(v.i32(func + EXTN_FUNCTION_CALL_KIND), 12);
  EXPECT_EQ(v.u32(func + EXTN_FUNCTION_ARG_COUNT), 2u);
  EXPECT_EQ(v.i32(func + EXTN_FUNCTION_FIXED_SIZE), EXTN_KIND_STRING);
  uint32_t opt = v.entry(v.u32(pk + EXTN_PACKAGE_OPTIONS), 0);
  // Option values are stored as Base64 text: the 7 bytes of "example" become 12 characters, the
  // last two padding.
  EXPECT_EQ(v.text(v.u32(opt + 4)), "ZXhhbXBsZQ==");
}

TEST(BuilderShaders, OnlyTheThirdAndFourthTextsCarrySource) {
  BuildOutput out = SmallGame().build_all();
  FileView v(out.data);
  uint32_t s = v.record(TAG_SHDR, 0);
  EXPECT_EQ(v.text(v.u32(s + SHDR_TEXTS + 4 * SHDR_VERTEX_TEXT)), "void main(){}");
  EXPECT_EQ(v.text(v.u32(s + SHDR_TEXTS + 4 * SHDR_FRAGMENT_TEXT)), "void main(){gl_FragColor=vec4(1.0);}");
  for (uint32_t t : {0u, 1u, 4u, 7u}) EXPECT_EQ(v.text(v.u32(s + SHDR_TEXTS + 4 * t)), "");
  // Neither source declares an attribute, so the three listed come from the builder's defaults.
  ASSERT_EQ(v.u32(s + SHDR_ATTRIBUTE_COUNT), 3u);
  EXPECT_EQ(v.text(v.u32(s + SHDR_ATTRIBUTES)), "in_Position");
}

// Faults found through the API name the entry and the reason.
TEST(BuilderErrors, ApiFaultsNameTheEntry) {
  struct Case {
    const char* what;
    std::function<void(GameFileBuilder&)> setup;
    const char* message;
  };
  const Case cases[] = {
      {"duplicate object index",
       [](GameFileBuilder& b) {
         b.add_object(3, "obj_a");
         b.add_object(3, "obj_b");
       },
       "object 3 \"obj_b\": duplicate index 3 (also object \"obj_a\")"},
      {"event code past the table",
       [](GameFileBuilder& b) {
         // One code entry makes 0 the only valid index, so 1 is the first value that must be
         // refused.
         b.add_code("kwl_Object_obj_a_Create_0");
         b.add_object(0, "obj_a").on(EV_CREATE, 0, 1);
       },
       "object 0 \"obj_a\": event Create 0: code index 1 is beyond the script table (1 rows)"},
      {"unknown event type",
       [](GameFileBuilder& b) { b.add_object(0, "obj_a").on(11, 0, 0); },
       "object 0 \"obj_a\": unknown event type 11"},
      {"frame of the wrong size",
       [](GameFileBuilder& b) { b.add_sprite(0, "spr_a", 8, 8).frames.push_back(Image(8, 9)); },
       "sprite 0 \"spr_a\": bad size: frame 0 is 8 x 9, the sprite is 8 x 8"},
      {"instance id below the first",
       [](GameFileBuilder& b) {
         // The object is added so that the low id is the only fault. Each case needs this, because
         // the expected text names a single one.
         b.add_object(0, "obj_a");
         b.add_room(0, "room_a", 10, 10).place(0, 0, 0).id = 5;
       },
       "room 0 \"room_a\": instance id 5 is below 100000 (smaller values name objects)"},
      {"parent loop",
       [](GameFileBuilder& b) {
         b.add_object(0, "obj_a").parent = 1;
         b.add_object(1, "obj_b").parent = 0;
       },
       "object 0 \"obj_a\": parent chain loops back through object 0"},
      {"instance on no layer",
       [](GameFileBuilder& b) {
         b.add_object(0, "obj_a");
         Room& r = b.add_room(0, "room_a", 10, 10);
         r.place(0, 1, 1);
         // Once a room has a layer of its own, the builder does not add the "Instances" layer it
         // makes for SmallGame, and the placed instance belongs nowhere.
         r.add_layer("Back", 1, LAYER_BACKGROUND, 100);
       },
       "room 0 \"room_a\": instance 100001 is on no instance layer"},
      {"sprite larger than a page",
       [](GameFileBuilder& b) {
         b.header().page_size = 32;
         b.add_sprite(0, "spr_big", 40, 8, 1, {});
       },
       "sprite 0 \"spr_big\": bad size: image 40 x 8 does not fit a 32-pixel texture page"},
      {"unknown page format",
       [](GameFileBuilder& b) { b.add_texture_group(1, "Level", TEXGROUP_PAGED).format = "webp"; },
       "texture group 1 \"Level\": unknown page format \"webp\""},
  };
  for (const Case& c : cases) {
    GameFileBuilder b;
    c.setup(b);
    BuildOutput out;
    std::string err;
    // Both ways of building are tried on one builder: try_build returns false and fills err, build
    // throws. The second call shows that the failed first one has not hidden the fault.
    EXPECT_FALSE(b.try_build(out, err)) << c.what;
    // The full text is compared, so any change of wording in the builder has to be made here as
    // well.
    EXPECT_EQ(err, c.message) << c.what;
    EXPECT_THROW(b.build(), BuildError) << c.what;
  }
}
