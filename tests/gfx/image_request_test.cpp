// Multi-file image requests: the files fetched from the save area and the
// bundle, decoded on the workers when asked for, handed over with the pixels
// or as they were read, and the statuses of loads with nothing to do or whose
// target went away.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "runtime/gfx/image_request.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/platform/async_queue.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/job_manager.h"
#include "support/file_areas.h"
#include "support/queued_event.h"
#include "tools/builder/image.h"

namespace {

// What the hand-over saw of each file.
struct Seen {
  std::vector<std::string> data;
  std::vector<int32_t> widths;
  std::vector<bool> pixels;
  int handOvers = 0;
  // Counts destroyOwner calls only; an owner deleted by the hand-over is not included.
  int ownersFreed = 0;
};
// Global because the hooks below are lambdas without captures and have nowhere else to report.
Seen g_seen;

// Runs requests through the real loader, with the hooks replaced by recording ones and a private
// pool of two workers in place of the shared job manager.
class ImageRequestFiles : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    g_seen = Seen{};
    // Kept before any hook is replaced, so that TearDown can put the whole set back.
    m_hooks = g_ImageRequestHooks;
    // The target is reported as present throughout, so a missing-target status has to come from a
    // cancel.
    g_ImageRequestHooks.targetExists = [](int32_t) { return true; };
    g_ImageRequestHooks.handOver = [](ImageLoadRequest* r) {
      ++g_seen.handOvers;
      for (int32_t i = 0; i < r->fileCount; ++i) {
        const auto f = size_t(i);
        g_seen.data.emplace_back(r->perFileData[f] != nullptr
                                     ? std::string(reinterpret_cast<const char*>(r->perFileData[f]), r->perFileSizes[f])
                                     : std::string("<none>"));
        g_seen.widths.push_back(r->perFileWidths[f]);
        g_seen.pixels.push_back(r->perFilePixels[f] != nullptr);
      }
      // The hand-over takes the owner, and clearing the pointer keeps the request from freeing it
      // a second time through destroyOwner.
      delete static_cast<int*>(r->owner);
      r->owner = nullptr;
      return true;
    };
    g_ImageRequestHooks.destroyOwner = [](void* owner) {
      ++g_seen.ownersFreed;
      delete static_cast<int*>(owner);
    };
    m_shared = g_pJobManager;
    m_workers.InitWithWorkers(2);
    g_pJobManager = &m_workers;
    Http_ClearQueue();
  }
  void TearDown() override {
    // Leftover requests go first, while the test's hooks and workers are still in place; the
    // shared manager returns only once the private workers have stopped.
    TextureLoadManager::Get().FreeAll();
    m_workers.StopAll();
    g_pJobManager = m_shared;
    g_ImageRequestHooks = m_hooks;
    Http_ClearQueue();
    FileAreasTest::TearDown();
  }
  // A queued request of the files, and the id its event will have.
  ImageLoadRequest* Load(bool decode, const std::vector<std::string>& names, int32_t* eventId) {
    // 7 is the target's id, which appears in the event text and is what CancelImageTarget is
    // given.
    ImageLoadRequest* r = ImageLoadRequest::Init("set", 7, 1, 0, 0, decode);
    ImageLoadRequest::Step(r, true);
    ImageLoadRequest_SetFiles(r, new int(1), "dir/", names);
    *eventId = Async_TakeRequestId() + 1;
    // Working out the event id used up one id, and the load is expected to get the next. Anything
    // else taking an id before then would make `eventId` wrong.
    return r;
  }
  static void Settle() {
    TextureLoadManager& loader = TextureLoadManager::Get();
    // Pumps with a 1 ms pause between rounds so the workers can progress; 20000 rounds give a
    // stuck request at least 20 seconds before the test fails.
    for (int i = 0; i < 20000 && loader.ImageRequestCount() > 0; ++i) {
      TextureLoadManager_Pump();
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
    // A failure here returns from Settle alone, and the calling test carries on.
    ASSERT_EQ(loader.ImageRequestCount(), 0);
  }
  static std::string Png() {
    orvbuild::Image image(3, 2);
    const std::vector<uint8_t> bytes = orvbuild::EncodePng(image);
    return std::string(bytes.begin(), bytes.end());
  }

  ImageRequestHooks m_hooks;
  JobManager m_workers;
  JobManager* m_shared = nullptr;
};

TEST_F(ImageRequestFiles, FilesAreFetchedDecodedAndHandedOver) {
  std::filesystem::create_directories(root_ + "/bundle/dir");
  std::filesystem::create_directories(root_ + "/save/dir");
  const std::string png = Png();
  Put("bundle", "dir/page.png", png);
  Put("bundle", "dir/notes.txt", "bundle text");
  Put("save", "dir/notes.txt", "saved text");  // the save area's wins
  int32_t id = -1;
  // One image, one file that is no image and one that doesn't exist: neither of the last two fails
  // the request, whose status stays 0.
  Load(true, {"page.png", "notes.txt", "missing.png"}, &id);
  Settle();
  EXPECT_EQ(testsupport::QueuedEventText(id), "60 set id 7 http 200 status 0");
  ASSERT_EQ(g_seen.handOvers, 1);
  EXPECT_EQ(g_seen.data, (std::vector<std::string>{png, "saved text", "<none>"}));
  // -1 marks a file that was not decoded; 3 is the width of the picture from Png().
  EXPECT_EQ(g_seen.widths, (std::vector<int32_t>{3, -1, -1}));
  EXPECT_EQ(g_seen.pixels, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(g_seen.ownersFreed, 0);
}

// Without decoding the owner gets the files as they were read.
TEST_F(ImageRequestFiles, WithoutDecodingTheFilesGoAsRead) {
  std::filesystem::create_directories(root_ + "/bundle/dir");
  const std::string png = Png();
  Put("bundle", "dir/page.png", png);
  int32_t id = -1;
  Load(false, {"page.png"}, &id);
  Settle();
  EXPECT_EQ(testsupport::QueuedEventText(id), "60 set id 7 http 200 status 0");
  // The data is the encoded PNG byte for byte, and no pixels come with it.
  EXPECT_EQ(g_seen.data, std::vector<std::string>{png});
  EXPECT_EQ(g_seen.pixels, std::vector<bool>{false});
}

TEST_F(ImageRequestFiles, NothingToLoadOrNoTargetEndsWithItsStatus) {
  int32_t id = -1;
  Load(true, {}, &id);  // no files
  Settle();
  EXPECT_EQ(testsupport::QueuedEventText(id), "60 set id 7 http 200 status -3");
  // No hand-over took this owner, so destroyOwner must free it.
  EXPECT_EQ(g_seen.ownersFreed, 1);

  Load(true, {"page.png"}, &id);
  // Cancelled before the first pump, so the request ends with -2 although targetExists still says
  // yes.
  TextureLoadManager::Get().CancelImageTarget(7);
  Settle();
  EXPECT_EQ(testsupport::QueuedEventText(id), "60 set id 7 http 200 status -2");
  // Both counts span the two loads: neither was handed over, and each owner was freed once.
  EXPECT_EQ(g_seen.handOvers, 0);
  EXPECT_EQ(g_seen.ownersFreed, 2);
}

}  // namespace
