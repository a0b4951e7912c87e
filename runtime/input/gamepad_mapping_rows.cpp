// Built-in mappings for Linux pads. Players add their own through
// "gamecontrollerdb.txt" in the save area or SDL_GAMECONTROLLERCONFIG.
#include "runtime/input/gamepad_mapping_rows.h"

const char* const kGamepadMappingRows[] = {
    "03000000c82d00001930000011010000,8BitDo 64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
    "dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b7,"
    "righttrigger:b9,rightx:a2,righty:a3,start:b11,platform:Linux",
    "03000000260900008888000000010000,Cyber Gadget GameCube Controller,a:b0,b:b1,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,lefttrigger:a4,leftx:a0,lefty:a1,rightshoulder:b6,righttrigger:a5,rightx:a2,"
    "righty:a3~,start:b7,x:b2,y:b3,platform:Linux",
    nullptr,
};
