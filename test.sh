#!/usr/bin/env bash
# Set-up, build and every test: the main build under a virtual X server, the
# sanitizer build of the headless parts, and short fuzz runs.
set -uo pipefail
cd "$(dirname "$0")"

scripts/setup.sh || exit 1
jobs=$(nproc)
status=0

configure_and_build() {  # directory, cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || { grep -E 'error|Error' -A3 "$dir/build.log" | head -60; return 1; }
}

passed=0
failed=0
run_ctest() {  # directory, [wrapper command...]: runs the directory's tests and adds up the counts
  local dir=$1
  shift
  "$@" bash -c "cd '$dir' && ctest --output-on-failure -j $jobs" 2>&1 | tee "$dir/ctest.log"
  local result=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$dir/ctest.log" | tail -1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  return "$result"
}

echo "== main build"
mkdir -p build
if configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  run_ctest build xvfb-run -a -s "-screen 0 1280x1024x24" || status=1
else
  status=1
fi

echo "== sanitizer build (headless)"
mkdir -p build-sanitize
if configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DGARVEL_SANITIZE=ON; then
  run_ctest build-sanitize env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 || status=1
else
  status=1
fi

echo "== fuzz targets (short runs)"
mkdir -p build-fuzz
if configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARVEL_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++; then
  run_ctest build-fuzz || status=1
else
  status=1
fi

[[ $status -eq 0 ]] || echo "A build or a test run failed."
echo "Summary: $passed passed, $failed failed"
exit $status
