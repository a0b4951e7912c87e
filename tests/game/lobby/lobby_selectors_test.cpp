// The server's requests to open a player selector in the lobby: vote to kick,
// ban, kick and op, each a selector that will send its own message id, with
// the chat line's typed text emptied.
#include "game/lobby/lobby_fixture.h"

namespace {

using gametest::LobbyTest;
using gametest::TextOf;
using kwl::Value;

struct Typed : kwl::View {
  Typed() : View(kwl::Place::Builtins()) {}
  Field<"keyboard_string"> keyboard_string{*this};
};

TEST_F(LobbyTest, EachSelectorMessageOpensASelectorThatSendsItsId) {
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    double packet;
  };
  const Case cases[] = {
      {"vote to kick", {0, 17}, 127}, {"ban", {0, 18}, 128},        {"kick", {0, 19}, 129},
      {"op", {0, 20}, 130},           {"relayed kick", {1, 19}, 129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterLobby();
    Typed().keyboard_string = "half a line";
    Deliver(c.message);
    CInstance* selector = Instance_Resolve(game::lobby::object::obj_lobby_votekick);
    ASSERT_NE(selector, nullptr);
    struct Selector : kwl::View {
      using View::View;
      Field<"packet"> packet{*this};
    };
    EXPECT_EQ(Selector(selector).packet.num().real(), c.packet);
    EXPECT_EQ(TextOf(Typed().keyboard_string.value()), "");
    Run([&] {
      kwl::Frame frame("test", ClientInstance(), ClientInstance());
      kwl::instance_destroy(kwl::ObjectRef(game::lobby::object::obj_lobby_votekick));
      return Value();
    });
  }
}

}  // namespace
