// libcurl is loaded at the first HTTP request, not with the program: a process
// that never makes one never maps it (nor the libraries it depends on).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/platform/curl_library.h"

namespace {

bool Mapped(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace

TEST(CurlLibrary, LoadedOnFirstUseOnlyAndEveryFunctionFound) {
  EXPECT_FALSE(Mapped("libcurl.so.4")) << "linked into the program";
  std::string error;
  ASSERT_TRUE(Curl_Load(&error)) << error;
  EXPECT_TRUE(Mapped("libcurl.so.4"));
#define ORV_CURL_SET(field, name) EXPECT_NE(reinterpret_cast<void*>(g_Curl.field), nullptr) << #name;
  ORV_CURL_FUNCTIONS(ORV_CURL_SET)
#undef ORV_CURL_SET
  // A second call finds it loaded, and its functions work.
  EXPECT_TRUE(Curl_Load(nullptr));
  EXPECT_STREQ(g_Curl.easy_strerror(CURLE_OK), "No error");
  curl_slist* list = g_Curl.slist_append(nullptr, "X-Test: 1");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->data, "X-Test: 1");
  g_Curl.slist_free_all(list);
}
