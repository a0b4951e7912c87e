// The "Interaction.." builtin family: keyboard and mouse queries and edits, and
// the dialog builtins.
#pragma once

void Interaction_RegisterBuiltins();

struct RValue;
class CInstance;

// Rows of the "Orvo.." family served by input: the mouse state of a device
// (device, button), a device's position in the room, and the double-click switch,
// which is kept but read by nothing on this platform.
extern bool g_IODoubleClickEnabled;
void F_DeviceMouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseDbclickEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
