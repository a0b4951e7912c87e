// Which sanitizer this translation unit is built under. GCC announces them with
// __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__; clang only through __has_feature, so
// code that tests the GCC macros alone silently loses its checks under clang.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define ORV_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORV_ASAN)
#define ORV_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__) && !defined(ORV_TSAN)
#define ORV_TSAN 1
#endif
