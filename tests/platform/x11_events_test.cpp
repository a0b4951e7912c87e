// The X event pump: keys and buttons into input, focus, size, window close, and
// the clipboard served to and read from another client of the same display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "runtime/input/input_state.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/display.h"
#include "runtime/boot/entry.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_events.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"

// Xlib last: its macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// How long a test waits for the X server's answer: generous, because a loaded
// machine running sanitized tests in parallel can take seconds to deliver one.
constexpr std::chrono::seconds kPatience{15};

TEST(MouseButtons, XButtonsMapToEngineCodes) {
  const int32_t expected[11] = {0, 1, 3, 2, 4, 5, 0, 0, 8, 9, 0};  // X buttons 0 to 10
  for (int32_t b = 0; b <= 10; ++b) EXPECT_EQ(Mouse_MapXButton(b), expected[b]) << b;
  EXPECT_EQ(Mouse_MapXButton(-1), 0);
}

TEST(X11EventsWithoutDisplay, NothingToDrain) {
  ASSERT_EQ(g_Window.display, nullptr);
  EXPECT_FALSE(Window_DispatchEvents());
  EXPECT_FALSE(Clipboard_AtomsExist());
  Clipboard_RequestText();  // no display: nothing to ask
  EXPECT_STREQ(Clipboard_GetText(), "");
}

// The game window plus a second client ("the other program") on the same display.
// The other client is connected first so that "CLIPBOARD" exists and the server
// does not reset while the window opens.
class X11EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    for (int attempt = 0; attempt < 50 && other_ == nullptr; ++attempt) {
      other_ = XOpenDisplay(nullptr);
      if (other_ == nullptr) usleep(100000);
    }
    ASSERT_NE(other_, nullptr) << "cannot reach the X display";
    clipboard_ = XInternAtom(other_, "CLIPBOARD", False);
    utf8_ = XInternAtom(other_, "UTF8_STRING", False);
    property_ = XInternAtom(other_, "ORV_TEST_PROPERTY", False);
    otherWindow_ = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 0, 0, 1, 1, 0, 0, 0);
    XSync(other_, False);

    g_WindowSettings = WindowSettings{};
    g_WindowSettings.windowWidth = 320;
    g_WindowSettings.windowHeight = 240;
    g_WindowSettings.windowFlags = kWindowFlagResizable | kWindowFlagF11Fullscreen;
    Display_Open(320, 240);
    XSync(g_Window.display, False);
    Window_DispatchEvents();  // map, expose and configure events of the new window
    IO_Init();
    IO_StepInput();
    g_GameRunning = true;
    g_PauseRequested = false;
  }

  void TearDown() override {
    if (g_Window.display != nullptr) Window_Destroy();
    if (other_ != nullptr) {
      XDestroyWindow(other_, otherWindow_);
      XCloseDisplay(other_);
    }
    g_WindowSettings = WindowSettings{};
    g_GameRunning = false;
    g_SplashActive = false;
  }

  XEvent KeyEvent(int type, KeySym keysym, unsigned int state, Time time) const {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = g_Window.display;
    event.xkey.window = g_Window.window;
    event.xkey.root = g_Window.rootWindow;
    event.xkey.time = time;
    event.xkey.keycode = XKeysymToKeycode(g_Window.display, keysym);
    event.xkey.state = state;
    event.xkey.same_screen = True;
    return event;
  }

  XEvent ButtonEvent(int type, unsigned int button, int x, int y) const {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = g_Window.display;
    event.xbutton.window = g_Window.window;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    return event;
  }

  // Queues the events in order in front of whatever the server sent, then drains.
  bool Dispatch(std::initializer_list<XEvent> events) {
    for (auto it = std::rbegin(events); it != std::rend(events); ++it) {
      XEvent copy = *it;
      XPutBackEvent(g_Window.display, &copy);
    }
    return Window_DispatchEvents();
  }

  // Runs the engine's pump and the other client's (events of the other client go
  // to `handle`) until `done` holds or two seconds pass.
  bool PumpUntil(const std::function<bool()>& done, const std::function<void(XEvent&)>& handle = {}) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      Window_DispatchEvents();
      while (XPending(other_) > 0) {
        XEvent event;
        XNextEvent(other_, &event);
        if (handle) handle(event);
      }
      if (done()) return true;
      usleep(1000);
    }
    return false;
  }

  void SendClientMessage(Atom firstWord) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = g_Window.window;
    event.xclient.message_type = XInternAtom(other_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(firstWord);
    XSendEvent(other_, g_Window.window, False, NoEventMask, &event);
    XSync(other_, False);  // the server has queued it for the game window
  }

  // The other client asks for the clipboard as `target`; returns the answer's
  // property (None when refused) and the property's content.
  Atom RequestClipboard(Atom target, std::string* text, Atom* type) {
    XConvertSelection(other_, clipboard_, target, property_, otherWindow_, CurrentTime);
    XFlush(other_);
    Atom answered = None;
    bool gotAnswer = false;
    PumpUntil([&] { return gotAnswer; },
              [&](XEvent& event) {
                if (event.type == SelectionNotify) {
                  gotAnswer = true;
                  answered = event.xselection.property;
                }
              });
    EXPECT_TRUE(gotAnswer);
    if (answered != None) {
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(other_, otherWindow_, answered, 0, 1024, True, AnyPropertyType, type, &format, &items,
                         &after, &data);
      if (format == 8) text->assign(reinterpret_cast<char*>(data), items);
      if (format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i) {
          char* name = XGetAtomName(other_, atoms[i]);
          *text += std::string(i ? " " : "") + name;
          XFree(name);
        }
      }
      if (data != nullptr) XFree(data);
    }
    return answered;
  }

  Display* other_ = nullptr;
  ::Window otherWindow_ = 0;
  Atom clipboard_ = None;
  Atom utf8_ = None;
  Atom property_ = None;
};

TEST_F(X11EventsTest, WindowCloseMessageEndsTheMainLoop) {
  SendClientMessage(XInternAtom(other_, "WM_TAKE_FOCUS", False));
  XSync(g_Window.display, False);
  Window_DispatchEvents();
  EXPECT_TRUE(g_GameRunning);  // another protocol keeps the game running

  SendClientMessage(XInternAtom(other_, "WM_DELETE_WINDOW", False));
  EXPECT_TRUE(PumpUntil([] { return !g_GameRunning; }));
}

TEST_F(X11EventsTest, SplashPumpAlsoSeesTheWindowClose) {
  g_SplashActive = true;
  SendClientMessage(XInternAtom(other_, "WM_DELETE_WINDOW", False));
  XSync(g_Window.display, False);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (g_GameRunning && std::chrono::steady_clock::now() < deadline) {
    Window_ProcessEvents();  // returns after one round: no dialog is open
    usleep(1000);
  }
  EXPECT_FALSE(g_GameRunning);
}

TEST_F(X11EventsTest, KeysGoToInputWithTextUnlessCtrlOrAlt) {
  Dispatch({KeyEvent(KeyPress, XK_a, 0, 10), KeyEvent(KeyPress, XK_c, ControlMask, 11),
            KeyEvent(KeyPress, XK_x, Mod1Mask, 12)});
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld('A'));
  EXPECT_TRUE(IO_KeyHeld('C'));
  EXPECT_TRUE(IO_KeyHeld('X'));
  EXPECT_STREQ(IO_GetKeyboardString(), "a");  // Ctrl+C and Alt+X type nothing
  EXPECT_EQ(IO_GetLastKey(), 'X');
}

// The input method opens late (it costs start-up time): the very first key still
// types its character, through the context it opens, and a second call keeps it.
TEST_F(X11EventsTest, FirstKeyOpensTheInputMethodAndTypes) {
  EXPECT_EQ(g_Window.inputContext, nullptr);
  Dispatch({KeyEvent(KeyPress, XK_q, 0, 10), KeyEvent(KeyPress, XK_q, ShiftMask, 11)});
  IO_StepInput();
  ASSERT_NE(g_Window.inputContext, nullptr);
  EXPECT_STREQ(IO_GetKeyboardString(), "qQ");
  _XIC* const context = g_Window.inputContext;
  EXPECT_TRUE(Display_OpenInputMethod());
  EXPECT_EQ(g_Window.inputContext, context);
}

TEST_F(X11EventsTest, HeldKeyRepeatsAreDroppedUntilRelease) {
  Dispatch({KeyEvent(KeyPress, XK_a, 0, 100), KeyEvent(KeyRelease, XK_a, 0, 200), KeyEvent(KeyPress, XK_a, 0, 200),
            KeyEvent(KeyRelease, XK_a, 0, 300), KeyEvent(KeyPress, XK_a, 0, 300)});
  IO_StepInput();
  EXPECT_TRUE(IO_KeyPressed('A'));
  EXPECT_TRUE(IO_KeyHeld('A'));
  EXPECT_FALSE(IO_KeyReleased('A'));
  EXPECT_STREQ(IO_GetKeyboardString(), "a");  // one press, one character

  // A release followed by a press of another key, or at another time, is real.
  Dispatch({KeyEvent(KeyRelease, XK_a, 0, 500), KeyEvent(KeyPress, XK_b, 0, 500), KeyEvent(KeyRelease, XK_b, 0, 600),
            KeyEvent(KeyPress, XK_b, 0, 601)});
  IO_StepInput();
  EXPECT_TRUE(IO_KeyReleased('A'));
  EXPECT_FALSE(IO_KeyHeld('A'));
  EXPECT_TRUE(IO_KeyHeld('B'));
  EXPECT_STREQ(IO_GetKeyboardString(), "abb");
}

// A key sent by another client goes through the server like a typed one.
TEST_F(X11EventsTest, KeySentByAnotherClientReachesTheKeyboardCheck) {
  XEvent press{};
  press.xkey.type = KeyPress;
  press.xkey.display = other_;
  press.xkey.window = g_Window.window;
  press.xkey.root = DefaultRootWindow(other_);
  press.xkey.keycode = XKeysymToKeycode(other_, XK_Left);
  press.xkey.time = 1000;
  press.xkey.same_screen = True;
  XSendEvent(other_, g_Window.window, True, KeyPressMask, &press);
  XSync(other_, False);
  EXPECT_TRUE(PumpUntil([] {
    IO_StepInput();
    return IO_KeyboardCheckHeld(37);
  }));
  XEvent release = press;
  release.xkey.type = KeyRelease;
  release.xkey.time = 1001;
  XSendEvent(other_, g_Window.window, True, KeyReleaseMask, &release);
  XSync(other_, False);
  EXPECT_TRUE(PumpUntil([] {
    IO_StepInput();
    return !IO_KeyboardCheckHeld(37);
  }));
  EXPECT_TRUE(IO_KeyboardCheckHeld(0));  // no key held any more
}

// Clicks another client sends through the server. Press and release both before
// the next step (as a touchpad's tap sends them): that step sees the release
// and no press, as for a key. A click held across a step presses in that step
// and releases in a later one.
TEST_F(X11EventsTest, AClickInsideOneFrameIsReleasedNotPressedAsAKeyIs) {
  IO_StepInput();
  const auto send = [this](int type) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = other_;
    e.xbutton.window = g_Window.window;
    e.xbutton.root = DefaultRootWindow(other_);
    e.xbutton.button = Button1;
    e.xbutton.x = 30;
    e.xbutton.y = 40;
    e.xbutton.time = 2000;
    e.xbutton.same_screen = True;
    XSendEvent(other_, g_Window.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(other_, False);
    // The event is in the engine's queue once its own round trip returns.
    XSync(g_Window.display, False);
    Window_DispatchEvents();
  };
  send(ButtonPress);
  send(ButtonRelease);
  IO_StepInput();
  EXPECT_TRUE(IO_MouseCheckButtonReleased(1, 0));
  EXPECT_FALSE(IO_MouseCheckButtonPressed(1, 0)) << "a press no step saw is cancelled by its release";
  EXPECT_FALSE(IO_MouseCheckButton(1, 0));
  EXPECT_EQ(g_MouseWindowX[0], 30);
  IO_StepInput();
  EXPECT_FALSE(IO_MouseCheckButtonPressed(1, 0));
  EXPECT_FALSE(IO_MouseCheckButtonReleased(1, 0));

  send(ButtonPress);
  IO_StepInput();
  EXPECT_TRUE(IO_MouseCheckButtonPressed(1, 0)) << "a click held across a step presses";
  EXPECT_TRUE(IO_MouseCheckButton(1, 0));
  send(ButtonRelease);
  IO_StepInput();
  EXPECT_FALSE(IO_MouseCheckButtonPressed(1, 0));
  EXPECT_TRUE(IO_MouseCheckButtonReleased(1, 0));
}

TEST_F(X11EventsTest, F11TogglesFullScreenWhenTheGameAllowsIt) {
  Dispatch({KeyEvent(KeyPress, XK_F11, 0, 10)});
  EXPECT_TRUE(Window_GetFullscreen());
  Dispatch({KeyEvent(KeyPress, XK_F11, 0, 11)});
  EXPECT_FALSE(Window_GetFullscreen());
  g_WindowSettings.windowFlags &= ~kWindowFlagF11Fullscreen;
  Dispatch({KeyEvent(KeyPress, XK_F11, 0, 12)});
  EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(X11EventsTest, ButtonsAndMotionSetTheMouse) {
  Dispatch({ButtonEvent(ButtonPress, 1, 10, 20), ButtonEvent(ButtonPress, 2, 11, 21),
            ButtonEvent(ButtonPress, 3, 12, 22), ButtonEvent(ButtonPress, 6, 13, 23),
            ButtonEvent(ButtonPress, 7, 14, 24), ButtonEvent(ButtonPress, 8, 15, 25),
            ButtonEvent(ButtonRelease, 1, 16, 26)});
  IO_StepInput();
  // X middle is button 3 and X right is 2; X 6 and 7 only move the pointer; X 8 is side button 4.
  EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
  EXPECT_FALSE(IO_MouseButtonPressed(1, 0));  // released before any step saw it
  EXPECT_TRUE(IO_MouseButtonHeld(2, 0));
  EXPECT_TRUE(IO_MouseButtonHeld(3, 0));
  EXPECT_TRUE(IO_MouseButtonHeld(4, 0));
  EXPECT_FALSE(IO_MouseButtonHeld(5, 0));
  EXPECT_EQ(IO_GetMouseLastButton(0), 4);
  EXPECT_EQ(g_MouseWindowX[0], 16);
  EXPECT_EQ(g_MouseWindowY[0], 26);

  XEvent motion{};
  motion.xmotion.type = MotionNotify;
  motion.xmotion.window = g_Window.window;
  motion.xmotion.x = 99;
  motion.xmotion.y = 77;
  Dispatch({motion});
  EXPECT_EQ(g_MouseWindowX[0], 16);  // the step state moves only with the next step
  IO_StepInput();
  EXPECT_EQ(g_MouseWindowX[0], 99);
  EXPECT_EQ(g_MouseWindowY[0], 77);
}

TEST_F(X11EventsTest, FocusLossToAnotherWindowRequestsAPause) {
  XEvent focus{};
  focus.xfocus.type = FocusIn;
  focus.xfocus.window = g_Window.window;
  Dispatch({focus});
  EXPECT_TRUE(g_Window.hasFocus);

  // The focus is really on the game window: losing it briefly is no pause.
  XSetInputFocus(g_Window.display, g_Window.window, RevertToParent, CurrentTime);
  XSync(g_Window.display, False);
  Window_DispatchEvents();  // the server's own focus events
  g_PauseRequested = false;
  focus.xfocus.type = FocusOut;
  Dispatch({focus});
  EXPECT_FALSE(g_Window.hasFocus);
  EXPECT_FALSE(g_PauseRequested);

  XMapWindow(other_, otherWindow_);
  XSync(other_, False);
  XSetInputFocus(other_, otherWindow_, RevertToParent, CurrentTime);
  XSync(other_, False);
  Dispatch({focus});
  EXPECT_TRUE(g_PauseRequested);
}

TEST_F(X11EventsTest, ResizeUpdatesSizesAndMarksTheMonitors) {
  Window_SetSize(400, 300);
  bool marked = false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (g_DeviceWidth != 400 && std::chrono::steady_clock::now() < deadline) {
    marked = Window_DispatchEvents() || marked;
    usleep(1000);
  }
  EXPECT_TRUE(marked);
  EXPECT_EQ(g_DeviceWidth, 400);
  EXPECT_EQ(g_DeviceHeight, 300);
  EXPECT_EQ(g_ClientWidth, 400);
  EXPECT_EQ(g_Window.width, 400);
  // Configure events of the game window mark the pass; events for other windows do not.
  XEvent configure{};
  configure.xconfigure.type = ConfigureNotify;
  configure.xconfigure.window = g_Window.window;
  configure.xconfigure.width = 400;
  configure.xconfigure.height = 300;
  EXPECT_TRUE(Dispatch({configure}));
  configure.xconfigure.window = otherWindow_;
  configure.xconfigure.width = 10;
  EXPECT_FALSE(Dispatch({configure}));
  EXPECT_EQ(g_DeviceWidth, 400);
}

// The clipboard belongs to the whole display, which the tests running at the same
// time share: a test that takes it holds a lock named for the display from before
// its window opens until both its clients are gone, so no other such test takes
// the clipboard in between.
class X11ClipboardTest : public X11EventsTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/orv-clipboard-";
    for (const char* c = display != nullptr ? display : ""; *c != 0; ++c) path += std::isalnum(*c) ? *c : '_';
    lock_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock_, 0) << path;
    ASSERT_EQ(flock(lock_, LOCK_EX), 0);
    X11EventsTest::SetUp();
  }
  void TearDown() override {
    X11EventsTest::TearDown();
    if (lock_ >= 0) close(lock_);  // lets the lock go
  }

 private:
  int lock_ = -1;
};

TEST_F(X11ClipboardTest, ClipboardTextIsServedToAnotherClient) {
  ASSERT_TRUE(Clipboard_AtomsExist());
  EXPECT_FALSE(Clipboard_HasText());
  Clipboard_SetText("h\xC3\xA9llo w\xC3\xB6rld");
  EXPECT_TRUE(Clipboard_IsOwned());
  EXPECT_STREQ(Clipboard_GetText(), "h\xC3\xA9llo w\xC3\xB6rld");
  // Requests of two clients reach the server in no fixed order: the ownership
  // must be in place before the other client asks, or the server answers "no owner".
  XSync(g_Window.display, False);

  std::string text;
  Atom type = None;
  EXPECT_EQ(RequestClipboard(utf8_, &text, &type), property_);
  EXPECT_EQ(type, utf8_);
  EXPECT_EQ(text, "h\xC3\xA9llo w\xC3\xB6rld");

  text.clear();
  EXPECT_EQ(RequestClipboard(XInternAtom(other_, "TARGETS", False), &text, &type), property_);
  EXPECT_EQ(text, "TARGETS UTF8_STRING");

  text.clear();
  EXPECT_EQ(RequestClipboard(XA_STRING, &text, &type), static_cast<Atom>(None));  // unsupported format
}

TEST_F(X11ClipboardTest, AnotherOwnerClearsAndThenFillsTheClipboardText) {
  Clipboard_SetText("mine");
  // The engine's ownership first: were the other client's request handled
  // before it, the engine would end up the owner and nobody would answer.
  XSync(g_Window.display, False);
  XSetSelectionOwner(other_, clipboard_, otherWindow_, CurrentTime);
  XFlush(other_);

  // The engine lets go of its text as soon as it sees the new owner...
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Clipboard_HasText() && std::chrono::steady_clock::now() < deadline) {
    Window_DispatchEvents();
    usleep(1000);
  }
  EXPECT_FALSE(Clipboard_HasText());
  EXPECT_FALSE(Clipboard_IsOwned());
  EXPECT_STREQ(Clipboard_GetText(), "");

  // ...and takes the owner's text once it answers.
  const char kOther[] = "from the other program";
  EXPECT_TRUE(PumpUntil([&] { return std::string(Clipboard_GetText()) == kOther; },
                        [&](XEvent& event) {
                          if (event.type != SelectionRequest) return;
                          const XSelectionRequestEvent& request = event.xselectionrequest;
                          XEvent answer{};
                          answer.xselection.type = SelectionNotify;
                          answer.xselection.requestor = request.requestor;
                          answer.xselection.selection = request.selection;
                          answer.xselection.target = request.target;
                          answer.xselection.time = request.time;
                          answer.xselection.property = None;
                          if (request.target == utf8_) {
                            XChangeProperty(other_, request.requestor, request.property, utf8_, 8, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(kOther), sizeof kOther - 1);
                            answer.xselection.property = request.property;
                          }
                          XSendEvent(other_, request.requestor, False, NoEventMask, &answer);
                          XFlush(other_);
                        }));
  EXPECT_FALSE(Clipboard_IsOwned());

  // While the engine does not own the clipboard it serves nothing.
  std::string text;
  Atom type = None;
  XSetSelectionOwner(g_Window.display, g_Window.clipboardAtom, g_Window.window, CurrentTime);
  XSync(g_Window.display, False);  // in place before the other client asks
  EXPECT_EQ(RequestClipboard(utf8_, &text, &type), static_cast<Atom>(None));
}

}  // namespace
