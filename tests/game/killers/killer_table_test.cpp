// The killer vocabulary: the object of a killer index, the animation table,
// the kill confirmation (taunt and message 88) and the killer's cry.
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/killers/killer.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

// Undefined and booleans are told apart by kind first, since as numbers they would look like any
// other value. Whole numbers print without decimals, so 78 becomes "78".
std::string TableText(const RValue* v) {
  if (RValue_Kind(v) == VALUE_UNDEFINED) return "undefined";
  if (RValue_Kind(v) == VALUE_BOOL) return RValue_ToBool(v) ? "true" : "false";
  char text[32];
  std::snprintf(text, sizeof text, "%g", RValue_ToReal(v));
  return text;
}

// Builds one log entry from the name and the arguments, such as "emit_at 133 12", and hands back
// the result slot untouched.
RValue* TableRecord(const char* what, RValue* result, int argc, RValue** args) {
  std::string call = what;
  for (int i = 0; i < argc; ++i) call += " " + TableText(args[i]);
  Recorded().calls.push_back(call);
  return result;
}
RValue* RecordEmitAt(CInstance*, CInstance*, RValue* r, int argc, RValue** args) { return TableRecord("emit_at", r, argc, args); }
RValue* RecordPlay3d(CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
  // The emitter is the puppet's own; only the sound and its settings are compared.
  return TableRecord("play3d", r, argc - 1, args + 1);
}
RValue* RecordEmit(CInstance*, CInstance*, RValue* r, int argc, RValue** args) { return TableRecord("emit", r, argc, args); }

struct TablePuppet : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
};
struct Local : kwl::View {
  using View::View;
  Field<"hp"> hp{*this};
};
// Object 205 holds the id of the killer's player, which the kill confirmation matches against the
// master_id of the puppets.
struct Client : kwl::View {
  Client() : View(kwl::Place::Target(205)) {}
  Field<"exeId"> exeId{*this};
};

// The sound scripts are doubled for each test here, so taunts and cries end up in the call log
// instead of being played or sent.
class KillerTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit_at", RecordEmitAt));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_audio_play_3d", RecordPlay3d));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", RecordEmit));
  }
  // The doubles are removed while the scene still exists, before the base class takes it down.
  void TearDown() override {
    m_doubles.clear();
    SceneTest::TearDown();
  }
  static std::string Call(RValue* (*script)(CInstance*, CInstance*, RValue*, int, RValue**),
                          std::vector<Value> args) {
    // The pointers refer to the elements of args, which is a copy owned by this call and is not
    // resized, so they hold until the script returns.
    std::vector<RValue*> argv;
    for (Value& a : args) argv.push_back(&a);
    Value result;
    script(nullptr, nullptr, &result, int(argv.size()), argv.data());
    return TableText(&result);
  }

 private:
  std::vector<std::unique_ptr<ScriptDouble>> m_doubles;
};

TEST_F(KillerTest, TheKillerIndexNamesItsObject) {
  kwl::Frame frame("test", nullptr, nullptr);
  struct Case {
    std::vector<Value> args;
    std::string object;
  };
  // The objects do not follow the order of the indexes. An index a millionth above 1 still counts
  // as 1, and an index outside 0 to 3 or no argument at all gives undefined.
  const Case cases[] = {
      {{Value(0)}, "78"},        {{Value(1)}, "37"},        {{Value(2)}, "87"},
      {{Value(3)}, "83"},        {{Value(1.000001)}, "37"}, {{Value(4)}, "undefined"},
      {{Value(-1)}, "undefined"}, {{}, "undefined"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.object);
    EXPECT_EQ(Call(kwl_Script_player_getexe, k.args), k.object);
  }
}

TEST_F(KillerTest, TheAnimationTableHasEveryKillersRows) {
  kwl::Frame frame("test", nullptr, nullptr);
  const Value map = kwl::Call(kwl::kFn<"variable_global_get">, "player_exesanims");
  struct Row {
    // The key is the killer index in the map, and the index is a place in that killer's array of
    // sprites.
    int key, index, sprite;
  };
  // The sample includes the last entry of each array: 39, 49, 21 and 20 for killers 0 to 3.
  const Row rows[] = {{0, 0, 356},  {0, 19, 376}, {0, 23, 362}, {0, 26, 362}, {0, 32, 362}, {0, 39, 367},
                      {1, 15, 147}, {1, 24, 166}, {1, 25, 163}, {1, 32, 163}, {1, 49, 163}, {2, 21, 419},
                      {3, 13, 379}, {3, 20, 395}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.key) + "/" + std::to_string(r.index));
    const Value sprites = kwl::Call(kwl::kFn<"ds_map_find_value">, map, r.key);
    EXPECT_EQ(kwl::array_get(sprites, r.index).num().real(), r.sprite);
  }
  // The arrays differ in length, so an index that is valid for killer 1 can lie beyond the end for
  // the others.
  const int lengths[] = {40, 50, 22, 21};
  for (int key = 0; key < 4; ++key) {
    const Value sprites = kwl::Call(kwl::kFn<"ds_map_find_value">, map, key);
    EXPECT_EQ(kwl::array_length(sprites).real(), lengths[key]);
  }
}

TEST_F(KillerTest, ALethalHurtIsConfirmedToTheKillerOnly) {
  struct Case {
    const char* what;
    double hp;
    int character, killer;
    bool killerHasPuppet;
    // A confirmed kill sends the message; a taunt adds two sound calls before it.
    bool confirmed, taunted;
  };
  // The limit is hp 0 or less. A kill is confirmed just when a puppet with the killer's id exists
  // and shows character 0; an unknown killer index costs the taunt but not the message.
  const Case cases[] = {
      {"hp exactly 0", 0, 0, 2, true, true, true},
      {"hp 0.5 is not lethal", 0.5, 0, 2, true, false, false},
      {"an unknown killer: the message without a taunt", -10, 0, 5, true, true, false},
      {"the killer's player shows no killer", 0, 3, 2, true, false, false},
      {"the killer has no puppet", 0, 0, 2, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* local = StandOnFloor(kAmy, 500);
    kwl::Frame frame("test", local, local);
    Local(local).hp = k.hp;
    Client().exeId = 12;
    // A survivor's puppet first, then the killer's (when it has one).
    for (int id : {11, 12}) {
      if (id == 12 && !k.killerHasPuppet) continue;
      CInstance* p = Instance_CreateDepth(223, 0, nullptr, nullptr, 700, 300);
      const TablePuppet v(p);
      // The ids differ, and the survivor's puppet is made first, so taking the first puppet found
      // would give the wrong player.
      v.master_id = id;
      v.character = id == 12 ? k.character : 2;
      v.exeCharacter = id == 12 ? k.killer : -1;
    }
    // Both logs are emptied after the scene is built, so they hold what the script under test does
    // and nothing from the setup.
    Recorded().calls.clear();
    Recorded().messages.clear();
    Call(kwl_Script_scr_exe_checkwin, {});
    const auto& calls = Recorded().calls;
    if (!k.confirmed) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.back(), "message 88");
      ASSERT_EQ(Recorded().messages.size(), 1u);
      EXPECT_EQ(Recorded().messages[0], (std::vector<int>{1, 88, 12, 0, 0}));  // the killer's id, code 0
      // Three calls are the sound sent to the killer, the same sound played here and the message;
      // without a taunt the message stands alone.
      EXPECT_EQ(calls.size(), k.taunted ? 3u : 1u);
    }
    // The size is tested again because a failed EXPECT does not stop the test, and the entries
    // read below must exist.
    if (k.taunted && calls.size() == 3) {
      // exetior's taunts are sounds 131 to 136; the same one both ways.
      const std::string emit = calls[0], play = calls[1];
      // "emit_at " is eight characters long, so the number starts at position 8 and stoi stops at
      // the next space: "emit_at 133 12" gives 133.
      const int sound = std::stoi(emit.substr(8));
      EXPECT_GE(sound, 131);
      EXPECT_LE(sound, 136);
      // The taunt is picked from a range, so the expected texts are built from the sound found.
      // This also checks that it goes to player 12.
      EXPECT_EQ(emit, "emit_at " + std::to_string(sound) + " 12");
      EXPECT_EQ(play, "play3d " + std::to_string(sound) + " 0 false");
    }
    ClearScene();
  }
}

TEST_F(KillerTest, TheStunnedKillerCriesItsOwnCry) {
  kwl::Frame frame("test", nullptr, nullptr);
  // Indexes on either side of the four killers, -1 and 4, must stay silent.
  const struct {
    double killer;
    std::vector<std::string> calls;
  } cases[] = {{0, {"emit 112"}}, {1, {"emit 77"}}, {2, {"emit 145"}}, {3, {"emit 127"}}, {-1, {}}, {4, {}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.killer);
    game::global.exeCharacter = k.killer;
    Recorded().calls.clear();
    // The script takes no arguments; the killer is chosen through the global set above.
    Call(kwl_Script_scr_exe_stunsound, {});
    EXPECT_EQ(Recorded().calls, k.calls);
  }
}

}  // namespace
