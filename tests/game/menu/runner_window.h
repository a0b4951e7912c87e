// The runner itself in a window (under the tests' Xvfb), started by a test with
// its own HOME and command-line arguments: its window found, X key and mouse
// events sent to it, its pixels and its settings file read back, its console
// shown when the test fails.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/settings/settings.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/keysym.h>

#include "game/process_window.h"

namespace gametest {

using Clock = std::chrono::steady_clock;

// Buttons of the menu at the places game/data/captions.tsv gives them (44 x 32
// each from their top-left): a point on each face clear of its caption, where
// the selection's tint shows.
struct MenuPoint {
  int x, y;
};
constexpr MenuPoint OnButton(int left, int top) { return {left + 4, top + 27}; }
constexpr MenuPoint kMainJoin = OnButton(114, 112), kMainOptions = OnButton(166, 112);
constexpr MenuPoint kJoinPageJoin = OnButton(318, 64), kJoinPageBack = OnButton(218, 200);

class RunnerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test-env)";
    m_display = XOpenDisplay(nullptr);
    ASSERT_NE(m_display, nullptr);
    // The runner's windows come and go under the test's feet: an X error on one
    // that has gone is counted, not the end of the test (Xlib's own handler
    // exits, leaving the runner and its server behind).
    XSetErrorHandler(CountXError);
    // One runner window at a time on this display: the window is found by its
    // size, and events sent to another test's runner would drive that one.
    std::string display = getenv("DISPLAY");
    for (char& c : display) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    m_lock = open(("/tmp/orv_runner_window_" + display + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(m_lock, 0);
    ASSERT_EQ(flock(m_lock, LOCK_EX), 0);
    char pattern[] = "/tmp/orv_menu_window.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_home = pattern;
  }

  // Starts the runner on the default data file with these arguments and waits
  // for its window: a top-level window of the expected size.
  void Launch(const std::vector<std::string>& arguments = {}) {
    const std::string runner = std::string(ORV_BUILD_DIR) + "/orvolith";
    std::vector<std::string> all = {runner};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    m_runner = fork();
    ASSERT_GE(m_runner, 0);
    if (m_runner == 0) {
      // A test that dies takes its runner with it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setenv("HOME", m_home.c_str(), 1);
      // The runner's console goes to a file, shown when the test fails.
      const int log = open((m_home + "/runner.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
      }
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execv(runner.c_str(), argv.data());
      _exit(127);
    }
    int event = 0, error = 0;
    ASSERT_TRUE(XCompositeQueryExtension(m_display, &event, &error)) << "the display has no Composite extension";
    // Without a window manager every test's window opens at the display's
    // corner, and a read of the screen would give whatever lies on top. Drawn
    // off screen, the window keeps its own pixels (read by Capture).
    ASSERT_TRUE(WaitFor([&] {
      m_window = FindWindow(DefaultRootWindow(m_display));
      if (m_window == 0) return false;
      const int errors = s_xErrors;
      XCompositeRedirectWindow(m_display, m_window, CompositeRedirectAutomatic);
      XSync(m_display, False);
      return s_xErrors == errors;  // else the window went away meanwhile
    })) << "no " << m_windowWidth << " x " << m_windowHeight << " window appeared";
  }

  // The window's own pixels in this rectangle (XDestroyImage when done), or
  // null: read from its off-screen picture, whatever other windows cover it.
  XImage* Capture(int x, int y, unsigned width, unsigned height) {
    const int errors = s_xErrors;
    const Pixmap own = XCompositeNameWindowPixmap(m_display, m_window);
    XSync(m_display, False);
    if (s_xErrors != errors) return nullptr;
    XImage* image = XGetImage(m_display, own, x, y, width, height, AllPlanes, ZPixmap);
    XFreePixmap(m_display, own);
    return image;
  }

  void TearDown() override {
    if (m_runner > 0) {
      kill(m_runner, SIGTERM);
      int status = 0;
      waitpid(m_runner, &status, 0);
    }
    if (m_display != nullptr) XCloseDisplay(m_display);
    if (HasFailure() && !m_home.empty()) {
      std::ifstream in(m_home + "/runner.log");
      std::stringstream s;
      s << in.rdbuf();
      const std::string text = s.str();
      // A sanitizer's report is shown from its start; otherwise the console's end.
      const size_t report = text.find("ERROR: AddressSanitizer");
      const size_t from = report != std::string::npos ? report : (text.size() > 4000 ? text.size() - 4000 : 0);
      std::cerr << "runner's console (from " << from << "):\n" << text.substr(from, 16000) << "\n";
    }
    if (!m_home.empty()) std::filesystem::remove_all(m_home);
    if (m_lock >= 0) close(m_lock);
  }

  // Polls until the condition holds (a slow sanitizer build on a busy machine
  // takes its time); false after a minute.
  bool WaitFor(const std::function<bool()>& condition) {
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The runner's window: a shown window of the expected size (the room's,
  // unless a test sets another) that says it is the runner's (other tests may
  // show windows of the same size).
  Window FindWindow(Window parent) {
    return gametest::FindProcessWindow(m_display, parent, m_runner, m_windowWidth, m_windowHeight);
  }

  // Whether the window shows the selected tint (dark red) around a point: a
  // button's caption glyphs are dark under the tint, so a third of a small
  // patch is enough wherever the caption's letters fall.
  bool Selected(MenuPoint p) { return Selected(p.x, p.y); }
  bool Selected(int x, int y) {
    constexpr int kW = 9, kH = 5;
    XImage* image = Capture(x - kW / 2, y - kH / 2, kW, kH);
    if (image == nullptr) return false;
    int tinted = 0;
    for (int py = 0; py < kH; ++py) {
      for (int px = 0; px < kW; ++px) {
        const unsigned long p = XGetPixel(image, px, py);
        const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
        tinted += r > g + 40 && r > b + 40;
      }
    }
    XDestroyImage(image);
    return tinted * 3 >= kW * kH;
  }

  void SendKey(KeySym symbol, unsigned int state, bool press) {
    XKeyEvent e = {};
    e.display = m_display;
    e.window = m_window;
    e.root = DefaultRootWindow(m_display);
    // Each event its own time: a release and the next press of one key with the
    // same time read as the server's auto-repeat, which the runner drops.
    e.time = ++m_eventTime;
    e.same_screen = True;
    e.state = state;
    e.keycode = XKeysymToKeycode(m_display, symbol);
    e.type = press ? KeyPress : KeyRelease;
    XSendEvent(m_display, m_window, True, press ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    XSync(m_display, False);
  }

  // A key typed: held for a few frames. Enough for text, which arrives as
  // characters; a key whose press the game must see in a step goes through
  // KeyUntil, since a press let go before the runner's next step reads as a
  // release alone (and a loaded machine can take longer than any fixed wait).
  void Key(KeySym symbol, unsigned int state = 0) {
    SendKey(symbol, state, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendKey(symbol, state, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // The key held until `seen` holds (the game has acted on the press), then
  // let go; false when that never happens.
  bool KeyUntil(KeySym symbol, const std::function<bool()>& seen, unsigned int state = 0) {
    SendKey(symbol, state, true);
    const bool ok = WaitFor(seen);
    SendKey(symbol, state, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ok;
  }
  // The same, the key let go and pressed again each `again` while `seen` does
  // not hold: for a press a busy runner may take before its page takes keys
  // (a held key is pressed only once), where a second press cannot overshoot.
  bool KeyUntilPressedAgain(KeySym symbol, const std::function<bool()>& seen,
                            std::chrono::milliseconds again = std::chrono::milliseconds(3000)) {
    for (int k = 0; k < 10; ++k) {
      SendKey(symbol, 0, true);
      const auto until = std::chrono::steady_clock::now() + again;
      bool ok = false;
      while (!(ok = seen()) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      SendKey(symbol, 0, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (ok) return true;
    }
    return false;
  }

  // The left button pressed there and held until `seen` holds (the game has
  // acted on the press: a press let go before the runner's next step is not
  // seen), then let go; false when that never happens.
  bool ClickUntil(int x, int y, const std::function<bool()>& seen) {
    SendButton(x, y, true);
    const bool ok = WaitFor(seen);
    SendButton(x, y, false);
    return ok;
  }

  void SendButton(int x, int y, bool press) {
    XMotionEvent m = {};
    m.type = MotionNotify;
    m.display = m_display;
    m.window = m_window;
    m.root = DefaultRootWindow(m_display);
    m.x = x;
    m.y = y;
    m.same_screen = True;
    XSendEvent(m_display, m_window, True, PointerMotionMask, reinterpret_cast<XEvent*>(&m));
    XButtonEvent b = {};
    b.display = m_display;
    b.window = m_window;
    b.root = DefaultRootWindow(m_display);
    b.x = x;
    b.y = y;
    b.button = Button1;
    b.same_screen = True;
    b.type = press ? ButtonPress : ButtonRelease;
    b.state = press ? 0 : Button1Mask;
    XSendEvent(m_display, m_window, True, press ? ButtonPressMask : ButtonReleaseMask, reinterpret_cast<XEvent*>(&b));
    XSync(m_display, False);
  }

  // The address stored in the settings file the runner wrote under HOME.
  std::string StoredAddress() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home, ignored)) {
      if (entry.path().filename() != "1.bson") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      const std::string text = game::settings::DecodeSettingsBytes(s.str());
      const size_t at = text.find("\"ip\":\"");
      if (at == std::string::npos) return "";
      return text.substr(at + 6, text.find('"', at + 6) - at - 6);
    }
    return "";
  }

  static int CountXError(Display*, XErrorEvent*) {
    ++s_xErrors;
    return 0;
  }
  static inline int s_xErrors = 0;

  Display* m_display = nullptr;
  Window m_window = 0;
  Time m_eventTime = 0;
  pid_t m_runner = -1;
  int m_windowWidth = 480, m_windowHeight = 270;
  int m_lock = -1;
  std::string m_home;
};

}  // namespace gametest
