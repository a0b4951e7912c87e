// Two small but complete games for the start-up and restart tests, and a way to
// run the runner on them. Both share one compiled-code module whose functions
// print what a game can observe of its own start ("game: ..." lines): the room,
// its instances, layers, elements and tilemap cells, ids of an instance and a
// layer made at run time, the store flag's builtins, the sleep margin, the game
// speed and the caption. Each game walks through its rooms and ends itself with
// game_end, so a runner started on them returns on its own.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/boot/entry.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "tools/builder/builder.h"

namespace bootgames {

enum : int { OBJ_ACTOR = 0, OBJ_CONTROL = 1, OBJ_MARKER = 2 };
enum : int { R_ROOM_REPORT, R_ACTOR_CREATE, R_CONTROL_STEP, R_GLOBAL_REPORT, R_COUNT };

inline void Line(const std::string& text) { g_Console->Output("game: %s\n", text.c_str()); }

// The control object's steps in the running room; it moves on after the third.
inline int& Steps() {
  static int steps = 0;
  return steps;
}

inline std::string Caption() {
  return g_WindowSettings.displayName != nullptr ? g_WindowSettings.displayName : "(none)";
}

inline void ReportRoom(CInstance*, CInstance*) {
  Steps() = 0;
  CRoom* room = g_RunRoom;
  Line(std::string("room ") + Room_Name(g_CurrentRoomIndex) + " caption " + Caption());
  std::string ids;
  for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) ids += " " + std::to_string(i->i_id);
  Line("instances" + ids);
  for (CLayer* l = room->layerHead; l != nullptr; l = l->next) {
    std::string elements;
    for (CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next) {
      elements += " " + std::to_string(e->id);
      if (e->name != nullptr) elements += std::string(":") + e->name;
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_TILEMAP) {
        const auto* map = static_cast<const CLayerTilemapElement*>(e);
        elements += " cells";
        for (int32_t c = 0; map->cells != nullptr && c < map->width * map->height; ++c) {
          elements += " " + std::to_string(map->cells[c]);
        }
      }
    }
    Line("layer " + std::to_string(l->id) + " " + (l->name != nullptr ? l->name : "-") + " depth " +
         std::to_string(l->depth) + ":" + elements);
  }
  CInstance* made = Instance_CreateDepth(OBJ_MARKER, 0, nullptr, nullptr, 1, 1);
  Line("made instance " + std::to_string(made != nullptr ? made->i_id : -1));
  Line("made layer " + std::to_string(room->CreateLayer(-20, "made", LAYER_TYPE_ROOM)->id));
  Line(std::string("external_call ") + (Function_FindBuiltin("external_call") >= 0 ? "registered" : "absent"));
  Line("sleep margin " + std::to_string(g_SleepMargin) + " speed " +
       std::to_string(static_cast<int>(g_GameTimer.GetTargetFPS())));
}

inline void ActorCreate(CInstance* self, CInstance*) {
  Line("create " + std::to_string(self->i_id) + " " + Object_GetName(self->i_objindex));
}

inline void ControlStep(CInstance*, CInstance*) {
  if (++Steps() != 3) return;
  if (g_CurrentRoomIndex == Room_Last()) {
    Game_EndRequest();
  } else {
    Room_GotoNext();
  }
}

inline RValue* GlobalReport(CInstance*, CInstance*, RValue* result, int, RValue**) {
  Line("global script, caption " + Caption());
  return result;
}

inline const CompiledCodeModule* Module() {
  static ScriptTableRow rows[] = {
      KwlRow("kwl_Room_report_Create", ReportRoom, nullptr),
      KwlRow("kwl_Object_obj_actor_Create_0", ActorCreate, nullptr),
      KwlRow("kwl_Object_obj_control_Step_0", ControlStep, nullptr),
      KwlRow("kwl_GlobalScript_report", GlobalReport, nullptr),
  };
  static const CompiledCodeModule module = {nullptr, 0, 0, 0, R_COUNT, nullptr, nullptr, rows, nullptr};
  return &module;
}

// Code rows and objects shared by every game.
inline void AddCodeAndObjects(orvbuild::GameFileBuilder& b) {
  for (ScriptTableRow* row = Module()->scriptTable; row < Module()->scriptTable + R_COUNT; ++row) b.add_code(row->name);
  b.add_object(OBJ_ACTOR, "obj_actor").on(gamedata::EV_CREATE, 0, R_ACTOR_CREATE);
  b.add_object(OBJ_CONTROL, "obj_control").on(gamedata::EV_STEP, 0, R_CONTROL_STEP);
  b.add_object(OBJ_MARKER, "obj_marker");
}

// Game A: the store flag in its header, a sleep margin of its own, two rooms with
// instance, tilemap, asset and background layers.
inline std::vector<uint8_t> GameA() {
  orvbuild::GameFileBuilder b;
  b.header().project = "GameA";
  b.header().display_name = "Game A";
  b.header().window_flags = gamedata::WINDOW_STORE;
  b.header().fps = 60.0f;
  b.options().constants.push_back({"@@SleepMargin", "3"});
  AddCodeAndObjects(b);
  b.add_sprite(0, "spr", 8, 8, 1, {orvbuild::Shape::Rect});
  b.add_tileset(0, "ts", 8, 8, 2, 4);
  orvbuild::Room& first = b.add_room(0, "a_first", 64, 64);
  first.creation_code = R_ROOM_REPORT;
  first.add_layer("Actors", 1, gamedata::LAYER_INSTANCES, 0);
  orvbuild::Layer& ground = first.add_layer("Ground", 2, gamedata::LAYER_TILEMAP, 100);
  ground.tileset = 0;
  ground.map_width = 3;
  ground.map_height = 2;
  ground.cells = {1, 2, 3, 3, 3, 1 | gamedata::TILE_MIRROR};
  orvbuild::Layer& decor = first.add_layer("Decor", 3, gamedata::LAYER_ASSETS, 50);
  decor.sprites.push_back(orvbuild::LayerSprite{"leaf", 0, 1, 2});
  decor.sprites.push_back(orvbuild::LayerSprite{"stone", 0, 3, 4});
  first.place(OBJ_ACTOR, 10, 10).layer = "Actors";
  first.place(OBJ_ACTOR, 20, 10).layer = "Actors";
  first.place(OBJ_CONTROL, 0, 0).layer = "Actors";
  orvbuild::Room& second = b.add_room(1, "a_second", 64, 64);
  second.creation_code = R_ROOM_REPORT;
  second.add_layer("Actors", 4, gamedata::LAYER_INSTANCES, 0);
  second.add_layer("Sky", 5, gamedata::LAYER_BACKGROUND, 200).bg_sprite = 0;
  second.place(OBJ_ACTOR, 5, 5).layer = "Actors";
  second.place(OBJ_CONTROL, 0, 0).layer = "Actors";
  return b.build();
}

// Game B: no store flag, a reference to external_call, another game speed, two
// rooms with other layer ids and a wider tilemap.
inline std::vector<uint8_t> GameB() {
  orvbuild::GameFileBuilder b;
  b.header().project = "GameB";
  b.header().display_name = "Game B";
  b.header().fps = 30.0f;
  AddCodeAndObjects(b);
  b.add_function(0, "external_call");
  b.add_tileset(0, "ts", 8, 8, 2, 4);
  orvbuild::Room& only = b.add_room(0, "b_only", 48, 48);
  only.creation_code = R_ROOM_REPORT;
  only.add_layer("Main", 7, gamedata::LAYER_INSTANCES, 10);
  orvbuild::Layer& map = only.add_layer("Map", 8, gamedata::LAYER_TILEMAP, 60);
  map.tileset = 0;
  map.map_width = 4;
  map.map_height = 1;
  map.cells = {2, 2, 3, 1};
  for (int x : {1, 2, 3}) only.place(OBJ_ACTOR, x, x).layer = "Main";
  only.place(OBJ_CONTROL, 0, 0).layer = "Main";
  orvbuild::Room& last = b.add_room(1, "b_last", 48, 48);
  last.creation_code = R_ROOM_REPORT;
  last.add_layer("Main", 9, gamedata::LAYER_INSTANCES, 10);
  last.place(OBJ_ACTOR, 9, 9).layer = "Main";
  last.place(OBJ_CONTROL, 0, 0).layer = "Main";
  return b.build();
}

// Renames the first chunk with tag `from` (the data stays where it is).
inline void RenameChunk(std::vector<uint8_t>& file, uint32_t from, uint32_t to) {
  for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(file)) {
    if (c.tag == from) {
      std::memcpy(file.data() + c.offset, &to, 4);
      return;
    }
  }
}

// Game C: no game header (its header chunk is renamed to one the runner reads
// past), only a global script that reports the caption.
inline std::vector<uint8_t> GameWithoutHeader() {
  orvbuild::GameFileBuilder b;
  b.header().project = "GameC";
  AddCodeAndObjects(b);
  b.add_global_script(R_GLOBAL_REPORT);
  std::vector<uint8_t> file = b.build();
  RenameChunk(file, gamedata::TAG_GEN8, gamedata::TAG_DAFL);
  return file;
}

inline std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a run of the runner left: its exit status (-1 when it did not exit), the
// "game: " lines it printed, and everything it wrote.
struct RunnerRun {
  int status = -1;
  std::vector<std::string> lines;
  std::string log;
};

namespace detail {
inline FILE*& LogFile() {
  static FILE* file = nullptr;
  return file;
}
inline void AppendToLog(const char* text) { std::fputs(text, LogFile()); }
}  // namespace detail

// Runs Runner_Main with `args` in a child process (the runner owns every global of
// the process), with this module's code installed, its console written to a file
// under `dir` and its window on the test display. The child ends through the
// runner's own exit path, so the leak checker of a sanitizer build runs on it; its
// findings end up in the log.
inline RunnerRun RunRunner(const std::string& dir, const std::vector<std::string>& args) {
  static int runs = 0;
  const std::string logPath = dir + "/run" + std::to_string(++runs) + ".log";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::dup2(::open("/dev/null", O_WRONLY), 1);
    detail::LogFile() = ::fdopen(::dup(fd), "w");
    std::setvbuf(detail::LogFile(), nullptr, _IONBF, 0);
    g_ConsoleLogHook = detail::AppendToLog;
    CompiledCode_SetModule(Module());
    std::vector<std::string> copies{"orvolith"};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::exit(Runner_Main(static_cast<int>(copies.size()), argv.data()));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunnerRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.log = ReadText(logPath);
  std::istringstream lines(run.log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("game: ", 0) == 0) run.lines.push_back(line.substr(6));
  }
  return run;
}

inline std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace bootgames
