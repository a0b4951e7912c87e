// Rows of the "Orvo.." family served by input: the on-screen virtual keys and
// the debug input recorder.
#pragma once

struct RValue;
class CInstance;

// virtual_key_add (x, y, width, height, key): the handle (slot + 1), or -1 when
// every slot is taken. delete, show and hide take a handle; one outside 1..128
// raises "Illegal virtual key handle".
void F_VirtualKeyAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyShow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyHide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// debug_input_record (flags), debug_input_save (file name), debug_input_playback
// (file name): the recorder's start, save, and load followed by playback (a
// recording that does not load does not play).
void F_DebugInputRecord(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugInputSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugInputPlayback(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
