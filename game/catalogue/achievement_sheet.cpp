/*
 * Draws the fifty achievement rows into one picture and looks up a row's name, both from a single
 * constant table. A row's position in that table is its index in the lookup and its place from the
 * top in the picture. Each row is filled and framed first and its text drawn over it, so that
 * order must stay.
 */
#include "game/catalogue/achievement_sheet.h"

#include "tools/builder/glyph_face.h"

namespace orvgame {

namespace {

// Our own names for the game's fifty achievements, by what each asks of the
// player, with the currency it pays.
struct Row {
  const char* name;
  int reward;
};
// Order matters: moving an entry changes which index its text belongs to. The array has a fixed
// size, so a missing entry would still compile and leave a null name at the end.
constexpr Row kRows[kAchievementRows] = {
    {"Win 10 matches", 50},
    {"Win 50 matches", 250},
    {"Win 100 matches", 500},
    {"Revive a player", 25},
    {"Revive two players", 50},
    {"Two revivals at once", 100},
    {"Revive three players", 200},
    {"Down a demon", 25},
    {"Two demons in five seconds", 125},
    {"Stun the killer 5 times", 100},
    {"Escape in the last seconds", 100},
    {"Win without a scratch", 50},
    {"3 kills", 25},
    {"10 kills", 50},
    {"50 kills", 250},
    {"100 kills", 500},
    {"Rings for health, 3 times", 100},
    {"Heal two players", 100},
    {"Win as every survivor", 100},
    {"Win as every killer", 100},
    {"Five escape with you", 50},
    {"Hold 25 rings", 25},
    {"A stun of 6 to 10", 75},
    {"A stun of 60 or more", 100},
    {"Two uppers", 75},
    {"Two air uppers", 100},
    {"Egg tracks on the killer: 4", 100},
    {"Killer tracks sprung: 3", 75},
    {"Amy wins without a stun", 75},
    {"Amy hits the killer 5 times", 100},
    {"Cream heals 3 players", 100},
    {"Cream downs two demons", 75},
    {"Sally's shield holds twice", 75},
    {"Sally's shield blocks twice", 100},
    {"A kill while unseen", 100},
    {"Two chaos dashes", 100},
    {"Two shockwaves", 100},
    {"A kill with your clone", 100},
    {"Tails wins HideAndSeek", 25},
    {"Knuckles wins YouCantRun", 25},
    {"Eggman wins DotDotDot", 25},
    {"Amy wins NotPerfect", 25},
    {"Cream wins KindaFair", 25},
    {"Sally wins Act9", 25},
    {"Tails beats Chaos: TortureCave", 25},
    {"Cream beats Exetior: NastyParadise", 25},
    {"Sally beats Exeller: LimpCity", 25},
    {"No black ring: PricelessFreedom", 25},
    {"Six shards in the first minute", 25},
    {"Win on 20 maps", 100},
};

constexpr uint32_t kFill = 0x18203CFFu, kEdge = 0x9FD8F0FFu, kWhite = 0xFFFFFFFFu, kGold = 0xFFD860FFu;

}  // namespace

// Gives the name alone, without the reward, and an empty string for a row outside 0 to 49.
std::string AchievementRowText(int row) {
  if (row < 0 || row >= kAchievementRows) return "";
  return kRows[row].name;
}

orvbuild::Image AchievementSheet(int width, int height) {
  orvbuild::Image img(width, height);
  // Whole pixels only: a height of 1040 gives rows of 20 and leaves the last 40 lines unpainted.
  const int rowHeight = height / kAchievementRows;
  // Built on the first call and shared by later ones.
  static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 14);
  for (int r = 0; r < kAchievementRows; ++r) {
    const int top = r * rowHeight;
    for (int y = top; y < top + rowHeight; ++y)
      for (int x = 0; x < width; ++x) {
        // Each row has its own frame, so neighbours meet in a line two pixels thick.
        const bool border = x == 0 || x == width - 1 || y == top || y == top + rowHeight - 1;
        img.set(x, y, border ? kEdge : kFill);
      }
    // White text, so the list's tint of an earned row shows in it.
    const int textTop = top + (rowHeight - face.LineHeight()) / 2;
    face.Draw(img, kRows[r].name, 8, textTop, kWhite);
    std::string reward = "+";
    reward += std::to_string(kRows[r].reward);
    // Measured first so that it ends 8 pixels from the right edge: at width 400, a text 40 wide
    // starts at 352.
    face.Draw(img, reward, width - 8 - face.Width(reward), textTop, kGold);
  }
  return img;
}

}  // namespace orvgame
