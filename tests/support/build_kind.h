// Test support: how the tests are built and run, where that changes what a
// test can do. Under a sanitizer, whose shadow memory is far larger, and
// under an emulator (a cross build's, which maps a large translation
// buffer of its own), no small address-space limit leaves room to run.
#pragma once

namespace quelmaro::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

#ifdef QUELMARO_UNDER_EMULATOR
inline constexpr bool kEmulated = true;
#else
inline constexpr bool kEmulated = false;
#endif

// Whether a test may hold a run to a small address space.
inline constexpr bool kSmallAddressSpaces = !kSanitized && !kEmulated;

}  // namespace quelmaro::testing
