#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer for a given time, gently (nice 19),
# from its seed corpus; what it learns goes to build-fuzz/work/<name>, its
# findings to build-fuzz/artifacts/<name>/, its log to build-fuzz/logs/.
#   fuzz/run.sh archive 600
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
seconds=${2:-600}
mkdir -p build-fuzz/work/"$name" build-fuzz/artifacts/"$name" build-fuzz/logs
exec nice -n 19 build-fuzz/quarvane_fuzz_"$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$name"/ \
    build-fuzz/work/"$name" fuzz/corpus/"$name" >build-fuzz/logs/"$name".log 2>&1
