// The game's own data file declares the network extension: the runner's loader opens
// the library beside it, hands it the interface table and calls its four functions
// with script values the way compiled game code does (texts for the host and the
// buffer addresses, numbers for the rest), against a loopback server end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "extensions/quelnet/protocol/frame.h"
#include "extensions/quelnet/protocol/message_table.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_calls.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/script/function_registry.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"
#include "support/read_file.h"
#include "tests/extensions/loopback_server.h"

namespace {

using namespace script_test;
namespace msg = quelnet::msg;

class RunnerLoadsTheExtension : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old_bundle = LoadSave_GetBundleRoot();
    LoadSave_SetBundleRoot(ORV_BUILD_DIR "/assets/");
    m_file = testsupport::ReadFileBytes(ORV_BUILD_DIR "/assets/game.unx");
    ASSERT_FALSE(m_file.empty());
    ASSERT_TRUE(LoadGameData_PreScan(m_file.data(), m_file.size()));
  }
  void TearDown() override {
    Call("quelnet_reset", {});
    Extension_Free();
    DLL_FreeAll();
    GameData_ForgetTables();
    GameHeader_Free();
    LoadSave_SetBundleRoot(m_old_bundle.c_str());
  }

  // Calls an extension function found by name, as compiled code reaches it.
  double Call(const char* name, std::vector<RValue> args) {
    int32_t index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_TRUE(Extension_Call(nullptr, nullptr, index - 500000, int(args.size()), args.data(), &result)) << name;
    for (RValue& a : args) RValue_Free(&a);
    return RValue_Kind(&result) == VALUE_REAL ? result.real : -1;
  }
  int Poll(uint8_t* buffer) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
      int e = int(Call("quelnet_poll", {Ptr(buffer)}));
      if (e != 0 || std::chrono::steady_clock::now() > until) return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string m_old_bundle;
  std::vector<uint8_t> m_file;
};

TEST_F(RunnerLoadsTheExtension, ConnectsPollsAndSendsThroughTheRunnersCalls) {
  CaptureConsole console;
  orvtest::LoopbackServer server;
  // The four functions are bound under the ids the data file gives them.
  for (const char* name : {"quelnet_connect", "quelnet_send", "quelnet_poll", "quelnet_reset"}) {
    int32_t index = -1;
    ASSERT_TRUE(Function_Find(name, &index)) << name;
    EXPECT_GE(Extension_BoundIndex(index - 500000), 0) << name;
  }
  ASSERT_EQ(Call("quelnet_connect", {Str("127.0.0.1"), Real(server.port())}), 1.0);
  ASSERT_TRUE(server.Accept(3000));
  quelnet::Bytes welcome;
  quelnet::AppendWelcome(welcome, {quelnet::kTransportVersion, 1, 0});
  server.Write(welcome);

  uint8_t buffer[256];
  EXPECT_EQ(Poll(buffer), 1);  // opened
  quelnet::Bytes request;
  const quelnet::Bytes ask{0, msg::kIdentityRequest};
  quelnet::AppendFrame(request, quelnet::FrameType::Reliable, ask.data(), ask.size());
  server.Write(request);
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(Poll(buffer), 3);
  EXPECT_EQ(buffer[1], msg::kIdentityRequest);
  EXPECT_EQ(buffer[2], 0);  // the rest of the buffer is cleared

  // The game sends from its build buffer: the address as a pointer value, the
  // length and the channel as numbers.
  uint8_t build[256] = {0, msg::kReturnToLobby};
  Call("quelnet_send", {Ptr(build), Real(2), Bool(true)});
  quelnet::FrameType type;
  quelnet::Bytes payload;
  ASSERT_TRUE(server.ReadFrame(&type, &payload, 3000));
  EXPECT_EQ(type, quelnet::FrameType::Reliable);
  EXPECT_EQ(payload, (quelnet::Bytes{0, msg::kReturnToLobby}));

  // A connect refused to start gives false, which the game turns into error 0.
  EXPECT_EQ(Call("quelnet_connect", {Str(""), Real(8606)}), 0.0);
  // The library logs through the runner's console, whose table it was handed.
  EXPECT_NE(console.text.find("quelnet: connecting to 127.0.0.1:"), std::string::npos) << console.text;
}

}  // namespace
