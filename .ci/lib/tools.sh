# Sourced by the steps under .ci/steps: installs what a fresh machine lacks.

# ensure_commands COMMAND:PACKAGE...: installs the packages whose command is missing.
ensure_commands() {
  local missing=() pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# ensure_sanitizer_runtime FLAGS: clang with its sanitizer runtimes (libFuzzer
# among them), checked by building a small program with FLAGS (a fuzz target
# when they name the fuzzer).
ensure_sanitizer_runtime() {
  ensure_commands clang++:clang
  local dir
  dir=$(mktemp -d)
  if [[ "$*" == *fuzzer* ]]; then
    printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' >"$dir/t.cpp"
  else
    printf 'int main() { return 0; }\n' >"$dir/t.cpp"
  fi
  if ! clang++ "$@" "$dir/t.cpp" -o "$dir/t" 2>/dev/null; then
    echo "installing the clang runtime libraries"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libclang-rt-dev >/dev/null
    clang++ "$@" "$dir/t.cpp" -o "$dir/t"
  fi
  rm -rf "$dir"
}

# Parallel jobs for builds and ctest; CI_JOBS overrides.
build_jobs() { echo "${CI_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
