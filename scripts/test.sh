#!/usr/bin/env bash
# Installs what is missing, checks the layer rules of the includes, then builds and runs
# every test. By default that is the `ci` preset (one build with AddressSanitizer and
# UndefinedBehaviorSanitizer; the checks CI keeps are listed in docs/benchmarks.md), then the
# `tsan` preset (ThreadSanitizer over the server, cloud, payment and chat tests; see
# docs/reliability.md), then the `fuzz` preset: every libFuzzer target for
# QUARZEL_CI_FUZZ_SECONDS each (default 20, all at once; 0 leaves the fuzzing out). Give
# preset names to run others instead, e.g. `bash scripts/test.sh dev asan` or
# `bash scripts/test.sh fuzz`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== include rules"
python3 scripts/check_includes.py

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  presets=(ci tsan fuzz)
fi
jobs=$(nproc)

# Every process of the tsan run, the servers the tests start included, writes its
# ThreadSanitizer reports into one folder (TSAN_OPTIONS in the test preset): a report from
# a child whose output a test discards still fails the run.
run_tsan_tests() {
  local reports=build/tsan/tsan-reports
  mkdir -p "${reports}"
  find "${reports}" -maxdepth 1 -name 'tsan.*' -type f -delete
  local status=0
  ctest --preset tsan -j "${jobs}" || status=$?
  local found
  found=$(find "${reports}" -maxdepth 1 -name 'tsan.*' -type f | sort)
  if [ -n "${found}" ]; then
    echo "== tsan: ThreadSanitizer reports"
    for report in ${found}; do
      echo "-- ${report}"
      cat "${report}"
    done
    return 1
  fi
  return "${status}"
}

for preset in "${presets[@]}"; do
  if [ "${preset}" = fuzz ]; then
    fuzz_seconds=${QUARZEL_CI_FUZZ_SECONDS:-20}
    if [ "${fuzz_seconds}" != 0 ]; then
      # A fixed seed: the short run tries the same inputs on every change, so it turns red
      # because of the change; long runs (scripts/fuzz.sh alone) explore with new seeds.
      QUARZEL_FUZZ_SEED=${QUARZEL_FUZZ_SEED:-1} QUARZEL_FUZZ_RUNS_DIR=build/fuzz/ci-runs \
        bash scripts/fuzz.sh "${fuzz_seconds}"
    fi
    continue
  fi
  echo "== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset}: tests"
  if [ "${preset}" = tsan ]; then
    run_tsan_tests
  else
    ctest --preset "${preset}" -j "${jobs}"
  fi
done
