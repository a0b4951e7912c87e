/*
 * Runs the platform layer's process launching, opener choice, version parsing, machine id,
 * language and environment calls against real files, children and variables. Scratch files live in
 * a TempDir that deletes them when it goes out of scope. A launched program is detached, so its
 * result is seen through a marker file or its captured standard error. Strings returned for the
 * machine id and for environment variables belong to the caller and go back through
 * MemoryManager::Free. The language code is process-wide state, so the order of its calls matters.
 */
#include "runtime/platform/os_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/platform/memory_manager.h"
#include "support/child_stderr.h"

namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable array, not a
    // string literal.
    char pattern[] = "/tmp/orv_os_test.XXXXXX";
    path_ = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~TempDir() {
    // An empty path_ marks a failed mkdtemp: nothing was made, so nothing is removed.
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Put(const std::string& name, const std::string& text) const {
    // The unnamed stream closes at the end of this statement. A script still open for writing
    // could not be executed afterwards.
    std::ofstream(File(name), std::ios::binary) << text;
  }

 private:
  std::string path_;
};

// Polls up to 500 times, 10 ms apart, so about five seconds at most. After a timeout it reads
// whatever is there, and a missing file gives "", so the caller's comparison fails instead of
// hanging.
std::string ReadWhenComplete(const std::string& path) {
  // The opener runs detached: wait for its marker file, which it writes last.
  for (int i = 0; i < 500 && !std::filesystem::exists(path + ".done"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OpenURL, UrlIsOneArgumentAndNeverShellText) {
  TempDir dir;
  const std::string out = dir.File("args.txt");
  const std::string opener = dir.File("opener.sh");
  // The script records its argument count and first argument. A URL passed whole gives "1|" and
  // the URL; one split at its blanks would give a higher count.
  dir.Put("opener.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + out + "'\ntouch '" + out + ".done'\n");
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);

  const char* urls[] = {
      "https://example.com/a?b=1&c=2",
      "http://x/$(touch /tmp/orv_pwned_$$); rm -rf ~ `id` | cat > /dev/null",
      "has spaces and 'quotes' \"too\"",
      "--help",
  };
  for (const char* url : urls) {
    // Both files must go before the launch: a marker left by the previous URL would end the wait
    // at once.
    std::filesystem::remove(out);
    std::filesystem::remove(out + ".done");
    ASSERT_TRUE(Platform_RunDetached(opener.c_str(), url));
    EXPECT_EQ(ReadWhenComplete(out), std::string("1|") + url);
  }
}

TEST(OpenURL, ProgramChoice) {
  // "open" whenever it is there, whatever it is; else xdg-open.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orv_opener_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The file gets no execute permission, yet both names are expected to be chosen: being there is
  // enough.
  std::ofstream(dir / "run-mailcap") << "#!/bin/sh\n";
  // The expected result is the link's own path, so the choice must not resolve it to run-mailcap.
  std::filesystem::create_symlink(dir / "run-mailcap", dir / "open-mailcap");
  const struct {
    std::string path;
    std::string chosen;
  } cases[] = {
      {(dir / "missing").string(), "/usr/bin/xdg-open"},
      {(dir / "open-mailcap").string(), (dir / "open-mailcap").string()},
      {(dir / "run-mailcap").string(), (dir / "run-mailcap").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(Platform_ChooseURLOpener(c.path.c_str()), c.chosen) << c.path;
  std::filesystem::remove_all(dir);
  EXPECT_STREQ(Platform_URLOpenerProgram(), Platform_ChooseURLOpener("/usr/bin/open"));
}

// The opener belongs to the set-up: the package list installs xdg-utils, and on
// a machine set up by it the program a link starts is there to run.
TEST(OpenURL, TheSetUpInstallsTheOpener) {
  std::ifstream script(std::string(ORV_SOURCE_DIR) + "/scripts/install-deps");
  ASSERT_TRUE(script.good());
  std::stringstream text;
  text << script.rdbuf();
  const std::string all = text.str();
  const size_t start = all.find("PACKAGES=(");
  ASSERT_NE(start, std::string::npos);
  // Takes the text from "PACKAGES=(" up to the first closing parenthesis. If there is none, substr
  // clamps the count to the rest of the script.
  std::string packages = all.substr(start, all.find(')', start) - start);
  // Line feeds become blanks and one blank is added at the end, so the search matches a whole
  // word: "xdg-utils-extra" would not count.
  for (char& c : packages) c = c == '\n' ? ' ' : c;
  EXPECT_NE((packages + " ").find(" xdg-utils "), std::string::npos) << packages;
  EXPECT_EQ(access("/usr/bin/xdg-open", X_OK), 0) << "scripts/install-deps was not run on this machine";
  EXPECT_EQ(access(Platform_URLOpenerProgram(), X_OK), 0) << Platform_URLOpenerProgram();
}

// A program that cannot run: the child prints the program's path and the
// error on standard error and ends; the caller goes on.
TEST(OpenURL, AProgramThatCannotRunIsReportedByTheChild) {
  TempDir dir;
  dir.Put("not-executable", "#!/bin/sh\n");
  ASSERT_EQ(chmod(dir.File("not-executable").c_str(), 0644), 0);
  const struct {
    std::string program;
    std::string line;
  } cases[] = {
      {"/nonexistent/orv-opener", "/nonexistent/orv-opener: No such file or directory\n"},
      {dir.File("not-executable"), dir.File("not-executable") + ": Permission denied\n"},
  };
  for (const auto& c : cases) {
    ChildStderr children;
    // The launch still returns true, because the failure to run the program happens in the child
    // after the caller has its answer.
    EXPECT_TRUE(Platform_RunDetached(c.program.c_str(), "https://example.com"));
    EXPECT_EQ(children.Text(), c.line);
  }
}

TEST(OSVersion, ParseTable) {
  const struct {
    const char* line;
    double version;
  } cases[] = {
      {"Release:\t22.04\n", 22.04},
      {"Release:\t12\n", 12.0},
      {"Release: 10.5", 10.5},
      {"22.04", 22.04},
      {"Release:\tn/a\n", 0.0},
      {"", 0.0},
  };
  // The "Release:" label is optional, as is the line feed, and text without a number gives 0.0.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Platform_ParseOSVersion(c.line), c.version) << c.line;
}

TEST(OSVersion, FromLsbRelease) {
  if (access("/usr/bin/lsb_release", X_OK) != 0) GTEST_SKIP() << "lsb_release not installed";
  EXPECT_GT(Platform_GetOSVersion(), 0.0);
}

TEST(MachineId, FilesInOrder) {
  TempDir dir;
  dir.Put("first", "0123abcd\n");
  dir.Put("second", "second-id\n");
  // 300 characters are more than the 256 that are returned, so an overlong first file is cut, not
  // passed over for the second.
  dir.Put("long", std::string(300, 'x'));
  const struct {
    std::string first;
    std::string second;
    std::string id;
  } cases[] = {
      {dir.File("first"), dir.File("second"), "0123abcd\n"},  // line feed kept
      {dir.File("missing"), dir.File("second"), "second-id\n"},
      {dir.File("long"), dir.File("second"), std::string(256, 'x')},
      {dir.File("missing"), dir.File("missing2"), "NOT YET SUPPORTED"},
  };
  for (const auto& c : cases) {
    char* id = Platform_ReadMachineId(c.first.c_str(), c.second.c_str());
    // Even with neither file there the result is an allocated string, so the Free below holds for
    // all rows.
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(std::string(id), c.id);
    MemoryManager::Free(id);
  }
}

TEST(Language, FromLocaleNames) {
  const struct {
    const char* locale;
    const char* code;
  } cases[] = {
      {"de_DE.UTF-8", "de"},
      {"C", "C"},
      {nullptr, "C"},  // a failed query keeps the last code
      {"fr", "fr"},
      {"en_GB.UTF-8", "en"},
  };
  // Rows run in order and share the stored code: the null row expects "C" because the row before
  // it set "C".
  for (const auto& c : cases) EXPECT_STREQ(Platform_SetLanguageFromLocale(c.locale), c.code);
}

TEST(Language, ReadsTheTimeLocale) {
  // Copied into a string because a later setlocale call may overwrite the text this pointer refers
  // to.
  const std::string saved = std::setlocale(LC_TIME, nullptr);
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  EXPECT_STREQ(Platform_GetLanguage(), "C");
  std::setlocale(LC_TIME, saved.c_str());
  // Sets the code first, so that the region does not depend on the "C" left by the query above.
  Platform_SetLanguageFromLocale("en");
  EXPECT_STREQ(Platform_GetRegion(), "us");
}

TEST(Environment, CopyOrNull) {
  ASSERT_EQ(setenv("ORV_OS_TEST_VAR", "some value", 1), 0);
  char* value = Platform_GetEnv("ORV_OS_TEST_VAR");
  ASSERT_NE(value, nullptr);
  setenv("ORV_OS_TEST_VAR", "changed", 1);
  EXPECT_STREQ(value, "some value");  // a copy, not the environment's storage
  MemoryManager::Free(value);
  unsetenv("ORV_OS_TEST_VAR");
  EXPECT_EQ(Platform_GetEnv("ORV_OS_TEST_VAR"), nullptr);
  EXPECT_EQ(Platform_GetEnv(nullptr), nullptr);
}

}  // namespace
