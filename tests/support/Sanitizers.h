// Which sanitizer, if any, the tests are built with, for the few tests that
// cannot run under one. GCC and clang announce AddressSanitizer and
// ThreadSanitizer, clang the others it knows; the project's own sanitized
// build (MEMGAME_SANITIZE) says which it uses, UndefinedBehaviorSanitizer
// included, which GCC does not announce.
#pragma once

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define MEMGAME_TEST_SANITIZER "AddressSanitizer"
#elif defined(__SANITIZE_THREAD__)
#define MEMGAME_TEST_SANITIZER "ThreadSanitizer"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(hwaddress_sanitizer)
#define MEMGAME_TEST_SANITIZER "AddressSanitizer"
#elif __has_feature(thread_sanitizer)
#define MEMGAME_TEST_SANITIZER "ThreadSanitizer"
#elif __has_feature(memory_sanitizer)
#define MEMGAME_TEST_SANITIZER "MemorySanitizer"
#elif __has_feature(undefined_behavior_sanitizer)
#define MEMGAME_TEST_SANITIZER "UndefinedBehaviorSanitizer"
#endif
#endif
#if !defined(MEMGAME_TEST_SANITIZER) && defined(MEMGAME_SANITIZED)
#define MEMGAME_TEST_SANITIZER "-fsanitize=" MEMGAME_SANITIZED
#endif

namespace testing_support {

#if defined(MEMGAME_TEST_SANITIZER)
inline constexpr const char* kSanitizer = MEMGAME_TEST_SANITIZER;
#else
inline constexpr const char* kSanitizer = nullptr;
#endif

}  // namespace testing_support

// Skips the test in a build under any sanitizer, saying which and why.
#define SKIP_UNDER_ANY_SANITIZER(why)                                      \
  do {                                                                     \
    if (testing_support::kSanitizer)                                       \
      GTEST_SKIP() << "under " << testing_support::kSanitizer << ": " << why; \
  } while (false)
