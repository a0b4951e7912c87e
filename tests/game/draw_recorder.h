// Records the sprites a piece of game code draws (draw_sprite and
// draw_sprite_ext) for the life of the recorder: which sprite and frame, where,
// and how widened and turned. Nothing reaches the device meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/value/function_registry.h"
#include "runtime/value/arguments.h"

namespace gametest {

struct DrawnSprite {
  int sprite;
  double frame, x, y, xscale, angle;
  double alpha = 1;
  double colour = 16777215;
};

class DrawRecorder {
 public:
  DrawRecorder() {
    Swap("draw_sprite", &Plain, &m_plain);
    Swap("draw_sprite_ext", &Extended, &m_extended);
    Drawn().clear();
  }
  ~DrawRecorder() {
    Function_Replace("draw_sprite", m_plain);
    Function_Replace("draw_sprite_ext", m_extended);
  }
  DrawRecorder(const DrawRecorder&) = delete;
  DrawRecorder& operator=(const DrawRecorder&) = delete;

  static std::vector<DrawnSprite>& Drawn() {
    static std::vector<DrawnSprite> drawn;
    return drawn;
  }
  // The drawings of one sprite, in order.
  static std::vector<DrawnSprite> Of(int sprite) {
    std::vector<DrawnSprite> out;
    for (const DrawnSprite& d : Drawn())
      if (d.sprite == sprite) out.push_back(d);
    return out;
  }

 private:
  static double Arg(int argc, RValue* args, int i) { return i < argc ? RValue_ToReal(&args[i]) : 0; }
  static void Plain(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Drawn().push_back({int(Arg(argc, args, 0)), Arg(argc, args, 1), Arg(argc, args, 2), Arg(argc, args, 3), 1, 0});
  }
  static void Extended(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Drawn().push_back({int(Arg(argc, args, 0)), Arg(argc, args, 1), Arg(argc, args, 2), Arg(argc, args, 3),
                       Arg(argc, args, 4), Arg(argc, args, 6), Arg(argc, args, 8), Arg(argc, args, 7)});
  }
  static void Swap(const char* name, BuiltinFn with, BuiltinFn* saved) {
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin(name), &found, saved, &argc);
    Function_Replace(name, with);
  }
  BuiltinFn m_plain = nullptr, m_extended = nullptr;
};

}  // namespace gametest
