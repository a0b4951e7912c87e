/*
 * Checks saving and loading buffers in the background, from the request to the Save-Load event
 * that reports it. A request, alone or as a group, waits in a queue until Run_HttpAsyncEvents
 * handles it and runs its callback. Capture is that callback for the direct C++ calls: it lets the
 * real handler build the event's map and copies the map's values to g_seen, which the tests read
 * afterwards. Calls through the builtins do not pass Capture, so those tests look at the files,
 * the buffers and the queue instead.
 */
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "data_test_support.h"
#include "runtime/data/ds_event_maps.h"

using namespace datatest;

namespace {

// What the last Save-Load event's map held.
struct Seen {
  int events = 0;
  // No event reports -1 as its status, which is 0 or 1 in these tests, so -1 left here means that
  // no event arrived.
  double id = -1, status = -1, error = -1;
  std::vector<double> ids;  // every event's, in arrival order
};
// Global because the callback is a plain function. SetUp resets it, so one test's events do not
// count in the next.
Seen g_seen;

// The handler must run first, since it creates the map and stores its index in asyncLoad. The
// values are copied here because the map is gone once the event is over. The handler's event
// number is passed on unchanged.
int32_t Capture(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad) {
  const int32_t event = Buffer_AsyncProcess(context, userData, asyncLoad);
  ++g_seen.events;
  g_seen.id = DsMap_GetReal(*asyncLoad, "id");
  g_seen.ids.push_back(g_seen.id);
  g_seen.status = DsMap_GetReal(*asyncLoad, "status");
  g_seen.error = DsMap_GetReal(*asyncLoad, "error");
  EXPECT_EQ(event, kEventSaveLoad);
  return event;
}

// Makes the handle that the builtins take for a buffer, from its bare index.
RValue B(int32_t i) { return Ref(kRefTagBuffer, i); }

class BufferAsync : public DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    g_seen = Seen();
    // Files saved or loaded outside a group live in "default". The other folder serves the group
    // named "slot".
    std::filesystem::create_directories(root_ + "/save/default");
    std::filesystem::create_directories(root_ + "/save/slot");
  }
  // The buffer is fixed at 64 bytes, so the text must be short enough to fit.
  int32_t Holding(const std::string& text) {
    const int32_t index = Buffer_Create(64, BUFFER_FIXED, 1);
    Buffer_Get(index)->WriteBlock(1, text.data(), int32_t(text.size()));
    return index;
  }
};

}  // namespace

TEST_F(BufferAsync, ASingleSaveReportsItsIdOnceItsFileIsWritten) {
  const int32_t b = Holding("hello");
  // Offset 0 and size -1 save only what was written: the file holds the 5 bytes of "hello", not
  // the buffer's 64.
  const int32_t id = Buffer_SaveAsync(b, "greeting.txt", 0, -1, Capture, nullptr, 0, true, nullptr);
  ASSERT_GE(id, 0);
  // What is saved was taken at the request.
  Buffer_Get(b)->data[0] = 'J';
  // Making the request writes no file. That happens only when the events are run.
  EXPECT_FALSE(Exists("save", "default/greeting.txt"));
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen.events, 1);
  EXPECT_EQ(g_seen.id, id);
  EXPECT_EQ(g_seen.status, 1);
  EXPECT_EQ(g_seen.error, 0);
  EXPECT_EQ(Get("save", "default/greeting.txt"), "hello");
  EXPECT_EQ(DsMap_LiveCount(), 0);  // the event's map went with the event
  EXPECT_EQ(Http_QueueCount(), 0);
  // The builtin form returns the request's id too, and the ids go up.
  const double next = Call("buffer_save_async", {B(b), Str("again.txt"), Real(1), Real(2)}).Number();
  EXPECT_GT(next, id);
  Run_HttpAsyncEvents();
  EXPECT_EQ(Get("save", "default/again.txt"), "el");
}

// Each request is linked in front of the queue, so the requests of one step
// report newest first.
TEST_F(BufferAsync, RequestsOfOneStepReportNewestFirst) {
  const int32_t b = Holding("abc");
  const int32_t first = Buffer_SaveAsync(b, "one.txt", 0, -1, Capture, nullptr, 0, false, nullptr);
  const int32_t second = Buffer_SaveAsync(b, "two.txt", 0, -1, Capture, nullptr, 0, false, nullptr);
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen.ids, (std::vector<double>{double(second), double(first)}));
}

TEST_F(BufferAsync, AFailedSaveReportsStatusZeroAndKeepsTheOldFile) {
  Put("save", "default/keep.txt", "old");
  // A folder now sits where the save wants to put its temporary file, so that write fails. The old
  // file survives because the new content goes to the temporary name first. The name here must
  // match the one the save builds, process id included.
  std::filesystem::create_directories(root_ + "/save/default/keep.txt.tmp" + std::to_string(::getpid()));
  const int32_t b = Holding("new");
  Buffer_SaveAsync(b, "keep.txt", 0, -1, Capture, nullptr, 0, true, nullptr);
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen.status, 0);
  EXPECT_EQ(Get("save", "default/keep.txt"), "old");
}

TEST_F(BufferAsync, GroupsSaveTheirFilesInOneRequest) {
  const int32_t a = Holding("first");
  const int32_t b = Holding("second");
  Call("buffer_async_group_begin", {Str("profile")});
  EXPECT_TRUE(Buffer_InAsyncGroup());
  // Inside a group a save gets no id of its own and answers -1. Nothing is queued until the group
  // ends, which makes one request for both files and gives its id.
  EXPECT_EQ(Call("buffer_save_async", {B(a), Str("a.sav"), Real(0), Real(-1)}).Number(), -1);
  EXPECT_EQ(Call("buffer_save_async", {B(b), Str("b.sav"), Real(0), Real(-1)}).Number(), -1);
  EXPECT_EQ(Http_QueueCount(), 0);
  const double id = Call("buffer_async_group_end").Number();
  EXPECT_GE(id, 0);
  EXPECT_FALSE(Buffer_InAsyncGroup());
  EXPECT_EQ(Http_QueueCount(), 1);
  Run_HttpAsyncEvents();
  EXPECT_EQ(Get("save", "profile/a.sav"), "first");
  EXPECT_EQ(Get("save", "profile/b.sav"), "second");
  // An empty group name: the files use their own names.
  Call("buffer_async_group_begin", {Str("")});
  Call("buffer_save_async", {B(a), Str("loose.sav"), Real(0), Real(-1)});
  Call("buffer_async_group_end");
  Run_HttpAsyncEvents();
  // Without a group name the file goes straight into the save area, not into "default".
  EXPECT_EQ(Get("save", "loose.sav"), "first");
}

TEST_F(BufferAsync, GroupMisuseIsReported) {
  const int32_t b = Holding("x");
  for (const char* name : {"two words", "a/b", "tab\there", "back\\slash"}) {
    EXPECT_EQ(ErrorIn("buffer_async_group_begin", {Str(name)}),
              "Group name should not contain whitespace or slash characters.")
        << name;
    // A refused name must not leave a group open, or the next round would fail with a different
    // message.
    EXPECT_FALSE(Buffer_InAsyncGroup());
  }
  EXPECT_EQ(ErrorIn("buffer_async_group_end"), "no matching buffer_group_begin");
  Call("buffer_async_group_begin", {Str("g")});
  EXPECT_EQ(ErrorIn("buffer_async_group_begin", {Str("h")}), "only one buffer group at a time");
  // An empty group is an error and stays open: what is added next still joins it.
  EXPECT_EQ(ErrorIn("buffer_async_group_end"), "no content in group to save");
  EXPECT_TRUE(Buffer_InAsyncGroup());
  Call("buffer_save_async", {B(b), Str("s.sav"), Real(0), Real(-1)});
  // The group holds a save by now, so a load is refused at once. Mixing places to load from is
  // noticed only when the group ends.
  EXPECT_EQ(ErrorIn("buffer_load_async", {B(b), Str("l.sav"), Real(0), Real(-1)}),
            "mixing async save and loads in the same group");
  EXPECT_EQ(ErrorIn("buffer_save_async", {B(30), Str("l.sav"), Real(0), Real(-1)}), "Illegal Buffer Index 30");
  // Options: stored ones answer 1 or 0, unknown ones are named on the console.
  CaptureConsole console;
  EXPECT_EQ(Call("buffer_async_group_option", {Str("subtitle"), Str("Saving")}).Number(), 1);
  // This option is known but answers 0. The console text below names only the bogus one.
  EXPECT_EQ(Call("buffer_async_group_option", {Str("saveslotsize"), Real(4)}).Number(), 0);
  EXPECT_EQ(Call("buffer_async_group_option", {Str("bogus"), Real(1)}).Number(), 0);
  EXPECT_EQ(console.text, "unknown option bogus passed to F_BUFFER_Async_Group_Option\n");
}

TEST_F(BufferAsync, LoadsFillTheirBufferAndHoldItUntilTheEvent) {
  Put("save", "default/data.bin", "ABCDEF");
  const int32_t b = Buffer_Create(4, BUFFER_FIXED, 1);
  // The offset is a place in the buffer: the first byte stays 0 and "ABC" fills the other three.
  // The rest of the file does not fit, and a fixed buffer does not grow.
  const int32_t id = Buffer_LoadAsync(b, "data.bin", 1, -1, Capture, nullptr, 0, true, nullptr);
  ASSERT_GE(id, 0);
  EXPECT_EQ(ErrorIn("buffer_delete", {B(b)}), "Cannot delete buffer, it's in use by 1 others");
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen.status, 1);
  // The length is given because the text begins with a zero byte, which would otherwise end it at
  // once.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(b)->data), 4), std::string("\0ABC", 4));
  EXPECT_EQ(ErrorIn("buffer_delete", {B(b)}), "");  // deletable again
  EXPECT_EQ(Buffer_Get(b), nullptr);
  // A missing file: status 0, the buffer untouched and released.
  const int32_t c = Buffer_Create(2, BUFFER_FIXED, 1);
  Buffer_LoadAsync(c, "missing.bin", 0, -1, Capture, nullptr, 0, true, nullptr);
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen.status, 0);
  EXPECT_EQ(Buffer_Get(c)->data[0], 0);
  // A failed load must give up its hold too, or the buffer could never be deleted by a script.
  EXPECT_EQ(Buffer_Get(c)->useCount, 0);
  // A load whose buffer was deleted by the engine meanwhile is skipped.
  const int32_t d = Buffer_Create(2, BUFFER_FIXED, 1);
  Buffer_LoadAsync(d, "data.bin", 0, -1, Capture, nullptr, 0, true, nullptr);
  // The engine's own delete does not refuse a buffer in use, as buffer_delete does above. The
  // event then finds no buffer to fill or release and says so on the console, while the status
  // stays 1.
  Buffer_Delete(d);
  CaptureConsole console;
  Run_HttpAsyncEvents();
  EXPECT_EQ(g_seen.status, 1);
  EXPECT_NE(console.text.find("Attempting to dec buffer ref count on buffer that doesn't exist index: " +
                              std::to_string(d)),
            std::string::npos);
}

TEST_F(BufferAsync, AGroupOfLoadsMustNotMixBundleAndSaveArea) {
  // The two files exist in different places, one only in the bundle and one only in the save
  // area's group folder, so the two loads cannot come from the same place.
  Put("bundle", "level.dat", "L");
  Put("save", "slot/progress.dat", "P");
  const int32_t a = Buffer_Create(1, BUFFER_GROW, 1);
  const int32_t b = Buffer_Create(1, BUFFER_GROW, 1);
  Call("buffer_async_group_begin", {Str("slot")});
  Call("buffer_load_async", {B(a), Str("level.dat"), Real(0), Real(-1)});
  Call("buffer_load_async", {B(b), Str("progress.dat"), Real(0), Real(-1)});
  EXPECT_EQ(ErrorIn("buffer_async_group_end"), "Do not mix buffer loads from bundle and savedata in one group.");
  // The refusal leaves the group open, empty; its loads do not keep their buffers.
  EXPECT_TRUE(Buffer_InAsyncGroup());
  EXPECT_EQ(ErrorIn("buffer_async_group_begin", {Str("next")}), "only one buffer group at a time");
  // Each load took a hold on its buffer when it was added. The refusal must release both, since no
  // event will come to do it.
  EXPECT_EQ(Buffer_Get(a)->useCount, 0);
  EXPECT_EQ(Buffer_Get(b)->useCount, 0);
  EXPECT_EQ(ErrorIn("buffer_async_group_end"), "no content in group to save");
  // One load from the bundle alone works, and ends the group.
  Call("buffer_load_async", {B(a), Str("level.dat"), Real(0), Real(-1)});
  EXPECT_GE(Call("buffer_async_group_end").Number(), 0);
  EXPECT_FALSE(Buffer_InAsyncGroup());
  Run_HttpAsyncEvents();
  EXPECT_EQ(Buffer_Get(a)->data[0], 'L');
}
