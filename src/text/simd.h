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

#endif  // PELLORA_TEXT_SIMD_H
