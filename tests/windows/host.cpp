// Test host of Pellora2.dll: a console program, 32-bit or 64-bit as the DLL,
// that loads the DLL the way a Windows host does and checks its export
// table, calling convention (on 32-bit x86, where there is more than one),
// results and version resource.
//
//   pellora_host DIR\Pellora2.dll
//
// Prints every failed check, then "N passed, M failed"; the exit status is 0
// only when nothing failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "call_cases.h"
#include "expected_calls.h"  // generated from the library built for Linux
#include "output_contract.h"

// The pointer types the host calls through are the header's own.
static_assert(std::is_same<decltype(&::WikiToHtml), pellora_calls::WikiToHtmlFn>::value,
              "WikiToHtml");
// The host finds the functions at run time and casts their addresses, which the compiler cannot
// check. These assertions stop the build when a signature in the header and its pointer type in
// call_cases.h go apart. decltype only looks at the declaration, so the host needs no import
// library for the DLL.
static_assert(std::is_same<decltype(&::DecryptSessionId), pellora_calls::SessionIdFn>::value,
              "DecryptSessionId");
static_assert(std::is_same<decltype(&::EncryptSessionId), pellora_calls::SessionIdFn>::value,
              "EncryptSessionId");
static_assert(std::is_same<decltype(&::AESDecrypt), pellora_calls::CryptFn>::value, "AESDecrypt");
static_assert(std::is_same<decltype(&::AESEncrypt), pellora_calls::CryptFn>::value, "AESEncrypt");
static_assert(std::is_same<decltype(&::InitWikiPage), pellora_calls::InitWikiPageFn>::value,
              "InitWikiPage");
static_assert(
    std::is_same<decltype(&::WikiToHtmlConfigured), pellora_calls::WikiToHtmlConfiguredFn>::value,
    "WikiToHtmlConfigured");
static_assert(
    std::is_same<decltype(&::EncryptSessionIdWith), pellora_calls::SessionIdWithFn>::value,
    "EncryptSessionIdWith");
static_assert(
    std::is_same<decltype(&::DecryptSessionIdWith), pellora_calls::SessionIdWithFn>::value,
    "DecryptSessionIdWith");
static_assert(
    std::is_same<decltype(&::Utf8ToWindows1252Sized), pellora_calls::Utf8ToWindows1252Fn>::value,
    "Utf8ToWindows1252Sized");
static_assert(
    std::is_same<decltype(&::Windows1252ToUtf8Sized), pellora_calls::Windows1252ToUtf8Fn>::value,
    "Windows1252ToUtf8Sized");

#if defined(__i386__)
// Calls fn with count 32-bit arguments (args[0] first, pushed last) on a
// stack whose pointer is misalign bytes past a multiple of 16 at the call
// (0, 4, 8 or 12: the Windows API promises callers only 4-byte alignment),
// and stores in *left how many bytes of arguments were still on the stack
// when fn returned: 0 when the callee removed its own, as __stdcall functions
// do, 4 * count when it left them to the caller. Restores the stack either
// way and returns fn's result.
extern "C" uint32_t pellora_call_measured(const void* fn, const uint32_t* args, uint32_t count,
                                          uint32_t misalign, uint32_t* left);
// The parameters lie at 8(%ebp) fn, 12 args, 16 count, 20 misalign and 24 left. The stack pointer
// to restore is kept in ebx and the one from before the arguments in edi, since a callee must
// preserve both registers; eax is not touched after the call, so fn's result passes through.
// Example: with count 1 and misalign 0 the padding is -(4 + 0) & 15 = 12, and the push of 4 bytes
// then brings the stack pointer to a multiple of 16.
asm(".text\n"
    ".globl _pellora_call_measured\n"
    "_pellora_call_measured:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl %ebx\n"
    "  movl %esp, %ebx\n"      // restored at the end
    "  movl 12(%ebp), %esi\n"  // args
    "  movl 16(%ebp), %ecx\n"  // count
    "  andl $-16, %esp\n"
    "  leal 0(,%ecx,4), %eax\n"  // drop the stack pointer so that after the
    "  addl 20(%ebp), %eax\n"    // 4 * count bytes of arguments it is
    "  negl %eax\n"              // misalign past a multiple of 16
    "  andl $15, %eax\n"
    "  subl %eax, %esp\n"
    "  movl %esp, %edi\n"  // the stack pointer before the arguments
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  pushl -4(%esi,%ecx,4)\n"
    "  decl %ecx\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *8(%ebp)\n"
    "  movl %edi, %ecx\n"
    "  subl %esp, %ecx\n"  // bytes the callee left behind
    "  movl 24(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  movl %ebx, %esp\n"
    "  popl %ebx\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");

// Two functions of known conventions show that the measurement tells them
// apart.
extern "C" __attribute__((noinline)) int32_t __cdecl CallerPops(int32_t a, int32_t b, int32_t c) {
  // Each argument has its own decimal digit, so 1, 2, 3 give 123 and swapped or shifted arguments
  // give another number.
  return a * 100 + b * 10 + c;
}
// The body is the same as in CallerPops, so the calling convention is the one difference the
// measurement can see.
extern "C" __attribute__((noinline)) int32_t __stdcall CalleePops(int32_t a, int32_t b, int32_t c) {
  return a * 100 + b * 10 + c;
}
#endif  // __i386__

namespace {

// Only Check changes the two counters, and it runs on the main thread alone: ConvertOnThread hands
// its result back as an exit code instead of calling Check. That is why they need no lock.
int g_passed = 0;
int g_failed = 0;

// Returns ok so that a caller can stop where later steps depend on the result. The message is
// built before the call even when the check passes, so it must not use anything that the condition
// itself is there to guard.
bool Check(bool ok, const std::string& what) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAIL %s\n", what.c_str());
  }
  return ok;
}

void Section(const char* name) { std::printf("== %s\n", name); }

// from and count are measured in bytes of the input, so 80 bytes can print as up to 320
// characters. A range that runs past the end is cut there, and one that starts past it gives an
// empty string.
std::string Printable(const std::string& bytes, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < bytes.size() && i < from + count; ++i) {
    // Without the unsigned type a byte such as 0xe9 could be negative and would print as more than
    // two hex digits.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out;
}

// If one string is the beginning of the other, the position is the shorter length and the two
// sizes tell them apart. CheckCalls builds this text for equal strings too, so it has to work
// without any difference.
std::string Describe(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Shows up to 20 bytes before the difference: at 50 the excerpt starts at 30. The test for small
  // positions is needed because the unsigned subtraction would wrap around.
  const std::size_t from = at < 20 ? 0 : at - 20;
  return "bytes differ at " + std::to_string(at) + " (sizes " + std::to_string(expected.size()) +
         ", " + std::to_string(actual.size()) + ")\n  expected: " + Printable(expected, from, 80) +
         "\n  actual:   " + Printable(actual, from, 80);
}

// GetProcAddress gives every export one type; through void (*)() it becomes
// the export's own.
template <typename Fn>
Fn As(FARPROC address) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

// ArgumentBytes is the size of the arguments on 32-bit x86, four bytes for each parameter. It
// serves to build the decorated names that must not resolve, and is not the size on 64-bit
// Windows.
struct ExportName {
  const char* Name;
  WORD Ordinal;
  int ArgumentBytes;
};

// The order is fixed: CheckExportTable picks the addresses by their position in this table. The
// ordinals run from 1 without a gap, because the number after the last entry is checked to be
// free. A new export goes at the end and needs its own assignment in CheckExportTable.
const ExportName kExports[] = {
    {"WikiToHtml", 1, 12},
    {"DecryptSessionId", 2, 4},
    {"EncryptSessionId", 3, 4},
    {"AESDecrypt", 4, 12},
    {"AESEncrypt", 5, 12},
    {"InitWikiPage", 6, 4},
    {"WikiToHtmlSized", 7, 20},
    {"WikiToHtmlConfigured", 8, 24},
    {"EncryptSessionIdWith", 9, 8},
    {"DecryptSessionIdWith", 10, 8},
    {"Utf8ToWindows1252Sized", 11, 24},
    {"Windows1252ToUtf8Sized", 12, 16},
};
constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

// The bounded conversion, found with the others (ordinal 7).
using WikiToHtmlSizedFn = int32_t(__stdcall*)(const char*, const char*, const void*, char*, size_t);
// Null until CheckExportTable has found every name. CheckStackCleanup and CheckOutputContract call
// through it, so they may run only after that function has returned true.
WikiToHtmlSizedFn g_wikiToHtmlSized = nullptr;

// Every export by name and by ordinal, at the same address; no decorated
// name and no further ordinal resolves.
bool CheckExportTable(HMODULE dll, pellora_calls::Exports& api) {
  Section("export table");
  FARPROC found[kExportCount] = {};
  bool complete = true;
  for (int i = 0; i < kExportCount; ++i) {
    const ExportName& e = kExports[i];
    found[i] = GetProcAddress(dll, e.Name);
    // MAKEINTRESOURCEA puts the ordinal where the name pointer would be, which is how
    // GetProcAddress tells a number from a name.
    const FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(e.Ordinal));
    // Only the names decide whether the run can go on, since api is filled from these addresses. A
    // wrong ordinal counts as a failure but does not stop the other checks.
    complete &= Check(found[i] != nullptr, std::string(e.Name) + " resolves by name");
    Check(byOrdinal != nullptr && byOrdinal == found[i],
          std::string(e.Name) + " resolves by ordinal " + std::to_string(e.Ordinal) +
              " to the same address");
    const std::string size = "@" + std::to_string(e.ArgumentBytes);
    // For WikiToHtml these are "_WikiToHtml@12", "WikiToHtml@12" and "_WikiToHtml".
    for (const std::string& decorated : {"_" + std::string(e.Name) + size,
                                         std::string(e.Name) + size, "_" + std::string(e.Name)}) {
      Check(GetProcAddress(dll, decorated.c_str()) == nullptr, decorated + " does not resolve");
    }
  }
  Check(GetProcAddress(dll, MAKEINTRESOURCEA(kExportCount + 1)) == nullptr,
        "ordinal " + std::to_string(kExportCount + 1) + " does not resolve");
  Check(GetProcAddress(dll, "DllMain") == nullptr, "DllMain is not exported");
  // Leaves before anything is assigned, so no later check can call through a null pointer.
  if (!complete) return false;
  // As accepts any function type, so a wrong index here would still compile and call one export
  // with the arguments of another. Each index must match the position in kExports.
  api.WikiToHtml = As<pellora_calls::WikiToHtmlFn>(found[0]);
  api.DecryptSessionId = As<pellora_calls::SessionIdFn>(found[1]);
  api.EncryptSessionId = As<pellora_calls::SessionIdFn>(found[2]);
  api.AESDecrypt = As<pellora_calls::CryptFn>(found[3]);
  api.AESEncrypt = As<pellora_calls::CryptFn>(found[4]);
  api.InitWikiPage = As<pellora_calls::InitWikiPageFn>(found[5]);
  g_wikiToHtmlSized = As<WikiToHtmlSizedFn>(found[6]);
  api.WikiToHtmlConfigured = As<pellora_calls::WikiToHtmlConfiguredFn>(found[7]);
  api.EncryptSessionIdWith = As<pellora_calls::SessionIdWithFn>(found[8]);
  api.DecryptSessionIdWith = As<pellora_calls::SessionIdWithFn>(found[9]);
  api.Utf8ToWindows1252Sized = As<pellora_calls::Utf8ToWindows1252Fn>(found[10]);
  api.Windows1252ToUtf8Sized = As<pellora_calls::Windows1252ToUtf8Fn>(found[11]);
  return true;
}

// A thread that converts a page: the DLL sees its attach and detach.
const pellora_calls::Exports* g_api = nullptr;

// WikiToHtml writes its HTML over the page, so the array has to hold the output and not just the
// nine bytes of input. The result travels to RunThread as the thread's exit code.
DWORD WINAPI ConvertOnThread(LPVOID) {
  char page[4096] = "[/t.txt]";  // room for the HTML, with the long server name
  return static_cast<DWORD>(g_api->WikiToHtml(page, "", nullptr));
}

// RunCalls calls this back right after a conversion under the full-field configuration and repeats
// that conversion afterwards. The checks made here count in the totals but add no entry to the
// results, so the list still lines up with the expected one.
void RunThread() {
  HANDLE thread = CreateThread(nullptr, 0, &ConvertOnThread, nullptr, 0, nullptr);
  if (!Check(thread != nullptr, "CreateThread")) return;
  // The wait keeps the calls in order and makes the exit code final; a thread that is still
  // running reports STILL_ACTIVE instead.
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 0;
  Check(GetExitCodeThread(thread, &code) && code == 1, "WikiToHtml on another thread returns 1");
  CloseHandle(thread);
}

// The calls of call_cases.h against the results of the Linux build.
void CheckCalls(const pellora_calls::Exports& api) {
  Section("calls compared with the Linux build");
  // Must be set before RunCalls, which starts the thread that reads it. It points to the caller's
  // object, which main keeps until the checks are over.
  g_api = &api;
  const std::vector<pellora_calls::Result> results =
      pellora_calls::RunCalls(api, pellora_expected::kSamplePage, &RunThread);
  const std::size_t expectedCount =
      sizeof pellora_expected::kCases / sizeof pellora_expected::kCases[0];
  // A wrong number is only recorded. The loop below still compares the entries that both lists
  // have.
  Check(results.size() == expectedCount, "number of calls: " + std::to_string(results.size()) +
                                             ", expected " + std::to_string(expectedCount));
  for (std::size_t i = 0; i < results.size() && i < expectedCount; ++i) {
    const pellora_expected::Case& want = pellora_expected::kCases[i];
    const pellora_calls::Result& got = results[i];
    // The size is given because results may contain zero bytes, such as those in a session record;
    // without it the text would end at the first one.
    const std::string expectedBytes(want.Bytes, want.Size);
    if (!Check(got.Name == want.Name,
               "call " + std::to_string(i) + " is " + got.Name + ", expected " + want.Name)) {
      return;  // the sequences went apart; the rest would not line up
    }
    Check(got.Code == want.Code, got.Name + ": result " + std::to_string(got.Code) + ", expected " +
                                     std::to_string(want.Code));
    Check(got.Bytes == expectedBytes, got.Name + ": " + Describe(expectedBytes, got.Bytes));
  }
}

#if defined(__i386__)
// Every export called from a stack at each 4-byte alignment, as hosts built
// by other compilers call it: it must work and remove its own arguments.
// (64-bit Windows has one calling convention, with the stack aligned to 16
// at every call.)
void CheckStackCleanup(const pellora_calls::Exports& api) {
  Section("callee removes its arguments, any stack alignment");
  uint32_t left = 0;
  const uint32_t three[] = {1, 2, 3};
  // The measurement is tried on the two known functions first, since a zero for the exports means
  // something only if a function that leaves its arguments is seen to leave 12 bytes.
  uint32_t result =
      pellora_call_measured(reinterpret_cast<const void*>(&CallerPops), three, 3, 0, &left);
  Check(result == 123 && left == 12,
        "measurement sees a __cdecl function leave 12 bytes, left " + std::to_string(left));
  result = pellora_call_measured(reinterpret_cast<const void*>(&CalleePops), three, 3, 0, &left);
  Check(result == 123 && left == 0,
        "measurement sees a __stdcall function leave 0 bytes, left " + std::to_string(left));

  for (uint32_t misalign = 0; misalign < 16; misalign += 4) {
    const std::string at = " (stack at 16n+" + std::to_string(misalign) + ")";
    // Takes the arguments in the order of the export's parameters, one 32-bit word each, and
    // checks the cleanup and the result separately, so a wrong result does not hide bytes left on
    // the stack.
    auto measure = [&](const char* name, const void* fn, std::vector<uint32_t> args,
                       uint32_t expected) {
      // Starts with a value that cannot pass, so a zero can only come from the measurement itself.
      left = 0xffffffffu;
      const uint32_t got = pellora_call_measured(
          fn, args.data(), static_cast<uint32_t>(args.size()), misalign, &left);
      Check(left == 0, name + at + " leaves " + std::to_string(left) + " bytes on the stack");
      Check(got == expected, name + at + " returns " + std::to_string(got) + ", expected " +
                                 std::to_string(expected));
    };
    // A pointer fits into 32 bits here because this function is built for 32-bit x86 only.
    auto word = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };

    std::vector<char> page(4096, '\0');
    std::strcpy(page.data(), "[/a b] :-) **c**");
    measure("WikiToHtml", reinterpret_cast<const void*>(api.WikiToHtml),
            {word(page.data()), word("c"), word(nullptr)}, 1);
    Check(std::strstr(page.data(), "<b>c</b>") != nullptr, "WikiToHtml" + at + " converts");
    std::vector<char> bounded(4096, '\x7f');
    // Taken after WikiToHtml has replaced the page by its HTML. The bounded conversion of the same
    // text must return this length, which leaves out the closing zero. Both use the installed
    // configuration, so nothing may change it between the two calls.
    const uint32_t whole = static_cast<uint32_t>(std::strlen(page.data()));
    measure("WikiToHtmlSized", reinterpret_cast<const void*>(g_wikiToHtmlSized),
            {word("[/a b] :-) **c**"), word("c"), word(nullptr), word(bounded.data()),
             static_cast<uint32_t>(bounded.size())},
            whole);
    Check(std::strcmp(bounded.data(), page.data()) == 0,
          "WikiToHtmlSized" + at + " writes what WikiToHtml writes");
    WikiConfig own;
    std::memset(&own, 0, sizeof own);
    std::strcpy(own.ServerName, "a");
    own.Emoticons = 1;
    std::vector<char> configured(4096, '\x7f');
    // With no buffer and size 0 the call only reports the length, which the measured call must
    // return again when it writes.
    const int32_t configuredSize =
        api.WikiToHtmlConfigured(&own, "[/a b] :-) **c**", "c", nullptr, nullptr, 0);
    measure("WikiToHtmlConfigured", reinterpret_cast<const void*>(api.WikiToHtmlConfigured),
            {word(&own), word("[/a b] :-) **c**"), word("c"), word(nullptr),
             word(configured.data()), static_cast<uint32_t>(configured.size())},
            static_cast<uint32_t>(configuredSize));
    Check(std::strstr(configured.data(), "emoticon-smile.gif") != nullptr,
          "WikiToHtmlConfigured" + at + " converts under its configuration");
    char cipher[128] = {};
    char plain[128] = {};
    measure("AESEncrypt", reinterpret_cast<const void*>(api.AESEncrypt),
            {word("a text of more than one block"), word("key"), word(cipher)}, 0);
    // Reads the cipher text that the AESEncrypt call just above has written, so the two must stay
    // in this order.
    measure("AESDecrypt", reinterpret_cast<const void*>(api.AESDecrypt),
            {word(cipher), word("key"), word(plain)}, 0);
    Check(std::strcmp(plain, "a text of more than one block") == 0,
          "AESDecrypt" + at + " gives the text back");
    SessionIdRecord record = pellora_calls::MakeRecord(5, 6, "");
    measure("EncryptSessionId", reinterpret_cast<const void*>(api.EncryptSessionId),
            {word(&record)}, 0);
    // Cleared so that the 5 and 6 found afterwards can only come from the cipher text, which stays
    // in the record.
    record.FirstNumber = record.SecondNumber = 0;
    measure("DecryptSessionId", reinterpret_cast<const void*>(api.DecryptSessionId),
            {word(&record)}, 0);
    Check(record.FirstNumber == 5 && record.SecondNumber == 6,
          "DecryptSessionId" + at + " gives the numbers back");
    SessionIdRecord with = pellora_calls::MakeRecord(7, 8, "");
    measure("EncryptSessionIdWith", reinterpret_cast<const void*>(api.EncryptSessionIdWith),
            {word("server"), word(&with)}, 0);
    // Cleared for the same reason as above; the server name must also be the one used to encrypt.
    with.FirstNumber = with.SecondNumber = 0;
    measure("DecryptSessionIdWith", reinterpret_cast<const void*>(api.DecryptSessionIdWith),
            {word("server"), word(&with)}, 0);
    Check(with.FirstNumber == 7 && with.SecondNumber == 8,
          "DecryptSessionIdWith" + at + " gives the numbers back");
    char bytes[16] = {};
    size_t failedAt = 0;
    // The four input bytes are two characters: the first becomes the single byte 0xe9 and the
    // second, which Windows-1252 lacks, the six characters "&#937;", which makes 7. The 1 asks for
    // such references.
    measure("Utf8ToWindows1252Sized", reinterpret_cast<const void*>(api.Utf8ToWindows1252Sized),
            {word("\xc3\xa9\xce\xa9"), 4, 1, word(bytes), sizeof bytes, word(&failedAt)}, 7);
    Check(std::strcmp(bytes, "\xe9&#937;") == 0, "Utf8ToWindows1252Sized" + at + " converts");
    char utf8[16] = {};
    // The single byte 0x80 is the euro sign in Windows-1252 and takes three bytes in UTF-8, hence
    // the result 3.
    measure("Windows1252ToUtf8Sized", reinterpret_cast<const void*>(api.Windows1252ToUtf8Sized),
            {word("\x80"), 1, word(utf8), sizeof utf8}, 3);
    Check(std::strcmp(utf8, "\xe2\x82\xac") == 0, "Windows1252ToUtf8Sized" + at + " converts");
    WikiConfig config;
    std::memset(&config, 0, sizeof config);
    std::strcpy(config.ServerName, "localhost");
    // Comes last because it replaces the configuration of the whole process. The first round runs
    // under what CheckCalls left behind, the later ones under this record, and within a round
    // WikiToHtml and WikiToHtmlSized see the same one.
    measure("InitWikiPage", reinterpret_cast<const void*>(api.InitWikiPage), {word(&config)}, 0);
  }
}
#endif  // __i386__

// "1.2.3.4" as the two words of VS_FIXEDFILEINFO.
bool ParseVersion(const char* text, DWORD& ms, DWORD& ls) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return false;
  ms = (a << 16) | b;
  ls = (c << 16) | d;
  return true;
}

// Reads the resource from the file and not from the loaded module, so it needs no DLL in memory
// and works after FreeLibrary.
void CheckVersionResource(const char* path) {
  Section("version resource");
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (!Check(size != 0, "GetFileVersionInfoSize finds a version resource")) return;
  std::vector<char> data(size);
  if (!Check(GetFileVersionInfoA(path, 0, size, data.data()) != 0, "GetFileVersionInfo reads it"))
    return;

  // VerQueryValueA gives pointers into data and copies nothing, so data must live as long as
  // fixed, translation and the strings are read.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The order of the conditions matters: the signature may be read only once the query has
  // succeeded and the length shows a whole structure.
  if (Check(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) &&
                length >= sizeof(VS_FIXEDFILEINFO) && fixed->dwSignature == 0xFEEF04BDu,
            "fixed part present")) {
    DWORD ms = 0, ls = 0;
    Check(ParseVersion(PELLORA_EXPECT_FILE_VERSION, ms, ls) && fixed->dwFileVersionMS == ms &&
              fixed->dwFileVersionLS == ls,
          "fixed file version is " PELLORA_EXPECT_FILE_VERSION);
    Check(ParseVersion(PELLORA_EXPECT_PRODUCT_VERSION, ms, ls) && fixed->dwProductVersionMS == ms &&
              fixed->dwProductVersionLS == ls,
          "fixed product version is " PELLORA_EXPECT_PRODUCT_VERSION);
    Check(fixed->dwFileType == VFT_DLL, "file type is a DLL");
  }

  // Language and code page together name the table that holds the version strings. If the resource
  // lists several pairs, the first one is used.
  struct Translation {
    WORD Language;
    WORD CodePage;
  }* translation = nullptr;
  if (!Check(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                            reinterpret_cast<void**>(&translation), &length) &&
                 length >= sizeof(Translation),
             "translation table present")) {
    return;
  }
  // Builds the path of one string: language 0x0409 and code page 0x04b0 give
  // "\StringFileInfo\040904b0\FileVersion". A string that is not there comes back as "(missing)",
  // which fails the comparison and shows up in the message.
  auto text = [&](const char* key) {
    char query[128];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation->Language,
                  translation->CodePage, key);
    char* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueA(data.data(), query, reinterpret_cast<void**>(&value), &chars) ||
        value == nullptr) {
      return std::string("(missing)");
    }
    return std::string(value);
  };
  const std::string fileVersion = text("FileVersion");
  const std::string productVersion = text("ProductVersion");
  Check(fileVersion == PELLORA_EXPECT_FILE_VERSION, "string FileVersion is " + fileVersion);
  Check(productVersion == PELLORA_EXPECT_PRODUCT_VERSION,
        "string ProductVersion is " + productVersion);
  Check(text("OriginalFilename") == "Pellora2.dll", "string OriginalFilename is Pellora2.dll");
}

// A crash inside the DLL counts as a failure, with the usual last line.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  std::printf("FAIL unhandled exception 0x%08lx at %p\n",
              static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
              info->ExceptionRecord->ExceptionAddress);
  // Adds one for the crash itself, which never went through Check, so the last line agrees with
  // the exit status.
  std::printf("%d passed, %d failed\n", g_passed, g_failed + 1);
  // ExitProcess does not go through exit, so the output is flushed here first. The status 3 tells
  // a crash from failed checks (1) and wrong usage (2).
  std::fflush(stdout);
  ExitProcess(3);
}

// LoadLibrary expects backslashes in a path, and main compares this form with the name of the
// loaded module. The argument is a copy, so the caller's string keeps its slashes.
std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

// The converter's output contract (output_contract.h) on the three
// conversion exports; after the other calls, since it installs a record.
void CheckOutputContract(const pellora_calls::Exports& api) {
  Section("output contract");
  const WikiConfig config = pellora_contract::ContractConfig();
  // Installs the same record that WikiToHtmlConfigured gets as an argument, so all three exports
  // convert under equal settings and their output can be held to the same contract.
  api.InitWikiPage(&config);
  for (const char* text : pellora_contract::kContractPages) {
    const std::string page = text;
    std::string failures;
    // Collects the messages for one page into a single failed check. Nothing is added once the
    // text has reached 2000 bytes; the last message may go beyond that.
    const auto fail = [&failures](const std::string& message) {
      if (failures.size() < 2000) failures += "\n  " + message;
    };
    const auto sized = [](const char* p, char* out, std::size_t n) {
      return g_wikiToHtmlSized(p, "grid", nullptr, out, n);
    };
    const auto configured = [&api, &config](const char* p, char* out, std::size_t n) {
      return api.WikiToHtmlConfigured(&config, p, "grid", nullptr, out, n);
    };
    // The && skips the remaining contracts of this page after the first one that fails; the next
    // page starts afresh.
    bool ok = pellora_contract::CheckBounded("WikiToHtmlSized", page, sized, fail) &&
              pellora_contract::CheckBounded("WikiToHtmlConfigured", page, configured, fail);
    // The first call asks for the length and the second writes the text with its closing zero, for
    // which one byte is added. HTML of 10 bytes needs a string of 11, and the resize then takes
    // the zero off again. The result is what the conversion in place is compared with.
    std::string html(static_cast<std::size_t>(sized(page.c_str(), nullptr, 0)) + 1, '\0');
    sized(page.c_str(), &html[0], html.size());
    html.resize(html.size() - 1);
    ok = ok && pellora_contract::CheckInPlace(
                   "WikiToHtml", page, html,
                   [&api](char* buffer) { api.WikiToHtml(buffer, "grid", nullptr); }, fail);
    Check(ok && failures.empty(),
          "output contract, page \"" + Printable(page, 0, 80) + "\"" + failures);
  }
}

int main(int argc, char** argv) {
  // A bare file name would send LoadLibrary through its search path, where another DLL of that
  // name could be found first, so a directory is required.
  if (argc != 2 || std::strpbrk(argv[1], "\\/") == nullptr) {
    std::fprintf(stderr, "usage: pellora_host DIR\\Pellora2.dll (a path with a directory)\n");
    return 2;
  }
  // Set before the DLL is loaded, so that a crash in any call from here on is counted and
  // reported.
  SetUnhandledExceptionFilter(&OnUnhandledException);
  const std::string path = WithBackslashes(argv[1]);
  std::printf("loading %s\n", path.c_str());
  HMODULE dll = LoadLibraryA(path.c_str());
  if (Check(dll != nullptr,
            "LoadLibrary " + path + " (error " + std::to_string(GetLastError()) + ")")) {
    char loaded[MAX_PATH] = {};
    GetModuleFileNameA(dll, loaded, MAX_PATH);
    // Makes sure that the results belong to the file that was named. Case is ignored, as in
    // Windows file names, and both sides use backslashes.
    Check(lstrcmpiA(WithBackslashes(loaded).c_str(), path.c_str()) == 0,
          std::string("the module loaded is ") + loaded);
    pellora_calls::Exports api{};
    // Fills api and g_wikiToHtmlSized for everything below. CheckCalls has to come first, because
    // its first calls expect the configuration that the DLL fills at load, and both later checks
    // install their own.
    if (CheckExportTable(dll, api)) {
      CheckCalls(api);
#if defined(__i386__)
      CheckStackCleanup(api);
#endif
      CheckOutputContract(api);
    }
    // From here on the pointers in api, g_api and g_wikiToHtmlSized lead nowhere valid, so no
    // export may be called after this line.
    Check(FreeLibrary(dll) != 0, "FreeLibrary");
  }
  // Stands outside the block above, so the version is checked even when the DLL could not be
  // loaded.
  CheckVersionResource(path.c_str());
  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
