#include "game/catalogue/message_pictures.h"

#include <algorithm>
#include <string>

#include "extensions/quelnet/protocol/frame.h"

namespace orvgame {

namespace {

struct Message {
  const char* title;
  const char* reason;  // one line or two
};

static_assert(kMessageCount == quelnet::close_reason::kLastKnown + 1, "a picture for every code the game is given");

// By code: 0 and 1 are the game's own (no attempt started; the server's error
// text, which a message box shows too), 2 to 9 the network extension's close
// reasons.
const Message kMessages[kMessageCount] = {
    {"Could not connect", "The server address is empty or cannot be used,\nor the network extension quelnet.so is missing."},
    {"Disconnected", "The server reported an error."},
    {"Could not connect", "The server could not be reached:\ncheck the address and that the server is running."},
    {"Disconnected", "The connection to the server was lost."},
    {"Disconnected", "The server stopped answering."},
    {"Disconnected", "You were kicked from the server."},
    {"Disconnected", "You are banned from this server."},
    {"Could not join", "The server is full."},
    {"Could not join", "The server runs another version of the game."},
    {"Disconnected", "The server is shutting down."},
};

constexpr uint32_t kBackdrop = 0x101A30FFu;
constexpr uint32_t kPanel = 0x22345CFFu;
constexpr uint32_t kPanelEdge = 0x9FD8F0FFu;
constexpr uint32_t kButton = 0x4A7BB0FFu;
constexpr uint32_t kTitle = 0xFFD860FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xA8B4C8FFu;

void Fill(orvbuild::Image& img, int left, int top, int right, int bottom, uint32_t colour) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) img.set(x, y, colour);
}

// One line of text with its ink's top at `top`, centred on `x` (or starting at
// it when `centred` is false), blended over the picture.
void Line(orvbuild::Image& img, const std::string& text, uint32_t colour, int size, int x, int top, bool centred) {
  orvbuild::Image ink(img.width, img.height);
  orvbuild::DrawLabel(ink, text, colour, size);
  int left = ink.width, right = -1, first = ink.height;
  for (int y = 0; y < ink.height; ++y)
    for (int k = 0; k < ink.width; ++k)
      if (ink.alpha(k, y) != 0) {
        left = std::min(left, k);
        right = std::max(right, k);
        first = std::min(first, y);
      }
  if (right < 0) return;
  const int dx = centred ? x - (left + right) / 2 : x - left, dy = top - first;
  for (int y = 0; y < ink.height; ++y)
    for (int k = 0; k < ink.width; ++k) {
      const uint8_t* s = ink.at(k, y);
      const int tx = k + dx, ty = y + dy;
      if (s[3] == 0 || tx < 0 || ty < 0 || tx >= img.width || ty >= img.height) continue;
      uint8_t* d = img.at(tx, ty);
      for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
    }
}

// Lines separated by line breaks, each centred on `x`, one below the other.
void Text(orvbuild::Image& img, const std::string& text, uint32_t colour, int size, int x, int top,
          bool centred = true) {
  size_t from = 0;
  for (int row = 0;; ++row) {
    const size_t end = text.find('\n', from);
    Line(img, text.substr(from, end - from), colour, size, x, top + row * (size + 5), centred);
    if (end == std::string::npos) return;
    from = end + 1;
  }
}

// The backdrop and the framed panel every message picture stands on.
constexpr int kCentre = (kOkLeft + kOkRight) / 2;
constexpr int kPanelLeft = kCentre - 170, kPanelRight = kCentre + 170, kPanelTop = 64, kPanelBottom = kOkBottom + 20;

orvbuild::Image PanelPicture(int width, int height) {
  orvbuild::Image img(width, height);
  Fill(img, 0, 0, width - 1, height - 1, kBackdrop);
  Fill(img, kPanelLeft - 1, kPanelTop - 1, kPanelRight + 1, kPanelBottom + 1, kPanelEdge);
  Fill(img, kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kPanel);
  return img;
}

}  // namespace

orvbuild::Image MessagePicture(int code, int width, int height) {
  const Message& m = kMessages[code];
  orvbuild::Image img = PanelPicture(width, height);
  const int centre = kCentre;
  const int left = kPanelLeft, top = kPanelTop, bottom = kPanelBottom;
  Text(img, m.title, kTitle, 18, centre, top + 12);
  Text(img, m.reason, kWhite, 12, centre, top + 38);
  // The key hint above the button is the game's: it names the key bound now.
  Fill(img, kOkLeft, kOkTop, kOkRight, kOkBottom, kButton);
  Text(img, "OK", kWhite, 11, centre, kOkTop + 3);
  Text(img, "error " + std::to_string(code), kGrey, 9, left + 6, bottom - 12, false);
  return img;
}

orvbuild::Image ConnectingPicture(int width, int height) {
  orvbuild::Image img = PanelPicture(width, height);
  const int centre = kCentre, top = kPanelTop;
  Text(img, "Connecting...", kTitle, 18, centre, top + 12);
  Text(img, "to the address of the join page.\nAn address that does not answer takes 10 seconds.", kWhite, 12, centre,
       top + 38);
  Fill(img, kOkLeft - 6, kOkTop, kOkRight + 6, kOkBottom, kButton);
  Text(img, "Cancel", kWhite, 11, centre, kOkTop + 3);
  return img;
}

}  // namespace orvgame
