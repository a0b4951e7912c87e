// The layer element builtins of each kind on the running room: sprite, legacy
// tile, text and particle-system elements made, found, changed, read back and
// destroyed, with each family's defaults, count messages and kind checks.
#include <cstring>
#include <string>

#include "text/test_font.h"
#include "builtins/live_game_fixture.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/text/font_table.h"

using namespace builtin_test;

namespace {

// Tag passed to Ref beside a font index. The index comes back in the low 32 bits of the reference
// the font getter returns.
constexpr int32_t kFontTag = 0x01000006;

// Adds to the live game a font made on demand and a way to link elements by hand. gtest builds a
// new fixture object for each test, so m_font starts at -1 every time and no font carries over.
class LayerElementKinds : public LiveGame {
 protected:
  void TearDown() override {
    // Only a test that called Font() has a font to delete. It goes before the base class takes
    // down its own part.
    if (m_font >= 0) Font_Delete(m_font);
    LiveGame::TearDown();
  }
  // Binding to a const reference lets a test pass the result of Call directly: the temporary Held
  // lives until the whole expression has been evaluated.
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  static int32_t NewLayer(int32_t depth, const char* name) {
    Held layer = Call("layer_create", {Real(depth), Str(name)});
    // The id is the low 32 bits of the returned value. The cast through uint32_t drops the upper
    // half and keeps the bit pattern of the lower one.
    return int32_t(uint32_t(layer.v.i64));
  }
  // Makes the font on the first call and returns the same index afterwards, so a test can call it
  // again to compare against the index it passed in earlier.
  int32_t Font() {
    if (m_font < 0) m_font = Font_AddMade(texttest::MakeFont(texttest::DefaultGlyphs(), 12));
    return m_font;
  }
  // A named element of a kind, straight on the layer (the room data's way).
  static CLayerElementBase* Named(CLayerElementBase* e, int32_t layerId, const char* name) {
    // The id and name are filled in before the element is linked, so the room never holds it half
    // set up. The layer must already exist, as the lookup result goes straight into the link call.
    e->id = Layer_NextElementId();
    // One byte more than strlen leaves room for the terminating zero that strcpy writes: "Spark"
    // takes 6 bytes.
    e->name = static_cast<char*>(MemoryManager::Alloc(std::strlen(name) + 1, __FILE__, __LINE__, false));
    std::strcpy(e->name, name);
    CRoom* room = g_RunRoom;
    room->LinkElementToLayer(room->GetLayerFromID(layerId), e, true);
    return e;
  }
  int32_t m_font = -1;
};

TEST_F(LayerElementKinds, SpriteElementsKeepWhatIsSetAndReadIt) {
  const int32_t layer = NewLayer(10, "sprites");
  const int32_t id = int32_t(Num(Call("layer_sprite_create", {Str("sprites"), Real(12), Real(-3), Real(3)})));
  // Stops the test here on a failed create, since everything below works on this id.
  ASSERT_GE(id, 0);
  EXPECT_EQ(Num(Call("layer_sprite_exists", {Real(layer), Real(id)})), 1);
  // A plain number, and the defaults of a new element.
  Held sprite = Call("layer_sprite_get_sprite", {Real(id)});
  EXPECT_EQ(RValue_Kind(&sprite.v), uint32_t(VALUE_REAL));
  // "before" is what the getter must give ahead of the setter call, "value" what it must give
  // after it.
  struct Case {
    const char* setter;
    const char* getter;
    double value, before;
  };
  // The "before" of the sprite, x and y rows (3, 12 and -3) are the arguments of the create call
  // above; the others are the defaults of a new element. The blend default has all 32 bits set and
  // must read as the unsigned 4294967295, not as -1.
  const Case cases[] = {
      {"layer_sprite_change", "layer_sprite_get_sprite", 5, 3},
      {"layer_sprite_speed", "layer_sprite_get_speed", 0.5, 1},
      {"layer_sprite_xscale", "layer_sprite_get_xscale", -2, 1},
      {"layer_sprite_yscale", "layer_sprite_get_yscale", 3, 1},
      {"layer_sprite_angle", "layer_sprite_get_angle", 45, 0},
      {"layer_sprite_blend", "layer_sprite_get_blend", 255, 4294967295.0},
      {"layer_sprite_alpha", "layer_sprite_get_alpha", 1.5, 1},  // not clamped
      {"layer_sprite_index", "layer_sprite_get_index", 5.5, 0},  // not wrapped by the setter
      {"layer_sprite_x", "layer_sprite_get_x", 7, 12},
      {"layer_sprite_y", "layer_sprite_get_y", 9, -3},
  };
  // The rows share one element, so the "before" check also catches spill-over: if setting xscale
  // changed yscale as well, the yscale row would fail before its own setter ran.
  for (const Case& c : cases) {
    EXPECT_EQ(Num(Call(c.getter, {Real(id)})), c.before) << c.getter;
    Call(c.setter, {Real(id), Real(c.value)});
    EXPECT_EQ(Num(Call(c.getter, {Real(id)})), c.value) << c.getter;
  }
  // Another kind's id is silently ignored; counts are checked by name.
  const int32_t tile = int32_t(Num(Call("layer_tile_create", {Real(layer), Real(0), Real(0), Real(1), Real(0),
                                                               Real(0), Real(8), Real(8)})));
  // A tile id given to a sprite setter raises no error. The getter then answers -1, neither the
  // 0.25 just passed nor an alpha of the tile.
  Call("layer_sprite_alpha", {Real(tile), Real(0.25)});
  EXPECT_EQ(Num(Call("layer_sprite_get_alpha", {Real(tile)})), -1);
  EXPECT_EQ(Num(Call("layer_sprite_exists", {Real(layer), Real(tile)})), 0);
  EXPECT_EQ(ErrorOf("layer_sprite_angle", {Real(id)}), "layer_sprite_angle() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_sprite_create", {Str("nowhere"), Real(0), Real(0), Real(0)}),
            "layer_sprite_create() - could not find specified layer in current room\n");

  // Destroyed after the event pass: still found, no longer a sprite.
  Call("layer_sprite_destroy", {Real(id)});
  // Destroying only marks the element at first: its type reads as the sprite kind plus 65536. The
  // sprite getters no longer accept it, so x gives -1 although the element is still in the room.
  EXPECT_EQ(Num(Call("layer_get_element_type", {Real(id)})), LAYER_ELEMENT_SPRITE + 65536);
  EXPECT_EQ(Num(Call("layer_sprite_get_x", {Real(id)})), -1);
  // The test runs the pending pass by hand. Only after it does the lookup by id return null.
  Layer_ProcessPendingDestroy(g_RunRoom);
  EXPECT_EQ(g_RunRoom->GetElementFromID(id), nullptr);
}

TEST_F(LayerElementKinds, ElementsAreFoundByTheirFirstNamesake) {
  const int32_t layer = NewLayer(20, "named");
  // The first element called "Spark" is a sprite; a later particle element of the
  // same name is never found by name.
  const CLayerElementBase* sprite = Named(Layer_NewSpriteElement(), layer, "Spark");
  // The order of these links matters: the sprite has to be the first match for the name. The two
  // names differ in case because the lookup ignores it.
  Named(Layer_NewParticleSystemElement(), layer, "spark");
  CLayerElementBase* text = Named(Layer_NewTextElement(), layer, "Caption");
  struct Case {
    const char* builtin;
    const char* name;
    double expected;
  };
  // The lookup settles on the first element with the name and checks the kind afterwards. "spark"
  // asked for as a particle therefore reaches the sprite and gives -1 instead of going on to the
  // particle element. A name no element has gives -1 too.
  const Case cases[] = {
      {"layer_sprite_get_id", "SPARK", double(sprite->id)},
      {"layer_particle_get_id", "spark", -1},
      {"layer_text_get_id", "caption", double(text->id)},
      {"layer_text_get_id", "Spark", -1},
      {"layer_particle_get_id", "nothing", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Num(Call(c.builtin, {Real(layer), Str(c.name)})), c.expected) << c.builtin << " " << c.name;
  }
}

TEST_F(LayerElementKinds, LegacyTilesReadTheirFieldsOrTheDefaults) {
  const int32_t layer = NewLayer(30, "tiles");
  const int32_t id = int32_t(
      Num(Call("layer_tile_create", {Str("tiles"), Real(4), Real(6), Real(2), Real(1), Real(2), Real(3), Real(4)})));
  ASSERT_GE(id, 0);
  // The region is the last four arguments of the create call, in the same order.
  EXPECT_EQ(Items(Call("layer_tile_get_region", {Real(id)})), "1,2,3,4");
  EXPECT_EQ(Num(Call("layer_tile_get_blend", {Real(id)})), 4294967295.0);
  EXPECT_EQ(Num(Call("layer_tile_get_visible", {Real(id)})), 1);
  struct Case {
    const char* setter;
    double value;
    const char* getter;
    double read;
  };
  // The value read back has its own column because visible is stored as a yes or no: 0.5 reads as
  // 1. The row setting it to 0 comes first, so that 1 cannot be left over from the default.
  const Case cases[] = {
      {"layer_tile_change", 7, "layer_tile_get_sprite", 7},
      {"layer_tile_xscale", 2, "layer_tile_get_xscale", 2},
      {"layer_tile_yscale", -1, "layer_tile_get_yscale", -1},
      {"layer_tile_blend", 255, "layer_tile_get_blend", 255},
      {"layer_tile_alpha", 0.5, "layer_tile_get_alpha", 0.5},
      {"layer_tile_x", 40, "layer_tile_get_x", 40},
      {"layer_tile_y", -8, "layer_tile_get_y", -8},
      {"layer_tile_visible", 0, "layer_tile_get_visible", 0},
      {"layer_tile_visible", 0.5, "layer_tile_get_visible", 1},
  };
  for (const Case& c : cases) {
    Call(c.setter, {Real(id), Real(c.value)});
    EXPECT_EQ(Num(Call(c.getter, {Real(id)})), c.read) << c.setter << " " << c.value;
  }
  Call("layer_tile_region", {Real(id), Real(5), Real(6), Real(7), Real(8)});
  EXPECT_EQ(Items(Call("layer_tile_get_region", {Real(id)})), "5,6,7,8");

  // Defaults for an id no element has.
  const struct {
    const char* getter;
    double value;
  } defaults[] = {{"layer_tile_get_alpha", 0}, {"layer_tile_get_xscale", 1}, {"layer_tile_get_sprite", -1},
                  {"layer_tile_get_visible", 0}, {"layer_tile_get_region", -1}};
  for (const auto& d : defaults) EXPECT_EQ(Num(Call(d.getter, {Real(999999)})), d.value) << d.getter;

  // One argument: any element; two: only a tile on that layer.
  const int32_t sprite = int32_t(Num(Call("layer_sprite_create", {Real(layer), Real(0), Real(0), Real(0)})));
  EXPECT_EQ(Num(Call("layer_tile_exists", {Real(sprite)})), 1);
  EXPECT_EQ(Num(Call("layer_tile_exists", {Real(layer), Real(sprite)})), 0);
  EXPECT_EQ(Num(Call("layer_tile_exists", {Real(layer), Real(id)})), 1);

  // The setters and getters name themselves in quotes; the region builtins do not.
  EXPECT_EQ(ErrorOf("layer_tile_x", {Real(id)}), "\"layer_tile_x\"() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_tile_region", {Real(id)}), "layer_tile_region() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_tile_exists", {}), "layer_tile_exists() - takes one or two parameters");
}

TEST_F(LayerElementKinds, TileDestroyTakesAnyKindAndInstancesAreRead) {
  const int32_t layer = NewLayer(40, "mixed");
  const int32_t text =
      int32_t(Num(Call("layer_text_create", {Real(layer), Real(0), Real(0), Ref(kFontTag, Font()), Str("hi")})));
  // The tile builtin is given a text element and removes it all the same, with no check of the
  // kind.
  Call("layer_tile_destroy", {Real(text)});
  Layer_ProcessPendingDestroy(g_RunRoom);
  EXPECT_EQ(g_RunRoom->GetElementFromID(text), nullptr);

  Call("layer_add_instance", {Real(layer), Real(100001)});
  Held all = Call("layer_get_all_elements", {Real(layer)});
  // The text element is gone by now, so the one left is the element that holds the instance. The
  // assert also guards the read of items[0] below.
  ASSERT_EQ(all.v.arr->length, 1);
  // This is the id of the element on the layer, not the instance id 100001. The next call maps the
  // one to the other.
  const int32_t element = int32_t(all.v.arr->items[0].real);
  Held inst = Call("layer_instance_get_instance", {Real(element)});
  EXPECT_EQ(RValue_Kind(&inst.v), uint32_t(VALUE_REF));
  EXPECT_EQ(int32_t(uint32_t(inst.v.i64)), 100001);
  Held none = Call("layer_instance_get_instance", {Real(999999)});
  // For a missing element the low half is -4, unlike the -1 other getters here use.
  EXPECT_EQ(int32_t(uint32_t(none.v.i64)), -4);
}

TEST_F(LayerElementKinds, TextElementsKeepTheirLooksAndAlignments) {
  const int32_t layer = NewLayer(50, "texts");
  const int32_t id =
      int32_t(Num(Call("layer_text_create", {Str("texts"), Real(3), Real(4), Ref(kFontTag, Font()), Str("Hello")})));
  ASSERT_GE(id, 0);
  EXPECT_EQ(Text(Call("layer_text_get_text", {Real(id)})), "Hello");
  // 16777215 is 0xFFFFFF, so a text element starts with 24 bits set where sprites and tiles start
  // with all 32.
  EXPECT_EQ(Num(Call("layer_text_get_blend", {Real(id)})), 16777215);
  EXPECT_EQ(Num(Call("layer_text_get_framew", {Real(id)})), -1);
  Held font = Call("layer_text_get_font", {Real(id)});
  EXPECT_EQ(RValue_Kind(&font.v), uint32_t(VALUE_REF));
  EXPECT_EQ(int32_t(uint32_t(font.v.i64)), Font());

  struct Case {
    const char* setter;
    double value;
    const char* getter;
  };
  const Case cases[] = {
      {"layer_text_angle", 30, "layer_text_get_angle"},
      {"layer_text_blend", 255, "layer_text_get_blend"},
      {"layer_text_alpha", 0.25, "layer_text_get_alpha"},
      {"layer_text_xorigin", 2, "layer_text_get_xorigin"},
      {"layer_text_yorigin", -2, "layer_text_get_yorigin"},
      {"layer_text_origin", 4, "layer_text_get_origin"},
      {"layer_text_charspacing", 1.5, "layer_text_get_charspacing"},
      {"layer_text_linespacing", 2.5, "layer_text_get_linespacing"},
      {"layer_text_paragraphspacing", 3.5, "layer_text_get_paragraphspacing"},
      {"layer_text_framew", 100, "layer_text_get_framew"},
      {"layer_text_frameh", 50, "layer_text_get_frameh"},
      {"layer_text_wrap", 1, "layer_text_get_wrap"},
      {"layer_text_wrapmode", 2, "layer_text_get_wrapmode"},
  };
  for (const Case& c : cases) {
    Call(c.setter, {Real(id), Real(c.value)});
    EXPECT_EQ(Num(Call(c.getter, {Real(id)})), c.value) << c.setter;
  }
  // The alignments share a word: the vertical one clears the bytes above it.
  auto* e = static_cast<CLayerTextElement*>(g_RunRoom->GetElementFromID(id));
  // Plants a marker in the top byte to show which bytes each setter keeps.
  e->alignment = int32_t(0x7F000000);
  // Only the low byte of 0x102 is taken, so the horizontal alignment becomes 2 and the 0x7F marker
  // stays.
  Call("layer_text_halign", {Real(id), Real(0x102)});
  EXPECT_EQ(e->alignment, int32_t(0x7F000002));
  // The vertical value goes into the second byte: 1 << 8 joined with the 2 already there gives
  // 0x0102, and the marker is lost.
  Call("layer_text_valign", {Real(id), Real(1)});
  EXPECT_EQ(e->alignment, 0x0102);
  Held halign = Call("layer_text_get_halign", {Real(id)});
  // The alignment getters return an int32 value, not a real, so the tests read the i32 field
  // directly.
  EXPECT_EQ(RValue_Kind(&halign.v), uint32_t(VALUE_INT32));
  EXPECT_EQ(halign.v.i32, 2);
  EXPECT_EQ(Call("layer_text_get_valign", {Real(id)}).v.i32, 1);

  Call("layer_text_text", {Real(id), Str("Bye")});
  EXPECT_EQ(Text(Call("layer_text_get_text", {Real(id)})), "Bye");
  EXPECT_EQ(Num(Call("layer_text_exists", {Real(layer), Real(id)})), 1);

  // Defaults for a missing element, and the create messages name "textitem".
  EXPECT_EQ(Num(Call("layer_text_get_alpha", {Real(999999)})), 1);
  EXPECT_EQ(Num(Call("layer_text_get_font", {Real(999999)})), 0);
  EXPECT_EQ(Num(Call("layer_text_get_wrapmode", {Real(999999)})), 0);
  EXPECT_EQ(ErrorOf("layer_text_create", {Real(layer)}), "layer_textitem_create() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_text_create", {Str("nowhere"), Real(0), Real(0), Ref(kFontTag, Font()), Str("x")}),
            "layer_textitem_create() - could not find specified layer in current room\n");
  // Only checks that some error is raised, leaving its wording open.
  EXPECT_NE(ErrorOf("layer_text_font", {Real(id), Ref(kFontTag, 999)}), "");  // a bad font is refused
}

TEST_F(LayerElementKinds, ParticleElementsCarryATransformAndColour) {
  const int32_t layer = NewLayer(60, "fx");
  // The element is linked by hand with no particle system attached, which the reference checks
  // below depend on.
  CLayerElementBase* e = Named(Layer_NewParticleSystemElement(), layer, "burst");
  const int32_t id = e->id;
  EXPECT_EQ(Num(Call("layer_particle_get_id", {Str("fx"), Str("BURST")})), id);
  EXPECT_EQ(Num(Call("layer_particle_get_blend", {Real(id)})), 16777215);
  struct Case {
    const char* setter;
    double value;
    const char* getter;
  };
  const Case cases[] = {
      {"layer_particle_xscale", 2, "layer_particle_get_xscale"}, {"layer_particle_yscale", 3, "layer_particle_get_yscale"},
      {"layer_particle_angle", 90, "layer_particle_get_angle"},  {"layer_particle_blend", 255, "layer_particle_get_blend"},
      {"layer_particle_alpha", 0.5, "layer_particle_get_alpha"}, {"layer_particle_x", 11, "layer_particle_get_x"},
      {"layer_particle_y", 12, "layer_particle_get_y"},
  };
  for (const Case& c : cases) {
    Call(c.setter, {Real(id), Real(c.value)});
    EXPECT_EQ(Num(Call(c.getter, {Real(id)})), c.value) << c.setter;
  }
  // No system behind it: references to -1.
  Held system = Call("layer_particle_get_system", {Real(id)});
  // The reference has its tag in the upper 32 bits and the index in the lower. They are compared
  // separately because the whole value, 0x0100000BFFFFFFFF, is not -1 even though its index is.
  EXPECT_EQ(uint32_t(uint64_t(system.v.i64) >> 32), 0x0100000Bu);
  EXPECT_EQ(int32_t(uint32_t(system.v.i64)), -1);
  Held instance = Call("layer_particle_get_instance", {Real(id)});
  // The instance reference carries a different tag from the system one, so the two stay
  // distinguishable even when both indexes are -1.
  EXPECT_EQ(uint32_t(uint64_t(instance.v.i64) >> 32), 0x04000004u);
  EXPECT_EQ(int32_t(uint32_t(instance.v.i64)), -1);
  // Missing elements give the defaults silently.
  EXPECT_EQ(Num(Call("layer_particle_get_alpha", {Real(999999)})), 0);
  EXPECT_EQ(Num(Call("layer_particle_get_xscale", {Real(999999)})), 1);
  EXPECT_EQ(ErrorOf("layer_particle_x", {Real(id)}), "layer_particle_x() - wrong number of arguments");
}

}  // namespace
