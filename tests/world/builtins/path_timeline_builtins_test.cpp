// Path, time-line and background-element builtins on the live game: what scripts
// read and change through them, the values missing assets give and the errors
// they raise.
#include <string>

#include "builtins/live_game_fixture.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/sprite/sprite.h"
#include "runtime/world/path.h"
#include "runtime/world/timeline.h"

using namespace builtin_test;

namespace {

constexpr int32_t kSpriteTag = 0x01000001;
constexpr int32_t kPathTag = 0x01000004;
constexpr int32_t kTimeLineTag = 0x01000007;

class PathTimeLineBuiltins : public LiveGame {
 protected:
  static int32_t Low(const Held& h) { return int32_t(uint32_t(h.v.i64)); }
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  // A new path with the points (x, y, speed), open and straight; its index.
  static int32_t NewPath(std::initializer_list<CPathPoint> points) {
    Held path = Call("path_add");
    EXPECT_EQ(RValue_Kind(&path.v), uint32_t(VALUE_REF));
    EXPECT_EQ(int32_t(uint64_t(path.v.i64) >> 32), kPathTag);
    const int32_t index = Low(path);
    Call("path_set_closed", {Real(index), Bool(false)});
    for (const CPathPoint& p : points) Call("path_add_point", {Real(index), Real(p.x), Real(p.y), Real(p.speed)});
    return index;
  }
};

TEST_F(PathTimeLineBuiltins, PathQueriesReadTheLiveTable) {
  const int32_t p = NewPath({{0, 0, 100}, {100, 0, 50}, {100, 100, 100}});
  struct Case {
    const char* builtin;
    std::vector<double> extra;
    double expected;
  };
  const Case cases[] = {
      {"path_exists", {}, 1},
      {"path_get_length", {}, 200},
      {"path_get_kind", {}, 0},
      {"path_get_closed", {}, 0},
      {"path_get_precision", {}, 4},
      {"path_get_number", {}, 3},
      {"path_get_point_x", {1}, 100},
      {"path_get_point_speed", {1}, 50},
      {"path_get_point_x", {7}, 0},      // beyond the last point: (0, 0) ...
      {"path_get_point_speed", {7}, 1},  // ... with speed 1
      {"path_get_x", {0.25}, 50},
      {"path_get_y", {0.75}, 50},
      {"path_get_speed", {0.5}, 50},
      {"path_get_x", {2}, 100},  // positions are clamped to 0..1
  };
  for (const Case& c : cases) {
    std::vector<RValue> args{Ref(kPathTag, p)};
    for (double e : c.extra) args.push_back(Real(e));
    EXPECT_DOUBLE_EQ(Num(Call(c.builtin, std::move(args))), c.expected) << c.builtin;
  }
  EXPECT_EQ(Text(Call("path_get_name", {Real(p)})), "__newpath" + std::to_string(p));

  // A deleted path inside the table: the queries give their missing values.
  EXPECT_EQ(Num(Call("path_delete", {Real(p)})), 1);
  EXPECT_EQ(Num(Call("path_exists", {Real(p)})), 0);
  EXPECT_EQ(Num(Call("path_get_length", {Real(p)})), -1);
  EXPECT_EQ(Num(Call("path_get_closed", {Real(p)})), 0);
  EXPECT_EQ(Num(Call("path_get_x", {Real(p), Real(0.5)})), -1);
  EXPECT_EQ(Text(Call("path_get_name", {Real(p)})), "<undefined>");
  Call("path_add_point", {Real(p), Real(1), Real(2), Real(100)});  // an edit of a missing path does nothing
  EXPECT_EQ(Path_Get(p), nullptr);
}

TEST_F(PathTimeLineBuiltins, PathReadsAreStrictExceptForTheProbes) {
  const int32_t p = NewPath({{0, 0, 100}});
  // The probes read quietly: another kind or an index outside the table is "no".
  EXPECT_EQ(Num(Call("path_exists", {Ref(kSpriteTag, p)})), 0);
  EXPECT_EQ(Num(Call("path_exists", {Real(p + 50)})), 0);
  EXPECT_EQ(Text(Call("path_get_name", {Real(p + 50)})), "<undefined>");
  EXPECT_EQ(Num(Call("path_exists", {Undef()})), 0);
  // Quiet as they are, the probes still read a text as a number.
  for (const char* probe : {"path_exists", "timeline_exists", "object_exists", "room_exists"}) {
    EXPECT_EQ(ErrorOf(probe, {Str("abc")}),
              std::string(probe) + " argument 1 incorrect type (string) expecting a Number (QkGI32)");
  }
  // Every other builtin raises the reference errors.
  EXPECT_NE(ErrorOf("path_get_length", {Ref(kSpriteTag, p)}), "");
  EXPECT_NE(ErrorOf("path_get_length", {Real(p + 50)}), "");

  EXPECT_EQ(ErrorOf("path_delete", {Real(p)}), "");
  EXPECT_EQ(ErrorOf("path_delete", {Real(p)}), "Trying to delete non-existing path.");
  EXPECT_EQ(ErrorOf("path_duplicate", {Real(p)}), "Trying to duplicate non-existing path.");
  const int32_t q = NewPath({{5, 5, 100}});
  EXPECT_EQ(ErrorOf("path_append", {Real(p), Real(q)}), "Appending to non-existing path.");
  EXPECT_EQ(ErrorOf("path_assign", {Real(q), Real(p)}), "Error assigning a path.");
  EXPECT_EQ(ErrorOf("path_assign", {Real(q), Real(q)}), "ERROR: Can not assign a path to itself!");
  // A deleted path given as both is missing, not assigned to itself.
  EXPECT_EQ(ErrorOf("path_assign", {Real(p), Real(p)}), "Error assigning a path.");
}

TEST_F(PathTimeLineBuiltins, PathEditsAndCopies) {
  const int32_t p = NewPath({{0, 0, 100}, {10, 0, 100}});
  // path_duplicate gives a plain number, path_add a reference.
  Held copy = Call("path_duplicate", {Real(p)});
  ASSERT_EQ(RValue_Kind(&copy.v), uint32_t(VALUE_REAL));
  const int32_t c = int32_t(copy.v.real);
  Call("path_insert_point", {Real(c), Real(1), Real(5), Real(5), Real(100)});
  Call("path_change_point", {Real(c), Real(0), Real(-5), Real(0), Real(100)});
  Call("path_delete_point", {Real(c), Real(2)});
  EXPECT_EQ(Num(Call("path_get_number", {Real(c)})), 2);
  EXPECT_EQ(Num(Call("path_get_point_x", {Real(c), Real(0)})), -5);
  EXPECT_EQ(Num(Call("path_get_point_y", {Real(c), Real(1)})), 5);
  EXPECT_EQ(Num(Call("path_get_number", {Real(p)})), 2);  // the source is untouched

  Call("path_shift", {Real(p), Real(10), Real(20)});
  EXPECT_EQ(Num(Call("path_get_point_y", {Real(p), Real(1)})), 20);
  Call("path_reverse", {Real(p)});
  EXPECT_EQ(Num(Call("path_get_point_x", {Real(p), Real(0)})), 20);
  Call("path_rescale", {Real(p), Real(2), Real(1)});  // about the centre x = 15
  EXPECT_EQ(Num(Call("path_get_point_x", {Real(p), Real(0)})), 25);
  Call("path_append", {Real(p), Real(c)});
  EXPECT_EQ(Num(Call("path_get_number", {Real(p)})), 4);
  Call("path_set_kind", {Real(p), Real(5)});  // anything but 0 or 1 is straight
  EXPECT_EQ(Num(Call("path_get_kind", {Real(p)})), 0);
  Call("path_set_precision", {Real(p), Real(20)});
  EXPECT_EQ(Num(Call("path_get_precision", {Real(p)})), 8);
  Call("path_assign", {Real(c), Real(p)});
  EXPECT_EQ(Num(Call("path_get_number", {Real(c)})), 4);
  Call("path_clear_points", {Real(p)});
  EXPECT_EQ(Num(Call("path_get_length", {Real(p)})), 0);
}

TEST_F(PathTimeLineBuiltins, TimeLineMomentsStayInStepOrder) {
  Held added = Call("timeline_add");
  ASSERT_EQ(int32_t(uint64_t(added.v.i64) >> 32), kTimeLineTag);
  const int32_t t = Low(added);
  EXPECT_EQ(Text(Call("timeline_get_name", {Real(t)})), "__newtimeline" + std::to_string(t));
  EXPECT_EQ(Num(Call("timeline_max_moment", {Real(t)})), 0);  // no moments yet

  for (int step : {10, 5, 20}) Call("timeline_moment_add_script", {Real(t), Real(step), Real(100000 + step)});
  // A second script at a step replaces the moment's action; the count stays.
  Call("timeline_moment_add_script", {Real(t), Real(10), Real(100042)});
  EXPECT_EQ(Num(Call("timeline_size", {Real(t)})), 3);
  EXPECT_EQ(Num(Call("timeline_max_moment", {Real(t)})), 20);
  const CTimeLine* line = TimeLine_Get(t);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetMomentTime(0), 5);
  EXPECT_EQ(line->GetMomentTime(1), 10);
  EXPECT_EQ(TimeLine_ActionScript(line->GetEvent(1)), 100042);

  Call("timeline_moment_clear", {Real(t), Real(10)});
  Call("timeline_moment_clear", {Real(t), Real(11)});  // no such moment: nothing
  EXPECT_EQ(Num(Call("timeline_size", {Real(t)})), 2);
  Call("timeline_clear", {Real(t)});
  EXPECT_EQ(Num(Call("timeline_size", {Real(t)})), 0);

  EXPECT_EQ(Num(Call("timeline_exists", {Real(t)})), 1);
  EXPECT_EQ(Num(Call("timeline_delete", {Real(t)})), 1);
  EXPECT_EQ(Num(Call("timeline_exists", {Real(t)})), 0);
  EXPECT_EQ(Num(Call("timeline_exists", {Ref(kPathTag, t)})), 0);
  EXPECT_EQ(Num(Call("timeline_size", {Real(t)})), -1);
  EXPECT_EQ(Num(Call("timeline_max_moment", {Real(t)})), -1);
  EXPECT_EQ(Text(Call("timeline_get_name", {Real(t)})), "<undefined>");
  EXPECT_EQ(ErrorOf("timeline_delete", {Real(t)}), "Trying to delete non-existing timeline.");
}

class BackgroundBuiltins : public PathTimeLineBuiltins {
 protected:
  void SetUp() override {
    PathTimeLineBuiltins::SetUp();
    sprite_.frameCount = 4;
    Sprite_Put(0, &sprite_, nullptr, false);
  }
  void TearDown() override {
    Sprite_Init();
    PathTimeLineBuiltins::TearDown();
  }
  CSprite sprite_;
};

TEST_F(BackgroundBuiltins, CreatedBackgroundsStartFromTheirDefaults) {
  Call("layer_create", {Real(100), Str("sky")});
  const int32_t id = int32_t(Num(Call("layer_background_create", {Str("sky"), Real(0)})));
  EXPECT_EQ(Num(Call("layer_background_get_blend", {Real(id)})), 4294967295.0);
  EXPECT_EQ(Num(Call("layer_background_get_alpha", {Real(id)})), 1);
  EXPECT_EQ(Num(Call("layer_background_get_speed", {Real(id)})), 1);
  EXPECT_EQ(Num(Call("layer_background_get_visible", {Real(id)})), 1);
  Held sprite = Call("layer_background_get_sprite", {Real(id)});
  EXPECT_EQ(RValue_Kind(&sprite.v), uint32_t(VALUE_REF));
  EXPECT_EQ(Low(sprite), 0);

  // The index wraps by the sprite's frame count; alpha is not clamped.
  const struct {
    double set, stored;
  } indices[] = {{5.5, 1.5}, {-1, 3}, {2, 2}};
  for (const auto& c : indices) {
    Call("layer_background_index", {Real(id), Real(c.set)});
    EXPECT_DOUBLE_EQ(Num(Call("layer_background_get_index", {Real(id)})), c.stored) << c.set;
  }
  Call("layer_background_alpha", {Real(id), Real(3.5)});
  EXPECT_EQ(Num(Call("layer_background_get_alpha", {Real(id)})), 3.5);
  Call("layer_background_htiled", {Real(id), Bool(true)});
  EXPECT_EQ(Num(Call("layer_background_get_htiled", {Real(id)})), 1);
  Call("layer_background_change", {Real(id), Ref(kSpriteTag, 7)});  // not validated
  EXPECT_EQ(Low(Call("layer_background_get_sprite", {Real(id)})), 7);

  EXPECT_EQ(Num(Call("layer_background_exists", {Str("sky"), Real(id)})), 1);
  EXPECT_EQ(ErrorOf("layer_background_create", {Str("nowhere"), Real(0)}),
            "layer_background_create() - could not find specified layer in current room");
}

// Each builtin names itself in its count message, layer_background_change too
// though it shares layer_background_sprite's body; one argument too few and one
// too many both raise it.
TEST_F(BackgroundBuiltins, EveryBuiltinNamesItselfWhenTheCountIsWrong) {
  const struct {
    const char* name;
    size_t count;
  } cases[] = {
      {"layer_background_get_id", 1},      {"layer_background_exists", 2},      {"layer_background_create", 2},
      {"layer_background_destroy", 1},     {"layer_background_visible", 2},     {"layer_background_htiled", 2},
      {"layer_background_vtiled", 2},      {"layer_background_stretch", 2},     {"layer_background_xscale", 2},
      {"layer_background_yscale", 2},      {"layer_background_blend", 2},       {"layer_background_alpha", 2},
      {"layer_background_speed", 2},       {"layer_background_sprite", 2},      {"layer_background_change", 2},
      {"layer_background_index", 2},       {"layer_background_get_visible", 1}, {"layer_background_get_htiled", 1},
      {"layer_background_get_vtiled", 1},  {"layer_background_get_stretch", 1}, {"layer_background_get_sprite", 1},
      {"layer_background_get_xscale", 1},  {"layer_background_get_yscale", 1},  {"layer_background_get_alpha", 1},
      {"layer_background_get_index", 1},   {"layer_background_get_speed", 1},   {"layer_background_get_blend", 1},
  };
  for (const auto& c : cases) {
    const std::string message = std::string(c.name) + "() - wrong number of arguments";
    EXPECT_EQ(ErrorOf(c.name, std::vector<RValue>(c.count - 1, Real(0))), message);
    EXPECT_EQ(ErrorOf(c.name, std::vector<RValue>(c.count + 1, Real(0))), message);
  }
}

TEST_F(BackgroundBuiltins, TheIdOfALayersBackgroundIsTheLastOneUnlessNamedLikeIt) {
  Call("layer_create", {Real(100), Str("hills")});
  Call("layer_create", {Real(200), Str("other")});
  const int32_t first = int32_t(Num(Call("layer_background_create", {Str("hills"), Real(0)})));
  const int32_t second = int32_t(Num(Call("layer_background_create", {Str("hills"), Real(0)})));
  EXPECT_NE(first, second);
  // New elements join the front of the layer's list: the first made is the last.
  EXPECT_EQ(Num(Call("layer_background_get_id", {Str("hills")})), first);
  EXPECT_EQ(Num(Call("layer_background_get_id", {Str("other")})), -1);
  // An element of another layer does not exist on this one.
  EXPECT_EQ(Num(Call("layer_background_exists", {Str("other"), Real(first)})), 0);
  // Missing elements leave -1 and change nothing.
  EXPECT_EQ(Num(Call("layer_background_get_alpha", {Real(999999)})), -1);
  EXPECT_EQ(Num(Call("layer_background_visible", {Real(999999), Bool(false)})), -1);

  // In the running room destruction waits for the end of the event pass.
  Call("layer_background_destroy", {Real(first)});
  Layer_ProcessPendingDestroy(Layer_GetTargetRoom());
  EXPECT_EQ(Num(Call("layer_background_get_id", {Str("hills")})), second);
}

// Until the event pass ends, a background queued for removal is still found by
// every background builtin; only its kind word says it waits.
TEST_F(BackgroundBuiltins, AQueuedBackgroundIsStillFoundUntilThePassEnds) {
  Call("layer_create", {Real(100), Str("dunes")});
  const int32_t id = int32_t(Num(Call("layer_background_create", {Str("dunes"), Real(0)})));
  Call("layer_background_alpha", {Real(id), Real(0.25)});
  Call("layer_background_destroy", {Real(id)});
  EXPECT_EQ(Num(Call("layer_get_element_type", {Real(id)})), 1 + 65536);
  EXPECT_EQ(Num(Call("layer_background_get_alpha", {Real(id)})), 0.25);
  Call("layer_background_alpha", {Real(id), Real(0.5)});
  EXPECT_EQ(Num(Call("layer_background_get_alpha", {Real(id)})), 0.5);
  EXPECT_EQ(Num(Call("layer_background_exists", {Str("dunes"), Real(id)})), 1);
  EXPECT_EQ(Num(Call("layer_background_get_id", {Str("dunes")})), id);
  Layer_ProcessPendingDestroy(Layer_GetTargetRoom());
  EXPECT_EQ(Num(Call("layer_background_get_alpha", {Real(id)})), -1);
  EXPECT_EQ(Num(Call("layer_background_exists", {Str("dunes"), Real(id)})), 0);
  EXPECT_EQ(Num(Call("layer_background_get_id", {Str("dunes")})), -1);
}

}  // namespace
