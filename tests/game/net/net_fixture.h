// Fixture of the network client's tests: the game started headless, its
// persistent client object present, and helpers to put bytes into the receive
// buffer, read a build buffer's message back and set the client's state.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/net/net.h"
#include "game/game_session.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance.h"

namespace gametest {

class NetTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_NE(Instance_Resolve(game::object::obj_netclient), nullptr);
    g_NewRoom = ROOM_PENDING_NONE;
  }

  // The cosmetics the identity carries (the unlockables' Create event that
  // sets them is not written yet).
  static void SetCosmetics(double icon, double pet) {
    struct Unlockables : kwl::View {
      Unlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
      Field<"lobbyIcon"> lobbyIcon{*this};
      Field<"pet"> pet{*this};
    };
    Unlockables().lobbyIcon = icon;
    Unlockables().pet = pet;
  }

  static game::NetClient Client() { return game::NetClient(kwl::Place::Target(game::object::obj_netclient)); }

  // The bytes of an engine buffer from 0 to `count`.
  static std::vector<uint8_t> Peek(const kwl::Value& buffer, size_t count) {
    const kwl::Value address = kwl::Call(kwl::kFn<"buffer_get_address">, buffer);
    const auto* p = static_cast<const uint8_t*>(address.ptr);
    return std::vector<uint8_t>(p, p + count);
  }
  // The message written so far into a build buffer (its first buffer_tell bytes).
  static std::vector<uint8_t> Message(const kwl::Value& buffer) {
    return Peek(buffer, size_t(kwl::Call(kwl::kFn<"buffer_tell">, buffer).num().real()));
  }
  struct BuildBuffers : kwl::View {
    BuildBuffers() : View(kwl::Place::Global()) {}
    Field<"tcp_buffer"> tcp{*this};
    Field<"udp_buffer"> udp{*this};
  };
  static kwl::Value TcpBuffer() { return BuildBuffers().tcp.value(); }
  static kwl::Value UdpBuffer() { return BuildBuffers().udp.value(); }

  // The message put at the start of the receive buffer (the rest zeroed, as a
  // fresh buffer is) and read by the reliable dispatch; its result.
  bool Deliver(const std::vector<uint8_t>& message) {
    const kwl::Value buffer = Client().buffer.value();
    const kwl::Value address = kwl::Call(kwl::kFn<"buffer_get_address">, buffer);
    auto* p = static_cast<uint8_t*>(address.ptr);
    std::memset(p, 0, game::buf::kMessageSize);
    if (!message.empty()) std::memcpy(p, message.data(), message.size());
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    return Run([&] { return game::net_tcpprocess(buffer); }).truthy();
  }

  // The message put at the end of the receive buffer and read from there, so
  // that a field past its end reads as a short read does.
  bool DeliverAtEnd(const std::vector<uint8_t>& message) {
    const kwl::Value buffer = Client().buffer.value();
    auto* p = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    const size_t at = game::buf::kMessageSize - message.size();
    std::memset(p, 0, game::buf::kMessageSize);
    std::memcpy(p + at, message.data(), message.size());
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, double(at));
    return Run([&] { return game::net_tcpprocess(buffer); }).truthy();
  }

  // Runs game code, failing the test on a script error instead of ending it.
  template <class F>
  kwl::Value Run(F f) {
    try {
      return f();
    } catch (QkKwLException& e) {
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << "script error: "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
      return kwl::Value();
    }
  }

  static std::vector<uint8_t> U16(int v) { return {uint8_t(v & 0xff), uint8_t((v >> 8) & 0xff)}; }
  static std::vector<uint8_t> S32(int32_t v) {
    const auto u = uint32_t(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  }
  static std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  static std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
  }
};

inline std::string TextOf(const kwl::Value& v) {
  return RValue_Kind(&v) == VALUE_STRING && v.str != nullptr && v.str->text != nullptr ? v.str->text : "<not text>";
}

}  // namespace gametest
