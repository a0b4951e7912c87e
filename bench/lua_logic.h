// The instance-logic workload in Lua 5.4 (Debian's liblua5.4), the interpreter
// baseline: the same step as a Lua function over a table per object, entered
// from native code once per object per update as the runtime enters a unit.
// Present only when the bench was built with Lua (ORV_HAVE_LUA).
#pragma once

#ifdef ORV_HAVE_LUA
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

#include "logic_scene.h"

namespace lua_logic {

constexpr const char* kStep = R"(
  return function(o)
    o.timer = o.timer + 1
    o.x = o.x + o.hspeed
    if o.x > 1000 then
      o.x = 1000
      o.hspeed = -o.hspeed
    elseif o.x < 0 then
      o.x = 0
      o.hspeed = -o.hspeed
    end
    if o.timer >= o.period then
      o.timer = 0
      o.count = o.count + 1
    end
  end
)";

class Scene {
 public:
  explicit Scene(long objects) : objects_(objects), L_(luaL_newstate()) {
    if (L_ == nullptr || luaL_loadstring(L_, kStep) != LUA_OK || lua_pcall(L_, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "lua step: %s\n", L_ != nullptr ? lua_tostring(L_, -1) : "no state");
      std::exit(2);
    }
    step_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_createtable(L_, int(objects), 0);
    for (long i = 0; i < objects; ++i) {
      lua_createtable(L_, 0, 5);
      SetField("x", logic_scene::StartX(i));
      SetField("hspeed", logic_scene::StartSpeed(i));
      SetField("timer", 0);
      SetField("period", logic_scene::StartPeriod(i));
      SetField("count", 0);
      lua_rawseti(L_, -2, i + 1);
    }
    list_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  }
  ~Scene() { lua_close(L_); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void Update() {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, list_);
    for (long i = 1; i <= objects_; ++i) {
      lua_rawgeti(L_, LUA_REGISTRYINDEX, step_);
      lua_rawgeti(L_, -2, i);
      lua_call(L_, 1, 0);
    }
    lua_pop(L_, 1);
  }

  double Checksum() {
    double sum = 0;
    lua_rawgeti(L_, LUA_REGISTRYINDEX, list_);
    for (long i = 1; i <= objects_; ++i) {
      lua_rawgeti(L_, -1, i);
      lua_getfield(L_, -1, "count");
      lua_getfield(L_, -2, "x");
      sum += lua_tonumber(L_, -2) + lua_tonumber(L_, -1);
      lua_pop(L_, 3);
    }
    lua_pop(L_, 1);
    return sum;
  }

 private:
  void SetField(const char* name, double value) {
    lua_pushnumber(L_, value);
    lua_setfield(L_, -2, name);
  }

  long objects_;
  lua_State* L_;
  int step_ = LUA_NOREF;
  int list_ = LUA_NOREF;
};

}  // namespace lua_logic
#endif
