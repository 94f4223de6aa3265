#!/usr/bin/env bash
# Builds the `fuzz` preset and runs every libFuzzer target for SECONDS each (default 60),
# several at once, each on a scratch corpus (build/fuzz/runs/<name>/corpus) plus its seeds
# in fuzz/corpus/<name>/. Prints per target the executions, exec/s, the coverage reached
# (libFuzzer's cov = edges, ft = features) and what it found; exits non-zero on any crash,
# leak, sanitizer report, hang (an input slower than the target's time limit) or memory
# blow-up. The input that failed is kept as build/fuzz/runs/<name>/<kind>-<hash>.
#
# Usage: scripts/fuzz.sh [SECONDS]
# Environment:
#   QUARZEL_FUZZ_CORES    targets run at once (default: the cores found)
#   QUARZEL_FUZZ_TARGETS  a regex; only targets whose name matches run (default: all)
#   QUARZEL_FUZZ_RUNS     stop a target after this many executions as well (default: none)
#   QUARZEL_FUZZ_KEEP=1   go on from the scratch corpus of the last run instead of the seeds
#   QUARZEL_FUZZ_RSS_MB   memory limit per target in MB (default 2048)
#   QUARZEL_FUZZ_BUILD_JOBS  parallel compile jobs (default: the cores found)
#   QUARZEL_FUZZ_SEED     libFuzzer's random seed, the same for every target (default: a new
#                         one each run); a fixed seed makes a short run try the same inputs
#                         each time, so it fails on a change of the code, not by luck
#   QUARZEL_FUZZ_RUNS_DIR  where the scratch corpora, logs and findings go (default
#                          build/fuzz/runs), so a long run can go on beside short ones
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "${seconds}" =~ ^[0-9]+$ ]] || [ "${seconds}" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]  (a whole number of seconds per target)" >&2
  exit 2
fi
found=$(nproc)
cores=${QUARZEL_FUZZ_CORES:-${found}}
if ! [[ "${cores}" =~ ^[0-9]+$ ]] || [ "${cores}" -eq 0 ]; then
  echo "QUARZEL_FUZZ_CORES must be a positive number, not '${cores}'" >&2
  exit 2
fi
rss=${QUARZEL_FUZZ_RSS_MB:-2048}
filter=${QUARZEL_FUZZ_TARGETS:-.}
runs=${QUARZEL_FUZZ_RUNS:-}
seed=${QUARZEL_FUZZ_SEED:-}
if [ -n "${seed}" ] && ! [[ "${seed}" =~ ^[0-9]+$ ]]; then
  echo "QUARZEL_FUZZ_SEED must be a whole number, not '${seed}'" >&2
  exit 2
fi

echo "== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${QUARZEL_FUZZ_BUILD_JOBS:-${found}}"

list=build/fuzz/fuzz_targets.tsv
work=${QUARZEL_FUZZ_RUNS_DIR:-build/fuzz/runs}
mkdir -p "${work}"

names=()
run_one() {
  local name=$1 program=$2 seeds=$3 dict=$4 max_len=$5 timeout=$6
  local dir="${work}/${name}"
  if [ "${QUARZEL_FUZZ_KEEP:-0}" != 1 ]; then
    rm -rf "${dir}"
  fi
  mkdir -p "${dir}/corpus"
  rm -f "${dir}"/crash-* "${dir}"/leak-* "${dir}"/timeout-* "${dir}"/oom-* "${dir}/log" "${dir}/rc"
  local args=(-max_total_time="${seconds}" -print_final_stats=1 -timeout="${timeout}"
              -rss_limit_mb="${rss}" -artifact_prefix="${dir}/")
  [ "${dict}" != "-" ] && args+=(-dict="${dict}")
  [ "${max_len}" != "-" ] && args+=(-max_len="${max_len}")
  [ -n "${runs}" ] && args+=(-runs="${runs}")
  [ -n "${seed}" ] && args+=(-seed="${seed}")
  local rc=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "${program}" "${args[@]}" "${dir}/corpus" "${seeds}" >"${dir}/log" 2>&1 || rc=$?
  echo "${rc}" >"${dir}/rc"
}

echo "== fuzz: ${seconds} s per target, ${cores} at once"
while IFS=$'\t' read -r name program seeds dict max_len timeout; do
  [ -z "${name}" ] && continue
  [[ "${name}" =~ ${filter} ]] || continue
  while [ "$(jobs -rp | wc -l)" -ge "${cores}" ]; do
    wait -n || true
  done
  names+=("${name}")
  run_one "${name}" "${program}" "${seeds}" "${dict}" "${max_len}" "${timeout}" &
done <"${list}"
wait || true

if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzz target matches '${filter}'" >&2
  exit 2
fi

failed=0
summary="${work}/summary.tsv"
printf 'target\texecutions\texec/s\tcov\tft\tcorpus\tresult\n' >"${summary}"
printf '%-22s %12s %8s %7s %8s %7s  %s\n' target executions exec/s cov ft corpus result
for name in "${names[@]}"; do
  dir="${work}/${name}"
  log="${dir}/log"
  rc=$(cat "${dir}/rc" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${log}" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "${log}" | tail -1)
  last=$(grep -E '^#[0-9]+.* cov: ' "${log}" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"${last}")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"${last}")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"${last}")
  findings=$(find "${dir}" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o \
    -name 'timeout-*' -o -name 'oom-*' \) | sort | tr '\n' ' ')
  result=ok
  if [ -n "${findings}" ]; then
    result="FOUND ${findings}"
  elif [ "${rc}" != 0 ] || grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "${log}"; then
    result="FAILED (exit ${rc}, see ${log})"
  fi
  [ "${result}" = ok ] || failed=1
  printf '%-22s %12s %8s %7s %8s %7s  %s\n' "${name}" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}" "${result}"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "${name}" "${execs:-}" "${rate:-}" "${cov:-}" "${ft:-}" \
    "${corp:-}" "${result}" >>"${summary}"
done
if [ "${failed}" != 0 ]; then
  echo "== fuzz: FAILED (the input and the report are under ${work}/<target>/)" >&2
  exit 1
fi
echo "== fuzz: no findings"
