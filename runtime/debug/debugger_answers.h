// Answers of the debugger link's read commands: the update (1) and the state
// (11), alone or in a batch (19), and the not-supported answer (15); and the
// blocks the state answer is made of. Every answer is one packet {0xBE11C0DE,
// size, command, body} sent whole to the client that asked.
#pragma once

#include <cstdint>

#include "runtime/debug/debugger_out.h"

class qkSocket;

enum DebugReadCommand : uint32_t {
  kDebugReadUpdate = 1,
  kDebugReadState = 11,
  kDebugReadNotSupported = 15,
  kDebugBatch = 19,
};

// State request flags.
enum DebugStateFlags : int32_t {
  kDebugStateInstances = 0x01,
  kDebugStateRenderState = 0x02,
  kDebugStateTextures = 0x04,
  kDebugStateGlobals = 0x08,
  kDebugStateLocals = 0x10,
  kDebugStateSelf = 0x20,
  kDebugStateCallStack = 0x40,
};

// Builds the answer of a read command (or a batch of them) and sends it.
void Debug_HandleCommandPacket(uint32_t command, qkSocket* client, const uint8_t* data, int32_t length);
// Writes one read command's body, reading its arguments from the request.
void Debug_ReadCommand(uint32_t command, DebugOut& answer, DebugRequest& request);

// Used memory (libc's in-use bytes less what the pools hold free) and free memory.
void Debug_MemoryFigures(uint32_t* used, uint64_t* free);

// Blocks of the state answer (debugger_state_blocks.cpp).
void Debug_WriteGlobals(DebugOut& out, bool wanted);
void Debug_WriteLocals(DebugOut& out, QkObjectBase* locals, bool wanted);
void Debug_WriteCallStack(DebugOut& out, bool wanted);
void Debug_WriteFrameBlock(DebugOut& out, int32_t flags);
void Debug_WriteDsCounts(DebugOut& out);
void Debug_WriteInstanceList(DebugOut& out, bool wanted);
void Debug_WriteRenderState(DebugOut& out, bool wanted);
void Debug_WriteTexturesAndSurfaces(DebugOut& out, bool wanted);
