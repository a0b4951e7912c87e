// The puppet drawn in the room: the sprite its character and state pick from
// the game's animation tables, the body and its overlays (potato, cheat
// marker, zipline handle, charge meter, egg's field, sally's shield) and the
// after-image rhythm.
#include <functional>
#include <string>
#include <vector>

#include "../draw_recorder.h"
#include "../scene.h"
#include "../script_double.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"

// Runs the puppet's two draw handlers directly on instances made for one case. Draw_72 chooses
// sprite_index, and its tests compare that with the sprite looked up in the game's own animation
// tables. Draw_0 draws the body and then any overlay, which a DrawRecorder collects in drawing
// order. The two are tested apart, so a Draw_0 case sees the sprite that Make assigned and not one
// from the tables. ClearScene removes the puppet between the cases of a loop.
void kwl_Object_obj_player_puppet_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_player_puppet_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using kwl::Call;
using kwl::kFn;
using kwl::Value;

// Sprite indices. kKept is what Make gives a puppet, so finding it afterwards means the handler
// left the sprite alone; kBody is expected in its place for a potato holder in Draw_72 and for a
// cheater in Draw_0.
constexpr int kBody = 601, kPotatoTimer = 441, kCheat = 812, kZipline = 98, kCharge = 854, kEggField = 312,
              kSallyShield = 796, kSallyExeShield = 797, kKept = 844;

// Reads the animation tables from the global scope by name, so the expected sprites follow the
// game's data and need no copy here.
struct Tables : kwl::View {
  Tables() : View(kwl::Place::Global()) {}
  Field<"player_anims"> player_anims{*this};
  Field<"player_eanims"> player_eanims{*this};
  Field<"player_exesanims"> player_exesanims{*this};
};

struct Drawn : game::Puppet {
  using Puppet::Puppet;
  Field<"image_alpha"> image_alpha{*this};
};

// The table's sprite for (key, index), or -1 when it has none.
double TableSprite(const Value& table, double key, double index) {
  // A key the map lacks gives a value that is not an array, which the next line turns into -1.
  const Value sprites = Call(kFn<"ds_map_find_value">, table, key);
  if (!Call(kFn<"is_array">, sprites).truthy()) return -1;
  if (index < 0 || index >= kwl::array_length(sprites).real()) return -1;
  return kwl::array_get(sprites, int32_t(index)).num().real();
}

// Shared by the tests of this file, so a test that counts sets it back to 0 first.
int AfterImages = 0;
RValue* CountAfterImage(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++AfterImages;
  return result;
}

class PuppetDrawTest : public SceneTest {
 protected:
  // The fractions .75 and .5 separate overlays drawn at whole pixels from those drawn at the exact
  // place. The killer number goes to exeCharacter, which the cases pair with character 0.
  CInstance* Make(double character, double killer = 0) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    kwl::Frame frame("test", i, i);
    const Drawn p(i);
    p.character = character;
    p.exeCharacter = killer;
    p.x = 100.75;
    p.y = 200.5;
    p.sprite_index = kwl::SpriteRef(kKept);
    return i;
  }
  // Runs Draw_72 alone and returns the sprite it left on the instance.
  static double Sprite(CInstance* i) {
    kwl_Object_obj_player_puppet_Draw_72(i, i);
    kwl::Frame frame("test", i, i);
    return Num(game::Puppet(i).sprite_index);
  }
};

// Covers which table is used and what happens outside it. Slime mode shifts the index by 25, so
// state 1 reads entry 26. Two revivals switch to player_eanims, while one does not. A key or index
// the tables lack must leave the sprite unchanged.
TEST_F(PuppetDrawTest, DrawBeginPicksTheSpriteOfTheCharacterAndState) {
  kwl::Frame frame("test", nullptr, nullptr);
  const Tables tables;
  const Value anims = tables.player_anims.value(), eanims = tables.player_eanims.value(),
              exes = tables.player_exesanims.value();
  struct Case {
    const char* what;
    double character, killer, state, revivalTimes;
    bool slime, potater;
    double expected;
  };
  const Case cases[] = {
      {"knux running", 2, 0, 2, 0, false, false, TableSprite(anims, 2, 2)},
      {"tails revived once keeps its look", 1, 0, 0, 1, false, false, TableSprite(anims, 1, 0)},
      {"sally revived twice takes the second set", 6, 0, 3, 2, false, false, TableSprite(eanims, 6, 3)},
      {"the exeller idle", 0, 3, 0, 0, false, false, TableSprite(exes, 3, 0)},
      {"chaos in slime mode, state 1", 0, 1, 1, 0, true, false, TableSprite(exes, 1, 26)},
      {"the potato holder", 3, 0, 2, 0, false, true, kBody},
      {"a state past the table", 4, 0, 500, 0, false, false, kKept},
      {"a negative state", 4, 0, -1, 0, false, false, kKept},
      {"a killer the table lacks", 0, 9, 0, 0, false, false, kKept},
      {"a character the table lacks", 9, 0, 0, 0, false, false, kKept},
      {"no character, even holding the potato", -1, 0, 0, 0, false, true, kKept},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = Make(k.character, k.killer);
    const Drawn p(i);
    p.state = k.state;
    p.revivalTimes = k.revivalTimes;
    p.slimeMode = k.slime;
    p.potater = k.potater;
    // Stops a case whose table entry does not exist, since -1 would otherwise be compared as if it
    // were a sprite.
    ASSERT_NE(k.expected, -1) << "the table must hold the sprite the case expects";
    EXPECT_EQ(Sprite(i), k.expected);
    ClearScene();
  }
  // A chaos slime state past its array leaves the sprite as it was.
  CInstance* i = Make(0, 1);
  const Drawn p(i);
  p.slimeMode = true;
  // The state equals the array's length, so with the slime shift the index lies past the end
  // whatever the length is.
  p.state = kwl::array_length(Call(kFn<"ds_map_find_value">, exes, 1));
  EXPECT_EQ(Sprite(i), kKept);
}

TEST_F(PuppetDrawTest, TheBodyAndTheOverlaysOfEachKind) {
  struct Drawing {
    int sprite;
    double frame, x, y;
  };
  struct Case {
    const char* what;
    double character, killer, state;
    // Sets the fields that only this case needs, after the character and state are in place.
    std::function<void(const Drawn&)> set;
    std::vector<Drawing> drawn;  // after the body
    int body;
  };
  // The puppet stands at (100.75, 200.5): whole pixels (100, 200).
  const Case cases[] = {
      {"a plain survivor", 2, 0, 0, [](const Drawn&) {}, {}, kKept},
      {"the potato holder", 2, 0, 0,
       [](const Drawn& p) {
         p.potater = true;
         p.potatoTimer = 3;
       },
       {{kPotatoTimer, 3, 100, 200}}, kKept},
      {"a cheater, marked at its exact place", 2, 0, 0, [](const Drawn& p) { p.is_cheating = 1; },
       {{kCheat, 0, 100.75, 200.5}}, kBody},
      {"tails on a zipline", 1, 0, 16, [](const Drawn&) {}, {{kZipline, 0, 88, 170}}, kKept},
      {"amy on a zipline", 4, 0, 17, [](const Drawn&) {}, {{kZipline, 0, 88, 160}}, kKept},
      {"chaos on a zipline", 0, 1, 20, [](const Drawn&) {}, {{kZipline, 0, 88, 159}}, kKept},
      {"the exe in chaos's zipline state has none", 0, 0, 20, [](const Drawn&) {}, {}, kKept},
      {"knux gliding has no handle", 2, 0, 16, [](const Drawn&) {}, {}, kKept},
      {"knux on a zipline", 2, 0, 17, [](const Drawn&) {}, {{kZipline, 0, 88, 159}}, kKept},
      {"tails charging 150 steps", 1, 0, 0, [](const Drawn& p) { p.tailsCharge = 150; },
       {{kCharge, 50, 124.75, 200.5}}, kKept},
      {"tails charging 21 steps", 1, 0, 0, [](const Drawn& p) { p.tailsCharge = 21; },
       {{kCharge, 6, 124.75, 200.5}}, kKept},
      {"egg's field while attacking", 3, 0, 0, [](const Drawn& p) { p.isAttacking = true; },
       {{kEggField, -1, 100, 200}}, kKept},
      {"sally's shield", 6, 0, 0, [](const Drawn& p) { p.sallyShield = true; },
       {{kSallyShield, -1, 100, 200}}, kKept},
      {"demonized sally's shield", 6, 0, 0,
       [](const Drawn& p) {
         p.sallyShield = true;
         // Two revivals switch the shield sprite from 796 to 797; sallyShield is the same in both
         // cases.
         p.revivalTimes = 2;
       },
       {{kSallyExeShield, -1, 100, 200}}, kKept},
      {"a character out of range draws no overlay", 8, 0, 16, [](const Drawn&) {}, {}, kKept},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = Make(k.character, k.killer);
    const Drawn p(i);
    p.state = k.state;
    k.set(p);
    DrawRecorder recorder;
    // Draw_72 is not run here, so the body stays kKept except for the cheater. The zipline handles
    // sit 12 left of whole pixel 100 and 30, 40 or 41 above 200; the charge meter sits 24 right of
    // the exact x, 100.75.
    kwl_Object_obj_player_puppet_Draw_0(i, i);
    const std::vector<DrawnSprite>& drawn = DrawRecorder::Drawn();
    // The body plus the overlays. It must stop the test on a mismatch, because the lines below
    // index the list.
    ASSERT_EQ(drawn.size(), k.drawn.size() + 1);
    EXPECT_EQ(drawn[0].sprite, k.body);
    EXPECT_EQ(drawn[0].x, 100);
    EXPECT_EQ(drawn[0].y, 200);
    for (size_t d = 0; d < k.drawn.size(); ++d) {
      EXPECT_EQ(drawn[d + 1].sprite, k.drawn[d].sprite);
      // A frame of -1 in the table means that the exact frame is not fixed, only its upper bound.
      if (k.drawn[d].frame >= 0) {
        EXPECT_EQ(drawn[d + 1].frame, k.drawn[d].frame);
      } else {
        EXPECT_LT(drawn[d + 1].frame, 41);  // the shields' 41 frames
      }
      EXPECT_EQ(drawn[d + 1].x, k.drawn[d].x);
      EXPECT_EQ(drawn[d + 1].y, k.drawn[d].y);
    }
    ClearScene();
  }
}

TEST_F(PuppetDrawTest, AGlidingKnuxFacesRightAndKeepsIt) {
  CInstance* i = Make(2);
  const Drawn p(i);
  p.state = 16;
  p.image_xscale = -1;
  DrawRecorder recorder;
  kwl_Object_obj_player_puppet_Draw_0(i, i);
  // The turn shows in the drawn scale and is also written back to the puppet, so it outlasts this
  // draw.
  EXPECT_EQ(DrawRecorder::Drawn().at(0).xscale, 1);
  EXPECT_EQ(Num(p.image_xscale), 1);
}

TEST_F(PuppetDrawTest, AfterImagesComeEveryThirdFrameWhileTheEffectIsOn) {
  // Routes the script's calls to the counter for as long as this object lives.
  ScriptDouble fade("kwl_Script_scr_effect_fade_quick", CountAfterImage);
  CInstance* i = Make(4);
  const Drawn p(i);
  DrawRecorder recorder;
  AfterImages = 0;
  std::vector<int> made;
  for (int f = 0; f < 7; ++f) {
    p.effect = f != 3;  // a frame with the effect off keeps the count
    kwl_Object_obj_player_puppet_Draw_0(i, i);
    made.push_back(AfterImages);
  }
  // Images come at counts 0 and 3. Frames 0 to 2 raise the count to 3, frame 3 is off and adds
  // nothing, and frame 4 makes the second image. If the off frame counted, the second image would
  // come only at frame 6.
  const std::vector<int> expected = {1, 1, 1, 1, 2, 2, 2};
  EXPECT_EQ(made, expected);
  EXPECT_EQ(Num(p.effectTimer), 6);
}

}  // namespace
