// Reading skeleton text in tests: the data or a failure with the reader's message.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/skeleton/kit/skel_json.h"

namespace skel_test {

inline std::unique_ptr<skel::SkeletonData> ReadSkeleton(const std::string& json, const skel::Atlas* atlas = nullptr) {
  skel::SkeletonJson reader(atlas);
  auto data = reader.Read(json.data(), json.size());
  EXPECT_NE(data, nullptr) << reader.Error();
  return data;
}

}  // namespace skel_test
