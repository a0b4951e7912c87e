// Sections: sliders; text inputs; colours; sprite images and sprite buttons.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_control_frame.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/code_error.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/string_parse.h"

namespace {

void SetReal(RValue* out, double value) { RValue_SetReal(out, value); }

// The overlay library's sliders refuse (abort on) bounds beyond half their
// type's range, and a script's bounds may be anything: NaN and the infinities
// included.
int IntBound(double d) { return std::clamp(Real_ToInt32(d), INT32_MIN / 2, INT32_MAX / 2); }
float FloatBound(double d) {
  // NaN fails every comparison, so the clamp would let it through; it has to be caught first. The
  // infinities are handled by the clamp.
  if (d != d) return 0.0f;
  return float(std::clamp(d, double(-FLT_MAX / 2.0f), double(FLT_MAX / 2.0f)));
}

}  // namespace

// ---- sliders ----------------------------------------------------------------------------

void DBGSlider::Draw() {
  DbgControl_Labelled(*this, ref, true, [&](const char* id, bool readable, const RValue& value, RValue* edited) {
    double v = readable ? DbgValue_Real(&value) : 0.0;
    bool changed;
    // With min 10, max 20 and step 2.5 the slider has positions 0 to 4: a value of 15 sits at
    // position 2, and moving to position 3 writes 17.5. A step of 0 or less gives the continuous
    // slider instead.
    if (step > 0) {
      // A stepped slider: positions 0 .. (max - min) / step, showing the value.
      int t = Real_ToInt32((v - min) / step);
      char text[64];
      // The text is passed as the slider's format string. A formatted number holds no percent
      // sign, so ImGui prints it as it stands, and the label shows the value read rather than the
      // position.
      std::snprintf(text, sizeof text, "%.3f", v);
      changed = ImGui::SliderInt(id, &t, 0, IntBound((max - min) / step), text, 0);
      v = double(t) * step + min;
    } else {
      float f = FloatBound(v);
      changed = ImGui::SliderFloat(id, &f, FloatBound(min), FloatBound(max), "%.3f", 0);
      v = double(f);
    }
    // Only a change is written back, so merely drawing a value that lies between two steps does
    // not move it onto one.
    if (changed) SetReal(edited, v);
    return changed;
  });
}

void DBGSliderInt::Draw() {
  // Works as the slider above, but on whole numbers: with min 0 and step 3, position 4 gives 12.
  // The result is still stored as a real.
  DbgControl_Labelled(*this, ref, true, [&](const char* id, bool readable, const RValue& value, RValue* edited) {
    int v = readable ? DbgValue_Int32(&value, 0) : 0;
    bool changed;
    if (step > 0) {
      int t = Real_ToInt32((v - min) / step);
      char text[32];
      std::snprintf(text, sizeof text, "%d", v);
      changed = ImGui::SliderInt(id, &t, 0, IntBound((max - min) / step), text, 0);
      v = Real_ToInt32(min + double(t) * step);
    } else {
      changed = ImGui::SliderInt(id, &v, IntBound(min), IntBound(max), "%d", 0);
    }
    if (changed) SetReal(edited, double(v));
    return changed;
  });
}

// ---- text inputs ------------------------------------------------------------------------

DBGTextInput::DBGTextInput(const char* text, DbgRef* reference, const char* type)
    : DBGValueControl(text, reference),
      buffer(static_cast<char*>(MemoryManager::Alloc(1024, __FILE__, __LINE__, true))) {
  // Only the first letter of the type counts, and case matters: "int" is read as an integer,
  // "real" as a real, while "Int", an empty type and a null one all mean plain text.
  const char letter = type != nullptr ? type[0] : 's';
  kind = letter == 'd' || letter == 'i' ? 'i' : letter == 'f' || letter == 'g' || letter == 'r' ? 'r' : 's';
}

DBGTextInput::~DBGTextInput() { MemoryManager::Free(buffer); }

void DBGTextInput::Draw() {
  DbgControl_Labelled(*this, ref, true, [&](const char* id, bool readable, const RValue& value, RValue* edited) {
    if (buffer == nullptr) return false;
    const std::string text = readable ? DbgValue_Text(&value) : std::string();
    // The buffer is refilled from the reference on each draw, so changes made elsewhere show up.
    // While the field is being edited ImGui keeps its own text, so typing is not overwritten.
    // Longer text is cut to 1023 characters, which leaves room for the terminator.
    std::snprintf(buffer, 1024, "%.1023s", text.c_str());
    // Without flags InputText reports each edit, not just Enter, so the conversion below also sees
    // half-typed numbers. Errors it raises must not reach the running script, hence the swallow
    // scope.
    if (!ImGui::InputText(id, buffer, 1023, 0)) return false;
    CodeErrorSwallowScope swallow;
    bool failed = false;
    if (kind == 'i') {
      edited->i64 = String_ToInt64(buffer, false, &failed);
      edited->flags = 0;
      edited->kind = VALUE_INT64;
    } else if (kind == 'r') {
      SetReal(edited, String_ToReal(buffer, false, &failed));
    } else {
      RValue_SetString(edited, buffer);
    }
    return true;
  });
}

// ---- colours ------------------------------------------------------------------------------

void DBGColour::Draw() {
  DbgControl_Labelled(*this, ref, true, [&](const char* id, bool readable, const RValue& value, RValue* edited) {
    // An unreadable colour shows as -1, which is 0xFFFFFFFF: opaque white.
    const uint32_t c = uint32_t(readable ? DbgValue_Int32(&value, -1) : -1);
    float colour[4];
    // The lowest byte is red: 0xFF0080FF unpacks to red 1.0, green about 0.5, blue 0 and alpha
    // 1.0.
    for (int i = 0; i < 4; ++i) colour[i] = float((c >> (8 * i)) & 0xFF) / 255.0f;
    // ColorEdit3 touches only the first three floats. The packed result passes through int32, so
    // an alpha of 0x80 or more is stored as a negative number: opaque white becomes -1.
    if (!ImGui::ColorEdit3(id, colour, 0)) return false;
    // 0xAABBGGRR; the alpha byte stays what was read.
    edited->i64 = int64_t(int32_t(uint32_t(int(colour[0] * 255)) | uint32_t(int(colour[1] * 255)) << 8 |
                                  uint32_t(int(colour[2] * 255)) << 16 | uint32_t(int(colour[3] * 255)) << 24));
    edited->flags = 0;
    edited->kind = VALUE_INT64;
    return true;
  });
}

// ---- sprite images and sprite buttons -------------------------------------------------------

namespace {

// A sprite frame as the overlay draws it.
struct SpriteFrame {
  // The pointers are borrowed: they are looked up afresh on each draw, and nothing here frees
  // them.
  const CSprite* sprite = nullptr;
  int32_t frame = 0;
  const TPageEntry* entry = nullptr;
  const TexturePage* page = nullptr;
};

// The frame the two references name; false when there is no such sprite, it
// has no frames or its page has no texture.
bool ReadSpriteFrame(const DbgRef* spriteRef, const DbgRef* frameRef, SpriteFrame* out) {
  DbgValue spriteValue, frameValue;
  // A null reference reads as a failure too, so a control without a frame reference draws no
  // sprite. On false, out may be partly filled and must not be used.
  if (!DbgRef_Read(spriteRef, &spriteValue.value) || !DbgRef_Read(frameRef, &frameValue.value)) return false;
  out->sprite = Sprite_Get(DbgValue_Int32(&spriteValue.value, -1));
  if (out->sprite == nullptr || out->sprite->frameCount <= 0) return false;
  const int32_t count = out->sprite->frameCount;
  // Wraps in both directions: with 4 frames, 5 becomes 1 and -1 becomes 3. The second modulo is
  // needed because % keeps the sign of the dividend.
  out->frame = ((DbgValue_Int32(&frameValue.value, 0) % count) + count) % count;
  // frameCount and the entry list are separate, so the index is checked against the list as well.
  if (out->frame >= int32_t(out->sprite->frameEntries.size())) return false;
  out->entry = out->sprite->frameEntries[size_t(out->frame)];
  if (out->entry == nullptr) return false;
  out->page = GR_Texture_Get(out->entry->texture, false, false, false, true);
  // The width must be positive because DrawnSize divides by it.
  return out->page != nullptr && out->page->texture != nullptr && out->entry->cropWidth > 0;
}

// The drawn size: the given width, else the frame's; the given height, else
// the frame's aspect ratio kept for that width.
ImVec2 DrawnSize(int32_t width, int32_t height, float sourceWidth, float sourceHeight) {
  // A 64 by 32 frame with width 128 and no height is drawn 128 by 64. A height given alone leaves
  // the width at the frame's own.
  const float w = width > 0 ? float(width) : sourceWidth;
  const float h = height > 0 ? float(height) : sourceHeight * w / sourceWidth;
  return ImVec2(w, h);
}

}  // namespace

void DBGSprite::Draw() {
  // The value the frame passes in is ignored, since two references are needed here. Returning
  // false on each path means that nothing is written back.
  DbgControl_Labelled(*this, ref, true, [&](const char*, bool, const RValue&, RValue*) {
    SpriteFrame f;
    if (!ReadSpriteFrame(ref, frameRef, &f)) return false;
    ImGui::Text("%s - frame %d/%d", f.sprite->name != nullptr ? f.sprite->name : "", f.frame, f.sprite->frameCount);
    const TPageEntry& e = *f.entry;
    const ImVec2 size = DrawnSize(width, height, float(e.cropWidth), float(e.cropHeight));
    const ImVec2 at = ImGui::GetCursorPos();
    // The entry's offset is applied in unscaled pixels, even when the image is drawn larger or
    // smaller.
    ImGui::SetCursorPos(ImVec2(at.x + float(e.xOffset), at.y + float(e.yOffset)));
    // Texture coordinates run from 0 to 1, so page pixels are multiplied by the size of one texel.
    const float us = f.page->texelWidth, vs = f.page->texelHeight;
    ImGui::Image(static_cast<ImTextureID>(f.page->texture), size, ImVec2(float(e.x) * us, float(e.y) * vs),
                 ImVec2(float(e.x + e.cropWidth) * us, float(e.y + e.cropHeight) * vs));
    // Measured from the saved position, so the offset does not shift what is laid out next.
    ImGui::SetCursorPos(ImVec2(at.x + size.x, at.y + size.y));
    return false;
  });
}

void DBGSpriteButton::Draw() {
  // Unlike the other controls in these sections, the button does not use the labelled frame: it
  // draws no label and does not move to another column.
  SpriteFrame f;
  DbgValue callbackValue;
  const bool readable = ReadSpriteFrame(ref, frameRef, &f);
  // A callback that is missing or not callable still leaves the image visible, but disabled.
  const bool enabled = readable && DbgRef_Read(callback, &callbackValue.value) && Code_IsCallable(&callbackValue.value);
  if (!readable) return;
  const TPageEntry& e = *f.entry;
  // The part of the crop rectangle asked for, never beyond it.
  const int32_t left = x >= 0 && x < e.cropWidth ? x : 0;
  const int32_t top = y >= 0 && y < e.cropHeight ? y : 0;
  const int32_t restWidth = e.cropWidth - left, restHeight = e.cropHeight - top;
  // With a crop 32 wide and left at 8, 24 pixels remain: a sourceWidth of 16 is used as given,
  // while 0 or 40 gives all 24. The result is at least 1, as DrawnSize needs.
  const int32_t partWidth = sourceWidth >= 1 && sourceWidth < restWidth ? sourceWidth : restWidth;
  const int32_t partHeight = sourceHeight >= 1 && sourceHeight < restHeight ? sourceHeight : restHeight;
  const ImVec2 size = DrawnSize(width, height, float(partWidth), float(partHeight));
  const ImVec2 at = ImGui::GetCursorPos();
  ImGui::SetCursorPos(ImVec2(at.x + float(e.xOffset + left), at.y + float(e.yOffset + top)));
  const float us = f.page->texelWidth, vs = f.page->texelHeight;
  char id[32];
  std::snprintf(id, sizeof id, "#%p", static_cast<const void*>(this));
  // This form of ImageButton takes no id string; the pushed address keeps buttons that share a
  // texture apart.
  ImGui::PushID(id);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::ImageButton(
      static_cast<ImTextureID>(f.page->texture), size, ImVec2(float(e.x + left) * us, float(e.y + top) * vs),
      ImVec2(float(e.x + left + partWidth) * us, float(e.y + top + partHeight) * vs), -1,
      ImGui::ColorConvertU32ToFloat4(background), ImGui::ColorConvertU32ToFloat4(tint));
  ImGui::EndDisabled();
  ImGui::PopID();
  // The callback is queued, not called in the middle of drawing. callbackValue was read
  // successfully whenever enabled is true.
  if (clicked && enabled) Run_QueueMainThreadCallback(&callbackValue.value, nullptr);
  ImGui::SetCursorPos(ImVec2(at.x + size.x, at.y + size.y));
}
