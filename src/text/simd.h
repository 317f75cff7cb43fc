// Pellora: which forms of the searches this build compiles.
//
// The searches (the converter's character finders, the hexadecimal codec)
// compare sixteen characters at a time where the compiler targets SSE2, as
// on every x86-64 build, and one at a time elsewhere, as in the 32-bit DLL,
// whose toolchain targets no SSE2. PELLORA_FORCE_PORTABLE (the CMake option
// of that name) makes a build take the portable forms on any machine, so
// that they are tested where the tests run; it also turns off every choice
// made at run time from the processor's features (the AES instructions),
// leaving the portable code to run everywhere.
#ifndef PELLORA_TEXT_SIMD_H
#define PELLORA_TEXT_SIMD_H

#if defined(__SSE2__) && !defined(PELLORA_FORCE_PORTABLE)
#define PELLORA_SSE2 1
#endif

// For a search that a hot loop calls and that something else calls too:
// compilers stop inlining a function this size once it has a second caller,
// and the loop then pays a call and the search's setup at every stop.
#if defined(__GNUC__)
#define PELLORA_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define PELLORA_ALWAYS_INLINE __forceinline
#else
#define PELLORA_ALWAYS_INLINE inline
#endif

#endif  // PELLORA_TEXT_SIMD_H
