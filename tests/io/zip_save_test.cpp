// zip_create, zip_add_file and zip_save: the whole save pipeline (loads, the
// build job on a worker, the write) ending in one Save-Load event, checked with
// the system's unzip tool and the archive reader.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../run/run_fixture.h"
#include "runtime/data/buffer_async.h"
#include "runtime/data/buffer_table.h"
#include "runtime/io/zip_archive.h"
#include "runtime/io/builtins/zip_builtins.h"
#include "runtime/io/zip_file.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/function_registry.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"

namespace {

namespace fs = std::filesystem;
using script_test::ErrorOf;
using script_test::Real;
using script_test::Str;

struct Event {
  double id, status;
};

class ZipSaveTest : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(runtest::DefaultGame());
    Room_Goto(1);
    Run_ApplyRoomChange();  // room 1 has the obj_b that records Save-Load events
    On("b.saveload", [this](CInstance*) {
      events.push_back({DsMap_GetReal(g_AsyncLoadMap, "id"), DsMap_GetReal(g_AsyncLoadMap, "status")});
    });
    char pattern[] = "/tmp/orv_zip_save.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    old_save_ = LoadSave_GetSaveArea();
    LoadSave_SetSaveArea((root_ + "/").c_str());
    shared_jobs_ = g_pJobManager;
    jobs_.InitWithWorkers(1);
    g_pJobManager = &jobs_;
    script_test::EnableRaising();
  }
  void TearDown() override {
    jobs_.StopAll();
    g_pJobManager = shared_jobs_;
    for (RValue& v : held_) RValue_Free(&v);
    LoadSave_SetSaveArea(old_save_.c_str());
    fs::remove_all(root_);
    RunTrace::TearDown();
  }

  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(root_ + "/" + name).parent_path());
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }
  // A new zip file, kept alive by the test as a script variable would.
  RValue Create(std::vector<RValue> args = {}) {
    RValue z;
    RValue_SetUndefined(&z);
    F_ZipCreate(z, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
    held_.push_back(z);
    return z;
  }
  // Text arguments, released also when the call raises.
  struct Texts {
    RValue values[2];
    ~Texts() {
      for (RValue& v : values) RValue_Free(&v);
    }
  };
  double Add(const RValue& zip, const char* name, const char* source) {
    Texts t{{Str(name), Str(source)}};
    RValue args[3] = {zip, t.values[0], t.values[1]};
    RValue r;
    RValue_SetUndefined(&r);
    F_ZipAddFile(r, nullptr, nullptr, 3, args);
    return r.real;
  }
  double Save(const RValue& zip, const char* output) {
    Texts t{{Str(output), Real(0)}};
    RValue args[2] = {zip, t.values[0]};
    RValue r;
    RValue_SetUndefined(&r);
    F_ZipSave(r, nullptr, nullptr, 2, args);
    return r.real;
  }
  // Runs the asynchronous side until `count` events arrived (or a generous limit).
  void Pump(size_t count) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (events.size() < count && std::chrono::steady_clock::now() < limit) {
      Run_HttpAsyncEvents();
      g_pJobManager->ProcessMainThreadJobs(100000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // A few more rounds, to show that nothing else arrives.
  void Settle() {
    for (int i = 0; i < 20; ++i) {
      Run_HttpAsyncEvents();
      g_pJobManager->ProcessMainThreadJobs(100000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool Saving(const RValue& zip) { return ZipFile_FromValue(&zip)->m_saving.load() != 0; }

  // The names and contents of an archive, in order.
  std::vector<std::pair<std::string, std::string>> Contents(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    int32_t error = 0;
    ZipArchive* archive = ZipArchive_Open(path.c_str(), kZipCheckConsistency, &error);
    if (archive == nullptr) return out;
    for (int32_t i = 0; i < ZipArchive_GetEntryCount(archive); ++i) {
      ZipStat stat;
      ZipArchive_StatIndex(archive, i, 0, &stat);
      EXPECT_EQ(stat.method, 8) << stat.name;
      std::string data(stat.size, '\0');
      ZipEntryReader* reader = ZipEntry_OpenIndex(archive, i, 0);
      int64_t at = 0, n;
      while (reader && (n = ZipEntry_Read(reader, data.data() + at, data.size() - size_t(at) + 1)) > 0) at += n;
      EXPECT_EQ(ZipEntry_Close(reader), 0);
      out.emplace_back(stat.name, data);
    }
    ZipArchive_Free(archive);
    return out;
  }

  std::vector<Event> events;
  std::string root_, old_save_;
  JobManager jobs_;
  JobManager* shared_jobs_ = nullptr;
  std::vector<RValue> held_;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST_F(ZipSaveTest, ASaveWritesEveryEntryInOrderAndPostsOneEvent) {
  const std::string big(100000, 'z');
  Put("a.txt", "alpha");
  Put("sub/b.bin", big);
  RValue zip = Create();
  EXPECT_EQ(Add(zip, "docs/a.txt", "a.txt"), 0);
  EXPECT_EQ(Add(zip, "b.bin", "sub/b.bin"), 0);
  const double id = Save(zip, "out.zip");
  ASSERT_GE(id, 0);
  EXPECT_TRUE(Saving(zip));
  Pump(1);
  Settle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, id);
  EXPECT_EQ(events[0].status, 0);
  EXPECT_FALSE(Saving(zip));
  // Asynchronous saves go to the default folder.
  const std::string out = root_ + "/default/out.zip";
  EXPECT_EQ(Contents(out), (Entries{{"docs/a.txt", "alpha"}, {"b.bin", big}}));
  EXPECT_EQ(std::system(("unzip -tq '" + out + "' >/dev/null 2>&1").c_str()), 0);

  // Saved again: the sources are loaded anew.
  Put("a.txt", "changed");
  const double second = Save(zip, "out2.zip");
  ASSERT_GE(second, 0);
  EXPECT_NE(second, id);
  Pump(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].id, second);
  EXPECT_EQ(events[1].status, 0);
  EXPECT_EQ(Contents(root_ + "/default/out2.zip"), (Entries{{"docs/a.txt", "changed"}, {"b.bin", big}}));
}

TEST_F(ZipSaveTest, ADuplicateNameKeepsTheFirstEntry) {
  Put("one.txt", "one");
  Put("two.txt", "two");
  RValue zip = Create({Real(5)});
  Add(zip, "same.txt", "one.txt");
  Add(zip, "same.txt", "two.txt");
  ASSERT_GE(Save(zip, "dup.zip"), 0);
  Pump(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].status, 0);
  EXPECT_EQ(Contents(root_ + "/default/dup.zip"), (Entries{{"same.txt", "one"}}));
}

TEST_F(ZipSaveTest, AMissingSourceFailsTheSaveAndWritesNothing) {
  Put("here.txt", "here");
  RValue zip = Create();
  Add(zip, "here.txt", "here.txt");
  Add(zip, "gone.txt", "not-there.txt");
  CaptureConsole console;
  const double id = Save(zip, "partial.zip");
  ASSERT_GE(id, 0);
  Pump(1);
  Settle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, id);
  EXPECT_EQ(events[0].status, -1);
  EXPECT_FALSE(Saving(zip));
  EXPECT_FALSE(fs::exists(root_ + "/default/partial.zip"));
  EXPECT_NE(console.text.find("Couldn't load file: not-there.txt to add to zip: partial.zip"), std::string::npos);
  // The buffers the save took are free again: nothing still counts a use.
  QkZipFile* z = ZipFile_FromValue(&zip);
  for (int32_t b : {z->m_bufferA, z->m_bufferB, z->m_entries[0].buffer}) {
    if (IBuffer* buffer = Buffer_Get(b)) {
      EXPECT_EQ(buffer->useCount, 0) << b;
    }
  }
}

TEST_F(ZipSaveTest, AnEmptyZipFileIsNotSaved) {
  RValue zip = Create();
  EXPECT_EQ(Save(zip, "empty.zip"), -1);
  EXPECT_FALSE(Saving(zip));
  Settle();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(fs::exists(root_ + "/default/empty.zip"));
}

TEST_F(ZipSaveTest, ChangesDuringASaveAreRefused) {
  Put("a.txt", "a");
  RValue zip = Create();
  Add(zip, "a.txt", "a.txt");
  ASSERT_GE(Save(zip, "busy.zip"), 0);
  EXPECT_EQ(ErrorOf([&] { Add(zip, "b.txt", "a.txt"); }),
            "zip_add_file() - can't add new file as specified zip file is currently being saved");
  EXPECT_EQ(ErrorOf([&] { Save(zip, "again.zip"); }),
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
  EXPECT_EQ(ZipFile_FromValue(&zip)->m_entryCount, 1);
  Pump(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Contents(root_ + "/default/busy.zip"), (Entries{{"a.txt", "a"}}));
  EXPECT_EQ(Add(zip, "b.txt", "a.txt"), 0);  // idle again
}

TEST_F(ZipSaveTest, CompressionLevelsOutsideTheRangeFallBack) {
  struct Case {
    double level;
    bool message;
  } cases[] = {{0, false}, {9, false}, {12, true}, {-1, true}};
  for (const Case& c : cases) {
    CaptureConsole console;
    RValue zip = Create({Real(c.level)});
    ASSERT_NE(ZipFile_FromValue(&zip), nullptr);
    EXPECT_EQ(ZipFile_FromValue(&zip)->m_level, c.message ? 0 : int32_t(c.level));
    EXPECT_EQ(console.text.find("compression level must be between 0 and 9") != std::string::npos, c.message)
        << c.level;
  }
}

TEST_F(ZipSaveTest, ArgumentErrors) {
  RValue zip = Create();
  RValue notZip = Real(3);
  struct Case {
    BuiltinFn fn;
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {F_ZipAddFile, {zip, Str("a")}, "zip_add_file() - wrong number of arguments passed to function"},
      {F_ZipAddFile, {notZip, Str("a"), Str("b")}, "zip_add_file() - first argument should be zip file object"},
      {F_ZipAddFile, {zip, Real(1), Str("b")},
       "zip_add_file() - second argument should be path to destination location in zip file"},
      {F_ZipAddFile, {zip, Str("a"), Real(2)}, "zip_add_file() - third argument should be path to source file"},
      {F_ZipSave, {zip}, "zip_save() - wrong number of arguments passed to function"},
      {F_ZipSave, {notZip, Str("o")}, "zip_save() - first argument should be zip file object"},
      {F_ZipSave, {zip, Real(4)}, "zip_save() - second argument should be output path"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] {
                RValue r;
                RValue_SetUndefined(&r);
                c.fn(r, nullptr, nullptr, int(c.args.size()), c.args.data());
              }),
              c.error);
    for (size_t i = 1; i < c.args.size(); ++i) RValue_Free(&c.args[i]);
  }
  RValue_Free(&notZip);
  EXPECT_EQ(ZipFile_FromValue(&zip)->m_entryCount, 0);
  Buffer_AsyncGroupBegin("grp");
  EXPECT_EQ(ErrorOf([&] { Save(zip, "o"); }),
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  g_CodeErrorSwallow = true;
  Buffer_AsyncGroupEnd();
  g_CodeErrorSwallow = false;
}

TEST_F(ZipSaveTest, UnzipAsyncExtractsAndReportsOnce) {
  const std::string bundle = root_ + "/bundle";
  fs::create_directories(bundle);
  const std::string oldBundle = LoadSave_GetBundleRoot();
  LoadSave_SetBundleRoot((bundle + "/").c_str());
  struct RestoreBundle {
    std::string path;
    ~RestoreBundle() { LoadSave_SetBundleRoot(path.c_str()); }
  } restore{oldBundle};
  // One archive from the zip tool in the bundle, one hostile one in the save area.
  // A file, an empty file and an empty directory.
  Put("src/data/level.txt", "level");
  Put("src/data/empty.flag", "");
  fs::create_directories(root_ + "/src/data/none");
  ASSERT_EQ(std::system(("cd '" + root_ + "/src' && zip -q -r '" + bundle + "/pack.zip' data").c_str()), 0);
  Put("plain.txt", "plain");
  RValue zip = Create();
  Add(zip, "ok.txt", "plain.txt");
  Add(zip, "../../escape.txt", "plain.txt");
  ASSERT_GE(Save(zip, "evil.zip"), 0);
  Pump(1);
  ASSERT_EQ(events.size(), 1u);
  fs::copy_file(root_ + "/default/evil.zip", root_ + "/evil.zip");

  // An archive of an empty directory only: no file to write.
  fs::create_directories(root_ + "/src/empty");
  ASSERT_EQ(std::system(("cd '" + root_ + "/src' && zip -q -r '" + bundle + "/dirs.zip' empty").c_str()), 0);
  // A directory where the file would go: its save fails.
  fs::create_directories(root_ + "/blocked/data/level.txt");
  auto liveBuffers = [] {
    int32_t live = 0;
    for (int32_t i = 0; i < Buffer_Capacity(); ++i) live += Buffer_Get(i) != nullptr ? 1 : 0;
    return live;
  };
  const int32_t buffersBefore = liveBuffers();

  struct Case {
    const char* archive;
    const char* directory;
    double status;
    const char* written;  // a file the extraction must have made, or null
    const char* said;     // a console line it must have printed about a file, or null
    const char* about;    // that file, under the save area
  } cases[] = {
      {"pack.zip", "fromtool", 0, "fromtool/data/level.txt", nullptr, nullptr},
      // The entry that would leave the directory is dropped; the rest is written.
      {"evil.zip", "evil", 0, "evil/ok.txt", "UNZIP: Suspicious zip entry file will be ignored: %s\n",
       "evil/../../escape.txt"},
      {"pack.zip", "blocked", -1, nullptr, "Couldn't write file: %s\n", "blocked/data/level.txt"},
      {"dirs.zip", "dirs", 0, nullptr, nullptr, nullptr},
      {"missing.zip", "none", -1, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " into " + c.directory);
    events.clear();
    CaptureConsole console;
    RValue args[2] = {Str(c.archive), Str(c.directory)};
    RValue r;
    RValue_SetUndefined(&r);
    F_ZipUnzipAsync(r, nullptr, nullptr, 2, args);
    for (RValue& a : args) RValue_Free(&a);
    if (c.written == nullptr && c.said == nullptr && c.status < 0 && r.real < 0) continue;  // refused at once
    ASSERT_GE(r.real, 0);
    Pump(1);
    Settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, r.real);
    EXPECT_EQ(events[0].status, c.status);
    if (c.written != nullptr) {
      EXPECT_TRUE(fs::exists(root_ + "/" + c.written)) << c.written;
    }
    if (c.said != nullptr) {
      char line[1024];
      std::snprintf(line, sizeof line, c.said, (root_ + "/" + c.about).c_str());
      EXPECT_NE(console.text.find(line), std::string::npos) << console.text;
    }
  }
  std::ifstream level(root_ + "/fromtool/data/level.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(level), {}), "level");
  // The same tree as zip_unzip makes: empty files and directories too.
  EXPECT_TRUE(fs::is_regular_file(root_ + "/fromtool/data/empty.flag"));
  EXPECT_EQ(fs::file_size(root_ + "/fromtool/data/empty.flag"), 0u);
  EXPECT_TRUE(fs::is_directory(root_ + "/fromtool/data/none"));
  EXPECT_TRUE(fs::is_directory(root_ + "/dirs/empty"));
  EXPECT_FALSE(fs::exists(root_ + "/../escape.txt"));
  EXPECT_FALSE(fs::exists(fs::path(root_).parent_path() / "escape.txt"));
  // The archives' buffers and the files' were all given back and freed.
  EXPECT_EQ(liveBuffers(), buffersBefore);
  for (int32_t i = 0; i < Buffer_Capacity(); ++i) {
    if (IBuffer* b = Buffer_Get(i)) {
      EXPECT_EQ(b->useCount, 0) << i;
    }
  }
}

// The worker jobs of a save and of an extraction run while the main thread makes
// and looks up buffers: they work on the buffer objects handed to them, never on
// the buffer table (run under ThreadSanitizer by scripts/tsan). A job that holds
// the only worker keeps each job queued until the main thread has used the table;
// its flag is relaxed, so it orders nothing between the threads.
class ZipJobsBesideTheTable : public ZipSaveTest {
 protected:
  struct Holder {
    std::atomic<bool> started{false}, released{false};
    static void Run(void* self) {
      auto* h = static_cast<Holder*>(self);
      h->started.store(true, std::memory_order_relaxed);
      while (!h->released.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void Release() { released.store(true, std::memory_order_relaxed); }
    ~Holder() { Release(); }  // never leaves the worker held
  };
  void Hold(Holder* holder) {
    ASSERT_GE(jobs_.Worker(0)->AddJob(Holder::Run, nullptr, holder, -1, nullptr, 0), 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holder->started.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
    }
    ASSERT_TRUE(holder->started.load(std::memory_order_relaxed));
  }
  // Runs the asynchronous side until the worker has a job queued behind the holder.
  void PumpUntilQueued() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (jobs_.Worker(0)->pending.load() == 0 && std::chrono::steady_clock::now() < limit) {
      Run_HttpAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(jobs_.Worker(0)->pending.load(), 0);
  }
};

TEST_F(ZipJobsBesideTheTable, ABuildWhileTheMainThreadGrowsTheTable) {
  Put("a.txt", "alpha");
  Put("b.txt", std::string(5000, 'b'));
  RValue zip = Create();
  Add(zip, "a.txt", "a.txt");
  Add(zip, "b.txt", "b.txt");
  Holder holder;
  Hold(&holder);
  ASSERT_GE(Save(zip, "grown.zip"), 0);
  PumpUntilQueued();  // the loads are in: the build waits behind the holder
  // The table grows (a new block, the old one freed) while the build is queued.
  std::vector<int32_t> made;
  const int32_t wanted = Buffer_Capacity() * 4;
  while (Buffer_Capacity() < wanted) made.push_back(Buffer_Create(1, BUFFER_GROW, 1));
  holder.Release();
  Pump(1);
  for (int32_t b : made) Buffer_Delete(b);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].status, 0);
  EXPECT_EQ(Contents(root_ + "/default/grown.zip"), (Entries{{"a.txt", "alpha"}, {"b.txt", std::string(5000, 'b')}}));
}

TEST_F(ZipJobsBesideTheTable, AnExtractionWhileTheMainThreadReadsTheTable) {
  Put("src/one.txt", "one");
  Put("src/two.txt", "two");
  ASSERT_EQ(std::system(("cd '" + root_ + "/src' && zip -q two.zip one.txt two.txt").c_str()), 0);
  fs::rename(root_ + "/src/two.zip", root_ + "/two.zip");
  Holder holder;
  Hold(&holder);
  RValue args[2] = {Str("two.zip"), Str("out")};
  RValue r;
  RValue_SetUndefined(&r);
  F_ZipUnzipAsync(r, nullptr, nullptr, 2, args);
  for (RValue& a : args) RValue_Free(&a);
  ASSERT_GE(r.real, 0);
  PumpUntilQueued();  // the archive is loaded: its reading waits behind the holder
  // Every slot is looked at, as buffer_exists over all indices would.
  int32_t live = 0;
  for (int32_t i = 0; i < Buffer_Capacity() + 8; ++i) live += Buffer_Get(i) != nullptr ? 1 : 0;
  EXPECT_GT(live, 0);
  holder.Release();
  Pump(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].status, 0);
  std::ifstream two(root_ + "/out/two.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(two), {}), "two");
}

TEST_F(ZipSaveTest, UnzipAsyncIsRefusedInsideABufferGroup) {
  Buffer_AsyncGroupBegin("grp");
  RValue args[2] = {Str("a.zip"), Str("d")};
  Put("a.zip", "x");
  EXPECT_EQ(ErrorOf([&] {
              RValue r;
              RValue_SetUndefined(&r);
              F_ZipUnzipAsync(r, nullptr, nullptr, 2, args);
            }),
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  for (RValue& a : args) RValue_Free(&a);
  g_CodeErrorSwallow = true;
  Buffer_AsyncGroupEnd();
  g_CodeErrorSwallow = false;
}

}  // namespace
