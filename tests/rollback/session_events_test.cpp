/*
 * Feeds hand-built session events to Rollback_HandleSessionEvent and checks what each one leaves
 * behind. An event can print a console line, change the shared g_Glue state, and post a script
 * event whose id and parameter struct are kept in g_Glue.eventId and g_Glue.eventParam. The tests
 * read that struct through the fixture's helpers. Since g_Glue carries over from one event to the
 * next, the order of events inside a test matters.
 */
#include "runtime/rollback/glue/session_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../script/script_test_support.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/rollback_game.h"
#include "runtime/rollback/glue/rollback_players.h"
#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"
#include "support/raised_error.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

// Starts each test from a fresh GlueState with script errors raised, which the damaged preferences
// test relies on.
class RollbackSessionEvents : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    script_test::EnableRaising();
    g_Glue = GlueState();
  }
  void TearDown() override {
    // The mode is switched outside g_Glue, so resetting g_Glue alone would not be enough to turn
    // it off for the next test.
    Rollback_SetRollbackMode(false);
    g_Glue = GlueState();
    InstanceFixture::TearDown();
  }
  // Gives -999 when there is no event struct or no such member. No test expects that number, so a
  // missing member cannot pass as a real value such as the -1 in "to".
  static double Real(const char* name) {
    const RValue* v = g_Glue.eventParam != nullptr ? g_Glue.eventParam->FindMember(name) : nullptr;
    return v != nullptr ? v->real : -999;
  }
  static std::string Text(const char* name) {
    const RValue* v = g_Glue.eventParam != nullptr ? g_Glue.eventParam->FindMember(name) : nullptr;
    return v != nullptr && RValue_Kind(v) == VALUE_STRING ? v->str->text : "<none>";
  }
};

SessionEvent Event(int32_t code) {
  SessionEvent e;
  e.code = code;
  return e;
}

// Runs the codes in sequence on one player, whose status moves from JOINED to INTERRUPTED to
// DISCONNECTED.
TEST_F(RollbackSessionEvents, EachCodeHasItsLineMembersAndEffect) {
  CaptureConsole console;
  g_Glue.players[1].status = "JOINED";

  SessionEvent sync = Event(kEventSynchronizing);
  // Player 1, count 1 of a total of 5, which prints as 20%.
  sync.u.synchronizing = {1, 1, 5};
  Rollback_HandleSessionEvent(sync);
  EXPECT_EQ(console.text, "Synchronizing with player 1, progress: 20%\n");
  EXPECT_EQ(g_Glue.eventId, kEventSynchronizing);
  EXPECT_EQ(Real("total"), 5);
  console.text.clear();
  sync.u.synchronizing.count = 2;  // no line, still an event
  Rollback_HandleSessionEvent(sync);
  EXPECT_EQ(console.text, "");
  EXPECT_EQ(Real("count"), 2);

  SessionEvent chat = Event(kEventChat);
  chat.u.chat.from = 1;
  chat.u.chat.to = -1;
  // The expected text is exactly 128 characters, so the handler has to stop at the end of the
  // field instead of searching for a terminator.
  memset(chat.u.chat.text, 'x', sizeof chat.u.chat.text);  // no end inside the field
  Rollback_HandleSessionEvent(chat);
  EXPECT_NE(console.text.find("Received chat message from player 1 to everyone: \"" + std::string(128, 'x') + "\".\n"),
            std::string::npos);
  EXPECT_EQ(Text("message"), std::string(128, 'x'));
  EXPECT_EQ(Real("to"), -1);

  SessionEvent interrupted = Event(kEventInterrupted);
  interrupted.u.interrupted = {1, 750};
  Rollback_HandleSessionEvent(interrupted);
  EXPECT_NE(console.text.find("Connection to player 1 interrupted, timeout: 750\n"), std::string::npos);
  EXPECT_EQ(g_Glue.players[1].status, "INTERRUPTED");
  EXPECT_EQ(Real("timeout"), 750);

  SessionEvent gone = Event(kEventDisconnected);
  gone.u.disconnected.player = 1;
  // The entry is created first, so that the zero count below shows it was removed and not just
  // absent from the start.
  g_Glue.playerInstances[1] = -1;
  Rollback_HandleSessionEvent(gone);
  EXPECT_EQ(g_Glue.players[1].status, "DISCONNECTED");
  EXPECT_EQ(g_Glue.playerInstances.count(1), 0u);

  SessionEvent other = Event(4242);  // unknown: an empty struct under its id
  Rollback_HandleSessionEvent(other);
  EXPECT_EQ(g_Glue.eventId, 4242);
  ASSERT_NE(g_Glue.eventParam, nullptr);

  SessionEvent ended = Event(kEventGameEnded);
  strcpy(ended.u.ended.text, "server closed");
  Rollback_SetRollbackMode(true);
  // Set before the event, so the false value checked below comes from the handler.
  g_Glue.running = true;
  Rollback_HandleSessionEvent(ended);
  EXPECT_NE(console.text.find("The game has ended. Error: server closed\n"), std::string::npos);
  EXPECT_TRUE(g_Glue.ended);
  EXPECT_FALSE(g_Glue.running);
  EXPECT_FALSE(g_RollbackManagedChecks);
}

TEST_F(RollbackSessionEvents, RunningStartsTheGameWithoutAScriptEventAndTimeSyncSetsTheIdleDeadline) {
  CaptureConsole console;
  // The running event takes its numbers from these fields: two players at 2 bytes each give two
  // player instances and a 4-byte input buffer.
  g_Glue.kind = kKindSyncTest;
  g_Glue.numPlayers = 2;
  g_Glue.localPlayer = 0;
  g_Glue.bytesPerPlayer = 2;
  Rollback_HandleSessionEvent(Event(kEventRunning));
  EXPECT_EQ(console.text, "Game is running! You are player 0.\n");
  EXPECT_TRUE(g_Glue.running);
  // Neither the running nor the time sync event posts a script event, so the parameter stays null
  // until Rollback_PostStartEvent is called below.
  EXPECT_EQ(g_Glue.eventParam, nullptr);  // no rollback event
  EXPECT_EQ(g_Glue.playerInstances.size(), 2u);
  EXPECT_EQ(g_Glue.thisFrameInputs.size(), 4u);

  SessionEvent wait = Event(kEventTimeSync);
  wait.u.timeSync.framesAhead = 6;
  Rollback_HandleSessionEvent(wait);
  EXPECT_GT(g_Glue.idleDeadline, 0);
  EXPECT_EQ(g_Glue.eventParam, nullptr);

  // The first argument shows up in the event as first_start, here 1.
  Rollback_PostStartEvent(true, false);
  EXPECT_EQ(g_Glue.eventId, 0);
  EXPECT_EQ(Real("num_players"), 2);
  EXPECT_EQ(Real("player_id"), 0);
  EXPECT_EQ(Real("first_start"), 1);
}

TEST_F(RollbackSessionEvents, PreferencesFromAPeerAreStoredAndDamagedOnesRaiseTheReadersError) {
  CaptureConsole console;
  QkObjectBase* prefs = Struct_New();
  prefs->AddStringMember("colour", "red", 0);
  RValue value;
  value.kind = VALUE_OBJECT;
  value.flags = 0;
  value.obj = prefs;
  PlayerPrefs record;
  // Packs the struct into the byte form that travels in the event, so the handler must read it
  // back into an equal struct.
  ASSERT_TRUE(Rollback_PrefsFromStruct(&record, &value));
  SessionEvent event = Event(kEventPreferences);
  event.u.prefs.player = 1;
  event.u.prefs.length = int32_t(record.data.size());
  memcpy(event.u.prefs.data, record.data.data(), record.data.size());
  Rollback_HandleSessionEvent(event);
  EXPECT_NE(console.text.find("Preferences set for player 1.\n"), std::string::npos);
  // The bytes arrive as a real struct again, and the player's entry in g_Glue.playerPrefs is
  // marked present.
  const RValue* stored = g_Glue.eventParam->FindMember("preferences");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->kind, VALUE_OBJECT);
  EXPECT_STREQ(stored->obj->FindMember("colour")->str->text, "red");
  EXPECT_TRUE(g_Glue.playerPrefs[1].present);

  // More than the record holds is cut to its size; bytes that are no value
  // raise the reader's error, and read as undefined while errors are swallowed.
  event.u.prefs.length = 100000;
  memset(event.u.prefs.data, 0xEE, sizeof event.u.prefs.data);
  EXPECT_EQ(RaisedErrorOf([&] { Rollback_HandleSessionEvent(event); }), "Invalid RValue in deserialisation.");
  // This flag is global, so it is put back right after the call, before the result is checked.
  g_CodeErrorSwallow = true;
  Rollback_HandleSessionEvent(event);
  g_CodeErrorSwallow = false;
  EXPECT_EQ(g_Glue.eventParam->FindMember("preferences")->kind, VALUE_UNDEFINED);
}

}  // namespace
}  // namespace Rollback
