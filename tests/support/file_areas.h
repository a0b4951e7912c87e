// Test fixture: a private bundle and save area under /tmp, put in place of the
// engine's for the test and removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"

class FileAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv_files_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/bundle");
    std::filesystem::create_directories(root_ + "/save");
    old_bundle_ = LoadSave_GetBundleRoot();
    old_save_ = LoadSave_GetSaveArea();
    LoadSave_SetBundleRoot((root_ + "/bundle/").c_str());
    LoadSave_SetSaveArea((root_ + "/save/").c_str());
  }
  void TearDown() override {
    LoadSave_SetBundleRoot(old_bundle_.c_str());
    // An empty one was no save area at all (no project yet): left unset, it is
    // built again for the next game instead of putting every name under the
    // current directory.
    LoadSave_SetSaveArea(old_save_.empty() ? nullptr : old_save_.c_str());
    std::filesystem::remove_all(root_);
  }
  // `where` is "bundle" or "save".
  void Put(const std::string& where, const std::string& name, const std::string& text) {
    std::ofstream(root_ + "/" + where + "/" + name, std::ios::binary) << text;
  }
  std::string Get(const std::string& where, const std::string& name) {
    std::ifstream in(root_ + "/" + where + "/" + name, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& where, const std::string& name) {
    return std::filesystem::exists(root_ + "/" + where + "/" + name);
  }

  std::string root_;
  std::string old_bundle_;
  std::string old_save_;
};
