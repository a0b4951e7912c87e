/*
 * Draws sprites for two kinds of caller, and both end in the same CSprite drawing methods.
 * Builtins called through the table unpack an RValue array: Target resolves the frame and the
 * sprite, Checked applies the refusals listed in the form, and the remaining arguments are read
 * only if a sprite came back. Compiled code passes plain values, for which EntryTarget does the
 * lookup. The routes share g_pDrawingInstance, which has to be set just before a draw that may
 * pose a skeleton from an instance and reset right after it.
 */
#include "runtime/sprite/builtins/sprite_draw_builtins.h"

#include "runtime/gfx/draw_state.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"

// Gives each form the signature the builtin table expects while naming just self and args. The
// result parameter stays unnamed, so a body written with this macro cannot set a return value.
#define BUILTIN(name) \
  void name(RValue&, [[maybe_unused]] CInstance* self, CInstance*, int, [[maybe_unused]] RValue* args)

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// What a form says about a missing sprite and about the kinds it refuses.
struct Form {
  const char* missing;   // null: the reference error was the report
  const char* vector;    // null: vector sprites are drawn
  const char* skeleton;  // null: skeleton sprites are drawn
};

constexpr Form kSprite{"Unable to render sprite %d\n", nullptr, nullptr};
constexpr Form kSpriteExt{"Unable to render sprite %d\n", nullptr, nullptr};
constexpr Form kPos{"Trying to draw non-existing sprite.", "draw_sprite_pos: not supported for vector sprites",
                    "draw_sprite_pos: not supported for skeleton based sprites"};
constexpr Form kPart{nullptr, "draw_sprite_part: not supported for vector sprites",
                     "draw_sprite_part: not supported for skeleton based sprites"};
constexpr Form kPartExt{nullptr, "draw_sprite_part_ext: not supported for vector sprites",
                        "draw_sprite_part_ext: not supported for skeleton based sprites"};
constexpr Form kGeneral{nullptr, "draw_sprite_general: not supported for vector sprites",
                        "draw_sprite_general: not supported for skeleton based sprites"};
constexpr Form kStretched{"Unable to render sprite %d\n", nullptr,
                          "draw_sprite_stretched: not supported for skeleton based sprites"};
constexpr Form kStretchedExt{"Unable to render sprite %d\n", nullptr,
                             "draw_sprite_stretched_ext: not supported for skeleton based sprites"};
constexpr Form kTiled{"Unable to render sprite %d\n", nullptr,
                      "draw_sprite_tiled: not supported for skeleton based sprites"};
constexpr Form kTiledExt{"Unable to render sprite %d\n", nullptr,
                         "draw_sprite_tiled_ext: not supported for skeleton based sprites"};

// A negative frame from an instance means its current image_index.
float FrameOf(CInstance* self, float frame) {
  // A GetImageIndex of 2.5 turns frame -1 into 2.5. When self is not an instance the negative
  // value is passed on unchanged and no error is raised, which differs from EntryTarget.
  if (frame < 0) {
    if (CInstance* in = Instance_Cast(self)) return in->GetImageIndex();
  }
  return frame;
}

// The sprite a form may draw, or null once the reason was raised.
const CSprite* Checked(const Form& form, int32_t index) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) {
    // The missing text is itself the format string and is given the index, so a literal percent
    // sign in it would have to be doubled. The two refusal texts below are printed through %s and
    // need no such care.
    if (form.missing != nullptr) Code_Error(form.missing, index);
    return nullptr;
  }
  const bool vector = s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG;
  if (vector && form.vector != nullptr) {
    Code_Error("%s", form.vector);
    return nullptr;
  }
  if (s->kind == SPRITE_KIND_SKELETON && form.skeleton != nullptr) {
    Code_Error("%s", form.skeleton);
    return nullptr;
  }
  return s;
}

// Reads the frame (argument 1) before the sprite (argument 0), as the error
// order of the forms requires; an empty slot is an invalid reference too.
const CSprite* Target(const Form& form, CInstance* self, const RValue* args, float* frame) {
  *frame = FrameOf(self, QkGetFloat(args, 1));
  const int32_t index = QkGetRef(args, 0, kRefTagSprite, Sprite_Count(), nullptr, false, false);
  // An empty slot returns right after this error and never reaches Checked, so the form's own
  // missing text is not raised on top of it. With slot 3 of 10 deleted, index 3 stops here, while
  // index 12 fails the range test and goes on to Checked.
  if (index >= 0 && index < Sprite_Count() && !Sprite_Exists(index)) {
    Code_Error("%s argument %d invalid reference to (%s) - requested %d max is %d",
               Function_GetName(g_CurrentBuiltin), 1, RefType_GetName(kRefTagSprite), index, Sprite_Count());
    return nullptr;
  }
  return Checked(form, index);
}

// The signed value is reinterpreted modulo 2^32, so -1 from a script becomes 0xFFFFFFFF.
uint32_t Colour(const RValue* args, int i) { return static_cast<uint32_t>(QkGetInt32(args, i)); }

// N float arguments from index `from`, read in order.
template <int N>
struct Floats {
  float v[N];
  Floats(const RValue* args, int from) {
    // A loop fixes the reading order, which C++ leaves unspecified between the arguments of one
    // function call; the first bad argument is therefore the first one reported. Floats<8>(args,
    // 2) covers args[2] to args[9], so the next argument to read is args[10].
    for (int i = 0; i < N; ++i) v[i] = QkGetFloat(args, from + i);
  }
  float operator[](int i) const { return v[i]; }
};

BUILTIN(F_DrawSelf) { Draw_Self(self); }

BUILTIN(F_DrawSprite) {
  float frame;
  if (const CSprite* s = Target(kSprite, self, args, &frame)) s->DrawSimple(frame, QkGetFloat(args, 2), QkGetFloat(args, 3));
}

// draw_sprite_ext poses a skeleton sprite with the instance's own skeleton
// when it draws that instance's sprite, with the default pose otherwise; what
// was drawing before is put back afterwards.
void DrawExt(const CSprite* s, CInstance* self, uint32_t colour, float frame, float x, float y, float xs, float ys,
             float angle, float alpha) {
  CInstance* in = Instance_Cast(self);
  CInstance* const saved = g_pDrawingInstance;
  // When self is a struct, Instance_Cast gives null and the default pose is used. An instance
  // showing sprite 4 that draws sprite 7 also ends up with null here, so its skeleton is not
  // applied to the other sprite.
  g_pDrawingInstance = in != nullptr && in->i_spriteindex == s->index ? in : nullptr;
  s->Draw(colour, frame, x, y, xs, ys, angle, alpha);
  g_pDrawingInstance = saved;
}

BUILTIN(F_DrawSpriteExt) {
  float frame;
  const CSprite* s = Target(kSpriteExt, self, args, &frame);
  if (s == nullptr) return;
  const float x = QkGetFloat(args, 2), y = QkGetFloat(args, 3), xs = QkGetFloat(args, 4), ys = QkGetFloat(args, 5);
  const float angle = QkGetFloat(args, 6);
  const uint32_t colour = Colour(args, 7);
  // Alpha is the single argument read inside the call. The others are already in locals, so it is
  // still read last.
  DrawExt(s, self, colour, frame, x, y, xs, ys, angle, QkGetFloat(args, 8));
}

BUILTIN(F_DrawSpritePos) {
  float frame;
  const CSprite* s = Target(kPos, self, args, &frame);
  if (s == nullptr) return;
  const Floats<9> p(args, 2);
  s->DrawPos(0xFFFFFFFFu, frame, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
}

BUILTIN(F_DrawSpritePart) {
  float frame;
  const CSprite* s = Target(kPart, self, args, &frame);
  if (s == nullptr) return;
  const Floats<6> p(args, 2);
  // The six values are left, top, width, height, x and y, as in Draw_SpritePart. This form takes
  // no scale, colour or alpha from the script: it passes scale 1, white and the current draw
  // alpha.
  s->DrawPart(kWhite, frame, p[0], p[1], p[2], p[3], p[4], p[5], 1, 1, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpritePartExt) {
  float frame;
  const CSprite* s = Target(kPartExt, self, args, &frame);
  if (s == nullptr) return;
  const Floats<8> p(args, 2);
  const uint32_t colour = Colour(args, 10);
  // p[6] and p[7] take the place of the two scales that draw_sprite_part fixes at 1.
  s->DrawPart(colour, frame, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], QkGetFloat(args, 11));
}

BUILTIN(F_DrawSpriteGeneral) {
  float frame;
  const CSprite* s = Target(kGeneral, self, args, &frame);
  if (s == nullptr) return;
  const Floats<9> p(args, 2);
  uint32_t c[4];
  // The arguments run in three blocks: floats in args[2] to args[10], four colours in args[11] to
  // args[14], and alpha in args[15]. Changing the size of one block shifts the start of those
  // after it.
  for (int i = 0; i < 4; ++i) c[i] = Colour(args, 11 + i);
  s->DrawGeneral(c[0], c[1], c[2], c[3], frame, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8],
                 QkGetFloat(args, 15));
}

BUILTIN(F_DrawSpriteStretched) {
  float frame;
  const CSprite* s = Target(kStretched, self, args, &frame);
  if (s == nullptr) return;
  const Floats<4> p(args, 2);
  s->DrawStretched(kWhite, frame, p[0], p[1], p[2], p[3], GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpriteStretchedExt) {
  float frame;
  const CSprite* s = Target(kStretchedExt, self, args, &frame);
  if (s == nullptr) return;
  const Floats<4> p(args, 2);
  const uint32_t colour = Colour(args, 6);
  s->DrawStretched(colour, frame, p[0], p[1], p[2], p[3], QkGetFloat(args, 7));
}

// Tiles cover the current room; with no room there is nothing to cover, and the
// arguments are not even read.
void DrawTiled(const Form& form, CInstance* self, const RValue* args, bool ext) {
  if (g_RunRoom == nullptr) return;
  float frame;
  const CSprite* s = Target(form, self, args, &frame);
  if (s == nullptr) return;
  const float x = QkGetFloat(args, 2), y = QkGetFloat(args, 3);
  // Alpha has no initial value because both branches below assign it; a further branch must do so
  // as well.
  float xs = 1, ys = 1, alpha;
  uint32_t colour = kWhite;
  if (ext) {
    xs = QkGetFloat(args, 4);
    ys = QkGetFloat(args, 5);
    colour = Colour(args, 6);
    alpha = QkGetFloat(args, 7);
  } else {
    alpha = GR_Draw_GetAlpha();
  }
  // The area starts at 0, 0 and takes the room's size, so a room of 640 by 480 passes 0, 0, 640,
  // 480. Here g_RunRoom cannot be null, thanks to the test at the top.
  s->DrawTiled(true, true, colour, frame, x, y, xs, ys, 0, 0, float(g_RunRoom->width), float(g_RunRoom->height),
               alpha);
}

BUILTIN(F_DrawSpriteTiled) { DrawTiled(kTiled, self, args, false); }
BUILTIN(F_DrawSpriteTiledExt) { DrawTiled(kTiledExt, self, args, true); }

// Compiled code passes values, not arguments: a negative frame outside an
// instance has no image_index to stand for.
const CSprite* EntryTarget(const char* negativeOutsideInstance, CInstance* self, int32_t index, float* frame) {
  // The frame is settled before the sprite is looked up, so a negative frame outside an instance
  // is the error raised even when the sprite is missing too.
  if (*frame < 0) {
    CInstance* in = Instance_Cast(self);
    if (in == nullptr) {
      Code_Error("%s", negativeOutsideInstance);
      return nullptr;
    }
    *frame = in->GetImageIndex();
  }
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) Code_Error("Unable to render sprite %d\n", index);
  return s;
}

// Each count is one more than the highest argument index the form reads, such as 16 for
// draw_sprite_general, which ends at args[15]. The plain and _ext forms share their leading
// arguments but not their counts.
const BuiltinRow kRows[] = {
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
};

}  // namespace

BuiltinGroup Sprite_DrawBuiltins() { return BuiltinGroup_Of(kRows); }

void Draw_Self(CInstance* self) {
  CInstance* in = Instance_Cast(self);
  if (in == nullptr) {
    Code_Error("draw_self() can only be called from an instance\n");
    return;
  }
  const CSprite* s = Sprite_Get(in->i_spriteindex);
  // An instance without a sprite is an ordinary case here, so nothing is raised, unlike in the
  // other forms. The pending i_imageindexdelta is left alone as well.
  if (s == nullptr) return;
  // The frames the animation step wrapped away are drawn once, so a sprite's
  // own timeline runs on across the wrap.
  const float frame = in->GetImageIndex() + in->i_imageindexdelta;
  // Cleared once it has been added to frame, so that a second draw_self does not add it again.
  // With an image index of 0.5 and a delta of 4, the first call draws frame 4.5 and the next one
  // 0.5.
  in->i_imageindexdelta = 0;
  // Cleared afterwards, not put back: draw_self is never drawn inside another draw.
  g_pDrawingInstance = in;
  s->Draw(in->i_imageblend, frame, in->i_x, in->i_y, in->i_imagescalex, in->i_imagescaley, in->i_imageangle,
          in->i_imagealpha);
  g_pDrawingInstance = nullptr;
}

void Draw_Sprite(CInstance* self, int32_t sprite, float frame, float x, float y) {
  if (const CSprite* s = EntryTarget("draw_sprite() can only be called with a negative index from an instance\n",
                                     self, sprite, &frame)) {
    // EntryTarget writes through the pointer to this function's own parameter, so frame already
    // holds the image index if a negative one was passed. The lookup must therefore come before
    // the draw.
    s->DrawSimple(frame, x, y);
  }
}

void Draw_SpriteExt(CInstance* self, int32_t sprite, float frame, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha) {
  if (const CSprite* s = EntryTarget("draw_sprite_ext() can only be called with a negative index from an instance\n",
                                     self, sprite, &frame)) {
    // Goes through DrawExt, not straight to Draw, so compiled code gets the same choice of
    // skeleton pose as the draw_sprite_ext builtin and the previous g_pDrawingInstance is
    // restored.
    DrawExt(s, self, colour, frame, x, y, xscale, yscale, angle, alpha);
  }
}

void Draw_SpritePart(CInstance* self, int32_t sprite, float frame, float left, float top, float width, float height,
                     float x, float y) {
  if (const CSprite* s = EntryTarget("draw_sprite_part() can only be called with a negative index from an instance\n",
                                     self, sprite, &frame)) {
    // Scale, colour and alpha must match what F_DrawSpritePart passes, or the same script call
    // would look different when compiled.
    s->DrawPart(kWhite, frame, left, top, width, height, x, y, 1, 1, GR_Draw_GetAlpha());
  }
}
