#include "runtime/input/builtins/input_device_builtins.h"

#include <algorithm>
#include <cstdint>

#include "runtime/input/input_recorder.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/rvalue.h"

namespace {

// The slot of a handle argument, or -1 after the error.
int32_t Slot(RValue* args) {
  const int32_t handle = QkGetInt32(args, 0);
  if (handle < 1 || handle > kVirtualKeyCount || VirtualKey_Table() == nullptr) {
    Code_ErrorText("Illegal virtual key handle");
    return -1;
  }
  return handle - 1;
}

// A corner past the int32 range stays at its edge: a key reaching beyond the
// screen still covers it.
int32_t SaturatedSum(int32_t a, int32_t b) {
  const int64_t sum = int64_t(a) + int64_t(b);
  return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t slot = VirtualKey_FindFree();
  RValue_SetReal(&result, slot >= 0 ? slot + 1 : -1);
  if (slot < 0) return;
  VirtualKey& k = VirtualKey_Table()[slot];
  k.x1 = QkGetInt32(args, 0);
  k.y1 = QkGetInt32(args, 1);
  k.width = QkGetInt32(args, 2);
  k.height = QkGetInt32(args, 3);
  k.x2 = SaturatedSum(k.x1, k.width);
  k.y2 = SaturatedSum(k.y1, k.height);
  k.key = QkGetInt32(args, 4);
  k.reserved[0] = k.reserved[1] = 0;
  k.button = 0;
  k.flags = kVirtualKeyInUse;
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t slot = Slot(args);
  if (slot >= 0) VirtualKey_Delete(slot);
}

void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t slot = Slot(args);
  if (slot >= 0) VirtualKey_Table()[slot].flags |= kVirtualKeyVisible;
}

void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t slot = Slot(args);
  if (slot >= 0) VirtualKey_Table()[slot].flags &= int16_t(~kVirtualKeyVisible);
}

void F_DebugInputRecord(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_InputRecorder.Start(QkGetInt32(args, 0));
}

void F_DebugInputSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_InputRecorder.Save(QkGetString(args, 0));
}

void F_DebugInputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (g_InputRecorder.Load(QkGetString(args, 0))) g_InputRecorder.StartPlayback();
}
