// X keysyms to engine key codes. Keys the table does not list fall back to their
// keycode's position on a US keyboard; digits always come that way, so the top row
// gives the same code whatever the layout types on it.
#include "runtime/input/input_state.h"

namespace {

struct KeysymRow {
  uint32_t keysym;
  uint8_t code;
};

constexpr KeysymRow kKeysyms[] = {
    {0x20, 32},         {0x23, 222},        {0x27, 192},        {0x2C, 188},        {0x2D, 189},
    {0x2E, 190},        {0x2F, 191},        {0x3B, 186},        {0x3D, 187},        {0x5B, 219},
    {0x5C, 220},        {0x5D, 221},        {0x60, 223},        {0xFF08, 8},        {0xFF09, 9},
    {0xFF0D, 13},       {0xFF13, 19},       {0xFF1B, 27},       {0xFF50, 36},       {0xFF51, 37},
    {0xFF52, 38},       {0xFF53, 39},       {0xFF54, 40},       {0xFF55, 33},       {0xFF56, 34},
    {0xFF57, 35},       {0xFF63, 45},       {0xFFFF, 46},       {0xFF67, 93},       {0x12, 93},
    {0xFF9E, 96},       {0xFF9C, 97},       {0xFF99, 98},       {0xFF9B, 99},       {0xFF96, 100},
    {0xFF9D, 101},      {0xFF98, 102},      {0xFF95, 103},      {0xFF97, 104},      {0xFF9A, 105},
    {0xFFAA, 106},      {0xFFAB, 107},      {0xFFAD, 109},      {0xFFAF, 111},      {0xFFAE, 110},
    {0xFF9F, 110},      {0xFFE5, 20},       {0xFFE1, 160},      {0xFFE2, 161},      {0xFFE3, 162},
    {0xFFE4, 163},      {0xFFE9, 164},      {0xFFEA, 165},      {0xFE03, 165},      {0xFFEB, 91},
    {0xFFEC, 92},       {0x1008FF12, 173},  {0x1008FF11, 174},  {0x1008FF13, 175},  {0x1008FF17, 176},
    {0x1008FF16, 177},  {0x1008FF15, 178},  {0x1008FF14, 179},
};

// Keycodes 24..33, 38..46 and 52..58: the three letter rows of a US keyboard.
constexpr char kTopRow[] = "QWERTYUIOP";
constexpr char kHomeRow[] = "ASDFGHJKL";
constexpr char kBottomRow[] = "ZXCVBNM";

int32_t TranslateKeycode(uint32_t keycode) {
  if (keycode >= 10 && keycode <= 18) return int32_t(keycode - 10 + '1');
  if (keycode == 19) return '0';
  if (keycode >= 24 && keycode <= 33) return kTopRow[keycode - 24];
  if (keycode >= 38 && keycode <= 46) return kHomeRow[keycode - 38];
  if (keycode >= 52 && keycode <= 58) return kBottomRow[keycode - 52];
  return 0;
}

}  // namespace

int32_t IO_TranslateKeysym(uint32_t keysym, uint32_t keycode) {
  if (keysym >= 'a' && keysym <= 'z') return int32_t(keysym - 'a' + 65);
  if (keysym >= 'A' && keysym <= 'Z') return int32_t(keysym - 'A' + 65);
  if (keysym >= 0xFFB0 && keysym <= 0xFFB9) return int32_t(keysym - 0xFFB0 + 96);
  if (keysym >= 0xFFBE && keysym <= 0xFFC9) return int32_t(keysym - 0xFFBE + 112);
  for (const KeysymRow& row : kKeysyms) {
    if (row.keysym == keysym) return row.code;
  }
  return TranslateKeycode(keycode);
}
