// The game's receive-and-dispatch path per message: a message put into the
// network client's receive buffer and read by the game's compiled readers
// (net_tcpprocess for a reliable killer-chance message and, in a match, for a
// palette through the in-match dispatcher's id table; net_udpprocess for
// another player's state driving its puppet), in the real game data started
// headless. Beside it in the same run: the network extension's own check and
// decode of the same bytes against the message table (plain C++). Figures: ns
// per message.
//
//   cmake --build build/release -j3 --target bench_net_dispatch && build/release/bench/bench_net_dispatch
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "compiled_runner.h"
#include "extensions/quelnet/protocol/codec.h"
#include "game/net/net.h"
#include "harness.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/startup.h"
#include "runtime/input/input_state.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/instance_create.h"
#include "tests/support/loaded_game.h"

namespace {

struct Puppet : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"x"> x{*this};
};

struct Game {
  LoadedGame game;
  kwl::Value buffer;
  uint8_t* memory = nullptr;

  bool Start() {
    g_CommandLine.headless = true;
    g_CommandLine.codeExecution = true;
    bench::PrepareCompiledRunner(nullptr);
    Boot_StartAreas();
    IO_Init();
    std::ifstream in(ORV_BUILD_DIR "/assets/game.unx", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty() || !game.Load(std::move(bytes)) || !PrepareGame() || !game.Start()) return false;
    const game::NetClient client(kwl::Place::Target(game::object::obj_netclient));
    client.state = game::client_state::kMatch;
    buffer = client.buffer.value();
    memory = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    // Six other players' puppets, the sender last.
    for (int nid = 2; nid <= 7; ++nid) {
      const Puppet p(Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0));
      p.master_id = nid;
      p.character = 2;
    }
    return true;
  }
  // One message through the reader of its channel, as the poll loop hands it.
  void Dispatch(const std::vector<uint8_t>& m, bool reliable) {
    std::memcpy(memory, m.data(), m.size());
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    if (reliable) {
      game::net_tcpprocess(buffer);
    } else {
      game::net_udpprocess(buffer);
    }
  }
  void End() {
    game.EndPass();
    Extension_Free();
    DLL_FreeAll();
  }
};

}  // namespace

int main() {
  Game g;
  if (!g.Start()) {
    std::fprintf(stderr, "the game did not start (is %s/assets/game.unx built?)\n", ORV_BUILD_DIR);
    return 1;
  }
  const std::vector<uint8_t> chance = {0, 15, 42};
  // Player 7, a survivor: position, speeds, state, angle, frame, facing, hp,
  // revivals, rings, flags.
  const std::vector<uint8_t> state = {0, 106, 7, 0, 100, 0, 44, 1, 0, 60, 0, 0, 3, 0, 0, 2, 1, 3, 0, 5, 0, 16};
  // Player 7's palette, one colour: a case far down the in-match id table.
  const std::vector<uint8_t> palette = {1, 131, 1, 7, 0, 'b', 'l', 'u', 'e', 0, 4, 255, 0, 0, 255};
  constexpr long kMessages = 20000;
  struct Row {
    const char* what;
    const std::vector<uint8_t>* message;
    quelnet::Channel channel;
  };
  const Row rows[] = {{"reliable 15 (killer chance)", &chance, quelnet::Channel::Reliable},
                      {"reliable 131 in a match (a palette, 6 puppets)", &palette, quelnet::Channel::Reliable},
                      {"unreliable 106 (a player's state, 6 puppets)", &state, quelnet::Channel::Unreliable}};
  std::printf("Game's receive and dispatch, per message\n");
  for (const Row& r : rows) {
    const bool reliable = r.channel == quelnet::Channel::Reliable;
    quelnet::Message decoded;
    const auto [ours, baseline] = bench::paired_ns_per_op(
        [&] {
          for (long i = 0; i < kMessages; ++i) g.Dispatch(*r.message, reliable);
        },
        [&] {
          for (long i = 0; i < kMessages; ++i) {
            quelnet::Decode(quelnet::Direction::ToClient, r.channel, r.message->data(), r.message->size(), &decoded);
            bench::keep(decoded);
          }
        },
        kMessages, 5);
    bench::report(r.what, ours, "the extension's table decode of the same bytes", baseline);
  }
  g.End();
  return 0;
}
