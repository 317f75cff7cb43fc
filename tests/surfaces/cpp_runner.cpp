// The C++ surface of the shared checks in this folder: linked against the
// shared library as a host links it.
//
//   surface_cpp_runner --version    prints pellora::Version()
#include <cstdio>
#include <cstring>
#include <string>

#include "pellora/pellora.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    const std::string version(pellora::Version());
    std::printf("%s\n", version.c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: surface_cpp_runner --version\n");
  return 2;
}
