// The one table of the areas' duties at the edges of a game. Each row is one area
// (or one service of an area with a lifetime of its own) and names what it does
// at early start-up, before and after the chunks of a game file are read, between
// two games of one process, and at shutdown, together with the chunk readers it
// owns. Start-up walks the rows in order; the reset between games and the shutdown
// walk them in reverse, so what starts is stopped and what loads is freed, and a
// missing duty shows as a missing entry in one place.
//
// The row order is the shutdown order read backwards: collector and object
// definitions at the bottom (they go last), input at the top (it goes first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One chunk of the game file as its reader sees it: the data lies inside the block.
struct GameChunk {
  uint32_t tag;
  const uint8_t* data;
  uint32_t length;
  uint8_t* block;
  size_t blockSize;
};
using ChunkReadFn = bool (*)(const GameChunk& chunk);

// The pre-scan reads the few chunks needed before the window exists; the load
// hands every chunk to its reader.
enum class ChunkPhase : uint8_t { PreScan, Load };

struct AreaChunk {
  uint32_t tag;
  ChunkPhase phase;
  ChunkReadFn read;  // null: a known chunk that this phase reads past
};

using AreaStepFn = void (*)();

struct AreaEntry {
  const char* name;
  AreaStepFn start;      // early start-up, once per pass
  AreaStepFn beginLoad;  // before the chunks: the asset tables emptied
  AreaStepFn endLoad;    // after every chunk was read
  AreaStepFn reset;      // between two games: process-wide state back to its first-game values
  AreaStepFn shutdown;   // frees what the area made and loaded in the pass
  std::span<const AreaChunk> chunks;
};

// The rows, in start-up order.
std::span<const AreaEntry> Boot_Areas();
// The reader row of a tag in a phase (null when no area reads that tag then).
const AreaChunk* Boot_FindChunk(uint32_t tag, ChunkPhase phase);

// The walks. Start, begin and end of a load go in order; reset and shutdown in reverse.
void Boot_StartAreas();
void Boot_BeginLoad();
void Boot_EndLoad();
void Boot_ResetAreas();
void Boot_ShutdownAreas();

// Tests: while set, every step a walk runs appends "<duty>:<area name>".
void Boot_SetStepLog(std::vector<std::string>* log);
