// Runs a program with a command line that no Unix command line can carry
// to a Windows program under wine: each \uXXXX in an argument becomes that
// UTF-16 code unit, a lone surrogate included.
//
//   pellora_spawn_wide.exe PROGRAM [ARGUMENT]...
//
// The arguments must hold no space or quote (they are passed unquoted).
// The exit status is the program's; 127 when it could not be started.
#include <process.h>
#include <wchar.h>

#include <string>
#include <vector>

namespace {

std::wstring Decode(const wchar_t* argument) {
  std::wstring out;
  for (const wchar_t* c = argument; *c; ++c) {
    if (c[0] == L'\\' && c[1] == L'u' && wcslen(c) >= 6) {
      out += static_cast<wchar_t>(wcstoul(std::wstring(c + 2, 4).c_str(), nullptr, 16));
      c += 5;
    } else {
      out += *c;
    }
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 127;
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.push_back(Decode(argv[i]));
  std::vector<const wchar_t*> pointers;
  for (const std::wstring& arg : args) pointers.push_back(arg.c_str());
  pointers.push_back(nullptr);
  const intptr_t status = _wspawnv(_P_WAIT, pointers[0], pointers.data());
  return status < 0 ? 127 : static_cast<int>(status);
}
