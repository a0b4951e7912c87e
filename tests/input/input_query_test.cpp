// Asynchronous dialogs: one shown at a time oldest first, answers completed by the
// dialog layer, and the "Dialog" event's map for each kind.
#include <map>
#include <string>

#include "../run/run_fixture.h"
#include "runtime/input/input_query.h"
#include "runtime/value/string_helpers.h"

using runtest::RunTrace;

namespace {

// What one dialog event carried, copied out of its map. A key the map lacked is missing here too,
// so absent and empty can be told apart.
struct Seen {
  double id = -1;
  std::map<std::string, std::string> texts;
  std::map<std::string, double> numbers;
};

class InputQuery : public RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(runtest::DefaultGame());
    Room_Goto(1);
    // The room change is only requested by the line above and takes effect here; without it there
    // would be no instance to receive the dialog events.
    Run_ApplyRoomChange();  // room 1 has an obj_b, whose event 63 records the maps
    Take();
    On("b.dialog", [this](CInstance*) {
      Seen s;
      s.id = DsMap_GetReal(g_AsyncLoadMap, "id");
      // The keys are looked up before they are read, so a missing key is not recorded as an empty
      // text or a zero.
      for (const char* key : {"result", "username", "password"}) {
        if (DsMap_Find(g_AsyncLoadMap, key) != nullptr) s.texts[key] = DsMap_GetString(g_AsyncLoadMap, key);
      }
      for (const char* key : {"value", "status"}) {
        if (DsMap_Find(g_AsyncLoadMap, key) != nullptr) s.numbers[key] = DsMap_GetReal(g_AsyncLoadMap, key);
      }
      seen.push_back(s);
    });
  }
  void TearDown() override {
    // A test can end with a dialog still waiting, and its request must not stay in the queue for
    // the next test.
    Http_ClearQueue();
    RunTrace::TearDown();
  }
  std::vector<Seen> seen;
};

TEST_F(InputQuery, MessagesShowOneAtATimeAndAnswerInCallOrder) {
  const int32_t a = InputQuery_RequestMessage("Game", "one");
  const int32_t b = InputQuery_RequestMessage("Game", "two");
  const int32_t c = InputQuery_RequestMessage("Game", "three");
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(InputQuery_ShownId(), a);
  // Dispatching while the first dialog is still open must deliver nothing and leave the request
  // waiting.
  Run_HttpAsyncEvents();
  EXPECT_TRUE(seen.empty()) << "nothing is answered yet";

  // Answering and dispatching one request lets the next be shown, so the shown id moves from a to
  // b to c.
  for (int32_t id : {a, b, c}) {
    EXPECT_EQ(InputQuery_ShownId(), id);
    InputQuery_Complete(id, 1, "OK");
    Run_HttpAsyncEvents();
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].id, a);
  EXPECT_EQ(seen[1].id, b);
  EXPECT_EQ(seen[2].id, c);
  EXPECT_EQ(seen[0].numbers["status"], 1);
  EXPECT_TRUE(seen[0].texts.empty()) << "a message map holds only id and status";
  EXPECT_EQ(Http_QueueCount(), 0);
}

TEST_F(InputQuery, AnswersMakeTheMapsOfTheirKinds) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so each case can carry its own
    // request and answer.
    int32_t (*request)();
    void (*answer)(int32_t id);
    std::map<std::string, std::string> texts;
    std::map<std::string, double> numbers;
  };
  // A cancelled input gives an empty result, not the default 7, and a cancelled login has empty
  // texts, not ann and pw. The number is read from the leading digits, so 12abc gives 12. A login
  // answer is split at the #, and a status of 4 follows from the argument 3 with or without a
  // password.
  const Case cases[] = {
      {"integer answered 42", [] { return InputQuery_RequestInput("Game", "How many?", "7"); },
       [](int32_t id) { InputQuery_Complete(id, 1, "42"); }, {{"result", "42"}}, {{"value", 42}, {"status", 1}}},
      {"integer cancelled", [] { return InputQuery_RequestInput("Game", "How many?", "7"); },
       [](int32_t id) { InputQuery_Complete(id, 0, ""); }, {{"result", ""}}, {{"value", 0}, {"status", 0}}},
      {"number with letters", [] { return InputQuery_RequestInput("Game", "How many?", ""); },
       [](int32_t id) { InputQuery_Complete(id, 1, "12abc"); }, {{"result", "12abc"}},
       {{"value", 12}, {"status", 1}}},
      {"question yes", [] { return InputQuery_RequestQuestion("Game", "Sure?"); },
       [](int32_t id) { InputQuery_Complete(id, 1, "1"); }, {{"result", "1"}}, {{"value", 1}, {"status", 1}}},
      {"question no", [] { return InputQuery_RequestQuestion("Game", "Sure?"); },
       [](int32_t id) { InputQuery_Complete(id, 0, ""); }, {{"result", ""}}, {{"value", 0}, {"status", 0}}},
      {"login", [] { return InputQuery_RequestLogin("ann", "pw"); },
       [](int32_t id) { InputQuery_CompleteLogin(id, 3, "bob#secret"); },
       {{"username", "bob"}, {"password", "secret"}}, {{"status", 4}}},
      {"login with an empty password", [] { return InputQuery_RequestLogin("ann", ""); },
       [](int32_t id) { InputQuery_CompleteLogin(id, 3, "bob#"); }, {{"username", "bob"}, {"password", ""}},
       {{"status", 4}}},
      {"login cancelled", [] { return InputQuery_RequestLogin("ann", "pw"); },
       [](int32_t id) { InputQuery_Complete(id, 0, ""); }, {{"username", ""}, {"password", ""}}, {{"status", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records of the previous case are dropped so that the count below means exactly one event
    // for this one.
    seen.clear();
    const int32_t id = c.request();
    c.answer(id);
    Run_HttpAsyncEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, id);
    // Whole maps are compared, so an extra key fails the case just as a missing one does.
    EXPECT_EQ(seen[0].texts, c.texts);
    EXPECT_EQ(seen[0].numbers, c.numbers);
  }
}

TEST_F(InputQuery, CompletionsForUnknownOrFinishedIdsAreIgnored) {
  const int32_t id = InputQuery_RequestQuestion("Game", "Sure?");
  // No request has this id. Neither kind of completion may fall back on the dialog that is shown,
  // which stays open until its own answer below.
  InputQuery_Complete(id + 100, 1, "1");
  InputQuery_CompleteLogin(id + 100, 3, "bob#pw");
  Run_HttpAsyncEvents();
  EXPECT_TRUE(seen.empty());
  InputQuery_Complete(id, 1, "1");
  Run_HttpAsyncEvents();
  InputQuery_Complete(id, 0, "");  // dispatched and gone
  Run_HttpAsyncEvents();
  // The count is still 1: the late answer neither adds an event nor changes the one already
  // delivered.
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(InputQuery, ClearedQueueLeavesNoPendingDialog) {
  InputQuery_RequestMessage("Game", "old");
  // The queue is cleared while the first dialog is still unanswered. If the shown dialog were
  // remembered apart from the queue, the new request would wait behind one that can no longer be
  // answered.
  Http_ClearQueue();
  const int32_t next = InputQuery_RequestMessage("Game", "new");
  EXPECT_EQ(InputQuery_ShownId(), next) << "the cleared request no longer holds the dialog";
}

}  // namespace
