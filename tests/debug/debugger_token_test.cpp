// Where the debugger token lives, who may read it, and what happens when
// another user has taken its place first. "Another user" is uid 65534 where
// the test may switch owners (root); otherwise a place of this user's that
// others may enter stands for it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "debugger_client.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debugger_token.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

// Sets an environment variable (unsets it for nullopt) for as long as it lives.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentScope() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

bool MayActAsAnotherUser() { return geteuid() == 0; }

// Made as another user would make it: theirs where the test may, else open to all.
void Squat(const std::string& path, bool directory) {
  if (directory) {
    mkdir(path.c_str(), 0777);
  } else {
    std::ofstream(path).flush();
  }
  chmod(path.c_str(), directory ? 0777 : 0666);
  if (MayActAsAnotherUser()) (void)chown(path.c_str(), 65534, 65534);
}

std::string Uid() { return std::to_string(getuid()); }

class DebuggerToken : public ::testing::Test {
 protected:
  void TearDown() override { DebugLink_Stop(); }
  TempDir temporary{"orv_token"};
  TempDir home{"orv_home"};
  EnvironmentScope tmp{"TMPDIR", temporary.Path()};
  EnvironmentScope homeVariable{"HOME", home.Path()};
  EnvironmentScope cache{"XDG_CACHE_HOME", home.Path() + "/cache"};
  CaptureConsole console;
};

TEST_F(DebuggerToken, ItLivesInADirectoryOfTheUsersAlone) {
  ASSERT_FALSE(temporary.Path().empty());
  ASSERT_FALSE(home.Path().empty());
  TempDir runtime("orv_runtime");  // made 0700, as a session's runtime directory is
  TempDir open("orv_open");
  chmod(open.Path().c_str(), 0755);
  const std::string inCache = home.Path() + "/cache/orvolith-debugger";
  const struct {
    const char* name;
    std::optional<std::string> runtimeDirectory;
    std::optional<std::string> cacheDirectory;
    std::string expectedDirectory;
  } cases[] = {
      {"no runtime directory", std::nullopt, home.Path() + "/cache", inCache},
      {"no runtime directory and no cache directory named", std::nullopt, std::nullopt,
       home.Path() + "/.cache/orvolith-debugger"},
      {"the session's runtime directory", runtime.Path(), home.Path() + "/cache", runtime.Path()},
      {"a runtime directory others may enter", open.Path(), home.Path() + "/cache", inCache},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvironmentScope xdg("XDG_RUNTIME_DIR", c.runtimeDirectory);
    EnvironmentScope xdgCache("XDG_CACHE_HOME", c.cacheDirectory);
    const int port = FreePort();
    ASSERT_TRUE(DebugLink_Start(port, false));
    const std::string path = DebugToken_Path(port);
    EXPECT_EQ(path, c.expectedDirectory + "/orvolith-debugger-" + Uid() + "-" + std::to_string(port) + ".token");
    struct stat st {};
    ASSERT_EQ(lstat(c.expectedDirectory.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, getuid());
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string token, error;
    ASSERT_TRUE(DebugToken_Read(port, &token, &error)) << error;
    EXPECT_EQ(token, DebugToken_Current());
    EXPECT_EQ(console.text.find(token), std::string::npos) << "the token is never printed";
    DebugLink_Stop();
  }
}

// Another user who makes the old shared names first (a directory, or a link)
// changes nothing: the token lives in the user's home, where nobody else can
// make anything, and the debugger logs in.
TEST_F(DebuggerToken, ASharedTemporaryPlaceTakenFirstKeepsNoDebuggerOut) {
  EnvironmentScope xdg("XDG_RUNTIME_DIR", std::nullopt);
  const std::string squatted = temporary.Path() + "/orvolith-debugger-" + Uid();
  const int port = FreePort();
  Squat(squatted, true);
  Squat(squatted + "/orvolith-debugger-" + Uid() + "-" + std::to_string(port) + ".token", false);
  ASSERT_TRUE(DebugLink_Start(port, false));
  EXPECT_EQ(console.text.find("no debugger can log in"), std::string::npos) << console.text;
  EXPECT_EQ(DebugToken_Path(port).rfind(home.Path() + "/cache/orvolith-debugger/", 0), 0u) << DebugToken_Path(port);
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  EXPECT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
}

// A place under the token directory's name that is not this user's alone is
// refused (only this user could have made it there; it stands for a home
// shared by mistake): the game leaves no token there and prints none, and the
// debugger reads nothing there. The user's own directory left open to others
// is closed first.
TEST_F(DebuggerToken, AnotherUsersPlaceUnderItsNameIsRefused) {
  EnvironmentScope xdg("XDG_RUNTIME_DIR", std::nullopt);
  const std::string squatted = home.Path() + "/cache/orvolith-debugger";
  mkdir((home.Path() + "/cache").c_str(), 0700);
  const int port = FreePort();
  Squat(squatted, true);
  if (!MayActAsAnotherUser()) {
    // Here the place is this user's own: it is closed and used.
    ASSERT_TRUE(DebugLink_Start(port, false));
    struct stat st {};
    ASSERT_EQ(lstat(squatted.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    GTEST_SKIP() << "another user's place needs a test that may act as another user";
  }
  Squat(squatted + "/orvolith-debugger-" + Uid() + "-" + std::to_string(port) + ".token", false);
  ASSERT_TRUE(DebugLink_Start(port, false));
  EXPECT_NE(console.text.find("no debugger can log in"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find(squatted + " is not a directory of this user's alone"), std::string::npos)
      << console.text;
  ASSERT_EQ(DebugToken_Current().size(), size_t(kDebugTokenChars));
  EXPECT_EQ(console.text.find(DebugToken_Current()), std::string::npos) << "the token is never printed";
  std::string token, error;
  EXPECT_FALSE(DebugToken_Read(port, &token, &error));
  EXPECT_NE(error.find("is not a directory of this user's alone"), std::string::npos) << error;
  // Nobody can log in, whatever the token they try.
  DebuggerClient client(port);
  ASSERT_TRUE(client.Handshake());
  EXPECT_FALSE(client.Prove(std::string(size_t(kDebugTokenChars), '0')));
  for (int i = 0; i < 20; i++) Debug_Tick();
  EXPECT_FALSE(Debug_IsConnected());
}

// The debugger reads a token only from a file of its user's own that nobody
// else may read.
TEST_F(DebuggerToken, TheDebuggerRefusesAFileNotItsOwnOrOpenToOthers) {
  EnvironmentScope xdg("XDG_RUNTIME_DIR", std::nullopt);
  std::string dir, error;
  ASSERT_TRUE(DebugToken_Directory(&dir, &error)) << error;
  const std::string real = dir + "/elsewhere";
  std::ofstream(real) << std::string(size_t(kDebugTokenChars), 'b') << "\n";
  chmod(real.c_str(), 0600);
  const struct {
    const char* name;
    bool anotherUser;
    void (*make)(const std::string& path, const std::string& real);
    const char* refusal;
  } cases[] = {
      {"open to others",
       false,
       [](const std::string& path, const std::string&) {
         std::ofstream(path) << std::string(size_t(kDebugTokenChars), 'a') << "\n";
         chmod(path.c_str(), 0644);
       },
       "not this user's own or others may read it"},
      {"another user's",
       true,
       [](const std::string& path, const std::string&) {
         std::ofstream(path) << std::string(size_t(kDebugTokenChars), 'a') << "\n";
         chmod(path.c_str(), 0600);
         (void)chown(path.c_str(), 65534, 65534);
       },
       "not this user's own or others may read it"},
      {"a link", false, [](const std::string& path, const std::string& to) { (void)symlink(to.c_str(), path.c_str()); },
       "cannot be opened"},
  };
  int32_t port = 40000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.anotherUser && !MayActAsAnotherUser()) continue;
    port++;
    const std::string path = DebugToken_Path(port);
    c.make(path, real);
    std::string token;
    EXPECT_FALSE(DebugToken_Read(port, &token, &error));
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    EXPECT_TRUE(token.empty());
    unlink(path.c_str());
  }
}

}  // namespace
