// Scene fixture of the stage objects: the scene's match with the network
// client in the match state, in-match messages put into its receive buffer
// and read by its reliable dispatch, remote puppets, and a record of the
// scripts the objects call (effects, slows, instant kills, achievement pop-ups).
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/stage/stage.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/exception.h"
#include "runtime/value/instance.h"

namespace gametest {

inline std::string ArgText(const RValue* v) {
  if (RValue_Kind(v) == VALUE_UNDEFINED) return "undefined";
  if (RValue_Kind(v) == VALUE_BOOL) return RValue_ToBool(v) ? "true" : "false";
  char text[32];
  std::snprintf(text, sizeof text, "%g", RValue_ToReal(v));
  return text;
}

template <const char* kName>
RValue* RecordCall(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::string call = kName;
  for (int i = 0; i < argc; ++i) call += " " + ArgText(args[i]);
  Recorded().calls.push_back(call);
  return result;
}
inline constexpr char kEffect[] = "effect", kSlow[] = "slow", kInstakill[] = "instakill", kShow[] = "show",
                      kSave[] = "save";

class StageTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().exeId = 5;
    const kwl::Value show = kwl::MethodOf(&RecordCall<kShow>, nullptr);
    const kwl::Value save = kwl::MethodOf(&RecordCall<kSave>, nullptr);
    struct Records : kwl::View {
      Records() : View(kwl::Place::Target(game::stage::object::obj_achivements)) {}
      Field<"show"> show{*this};
      Field<"save"> save{*this};
      Field<"rBlackRings"> rBlackRings{*this};
      Field<"rEggTrack"> rEggTrack{*this};
      Field<"rExeEggTrack"> rExeEggTrack{*this};
      Field<"wasHurt"> wasHurt{*this};
    } records;
    records.show = show;
    records.save = save;
    records.rBlackRings = 0;
    records.rEggTrack = 0;
    records.rExeEggTrack = 0;
    records.wasHurt = false;
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_effect_quick", &RecordCall<kEffect>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_slow", &RecordCall<kSlow>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_instakill", &RecordCall<kInstakill>));
  }
  void TearDown() override {
    m_doubles.clear();
    SceneTest::TearDown();
  }

  static game::NetClient Client() { return game::NetClient(kwl::Place::Target(game::object::obj_netclient)); }

  // The message (flag byte, id, fields) read by the client's reliable
  // dispatch; its result. The rest of the receive buffer is zeroed.
  bool Deliver(const std::vector<int>& message) {
    const kwl::Value buffer = Client().buffer.value();
    auto* p = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(p, 0, game::buf::kMessageSize);
    for (size_t i = 0; i < message.size(); ++i) p[i] = uint8_t(message[i]);
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    try {
      return game::net_tcpprocess(buffer).truthy();
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in message " << (message.size() > 1 ? message[1] : -1);
      return false;
    }
  }
  double ReadPosition() { return kwl::Call(kwl::kFn<"buffer_tell">, Client().buffer.value()).num().real(); }

  static CInstance* Make(int32_t object, double x, double y) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
  }
  // A remote player's puppet as the network client makes it.
  static CInstance* MakePuppet(double nid, int character, const char* palette = "", bool demonized = false) {
    CInstance* i = Make(game::stage::object::obj_player_puppet, 1500, 100);
    kwl::Frame frame("test", i, i);
    const game::stage::StagePuppet puppet(i);
    puppet.master_id = nid;
    puppet.character = character;
    puppet.palleteName = palette;
    puppet.isDemonized = demonized;
    // The puppet's step sets its demon flag again from its revivals.
    struct Revivals : kwl::View {
      using View::View;
      Field<"revivalTimes"> revivalTimes{*this};
    };
    Revivals(i).revivalTimes = demonized ? 2 : 0;
    return i;
  }
  // The instances of an object, in instance order.
  static std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> out;
    kwl::Frame frame("test", nullptr, nullptr);
    const double n = kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real();
    for (int k = 0; k < int(n); ++k) {
      const kwl::Value id = kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(object), k);
      out.push_back(CInstance_Find(int32_t(id.num().real())));
    }
    return out;
  }
  // The messages the game sent with that id.
  static std::vector<std::vector<int>> Sent(int id) {
    std::vector<std::vector<int>> out;
    for (const auto& m : Recorded().messages)
      if (m.size() > 1 && m[1] == id) out.push_back(m);
    return out;
  }
  static int Calls(const std::string& prefix) {
    int n = 0;
    for (const auto& c : Recorded().calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  // The doubles need the loaded game's rows: made after it starts, gone before it ends.
  std::vector<std::unique_ptr<ScriptDouble>> m_doubles;
};

}  // namespace gametest
