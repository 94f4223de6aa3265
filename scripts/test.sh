#!/usr/bin/env bash
# Installs what is missing, checks the layer rules of the includes, then builds and runs
# every test. By default that is the `ci` preset: one build with AddressSanitizer and
# UndefinedBehaviorSanitizer (the checks CI keeps are listed in docs/benchmarks.md), then
# the `fuzz` preset: every libFuzzer target for QUARZEL_CI_FUZZ_SECONDS each (default 20,
# all at once; 0 leaves the fuzzing out). Give preset names to run others instead, e.g.
# `bash scripts/test.sh dev asan` or `bash scripts/test.sh fuzz`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== include rules"
python3 scripts/check_includes.py

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  presets=(ci fuzz)
fi
jobs=$(nproc)
for preset in "${presets[@]}"; do
  if [ "${preset}" = fuzz ]; then
    fuzz_seconds=${QUARZEL_CI_FUZZ_SECONDS:-20}
    if [ "${fuzz_seconds}" != 0 ]; then
      QUARZEL_FUZZ_RUNS_DIR=build/fuzz/ci-runs bash scripts/fuzz.sh "${fuzz_seconds}"
    fi
    continue
  fi
  echo "== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset}: tests"
  ctest --preset "${preset}" -j "${jobs}"
done
