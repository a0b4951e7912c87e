// Store setting written by the command line and the game header.
#pragma once

// "-steam" (or header flag 0x1000): external_define, external_call and
// external_free are not registered.
extern bool g_StoreFlag;
