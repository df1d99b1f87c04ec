#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer for a given time, gently (nice 19),
# from its seed corpus; what it learns goes to build-fuzz/work/<name>, its
# findings to build-fuzz/artifacts/<name>/, its log to build-fuzz/logs/.
#   fuzz/run.sh archive 600
# "all" runs every target (one per corpus folder) in turn for that time
# each, goes on after a target that found something and names those at the
# end (exit status 1 then):
#   fuzz/run.sh all 300
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
seconds=${2:-600}
if [[ $name == all ]]; then
    found=()
    for folder in fuzz/corpus/*/; do
        target=$(basename "$folder")
        echo "fuzz/run.sh $target $seconds"
        fuzz/run.sh "$target" "$seconds" || found+=("$target")
    done
    if ((${#found[@]} > 0)); then
        echo "findings or failures in: ${found[*]} (see build-fuzz/logs/ and build-fuzz/artifacts/)"
        exit 1
    fi
    exit 0
fi
mkdir -p build-fuzz/work/"$name" build-fuzz/artifacts/"$name" build-fuzz/logs
exec nice -n 19 build-fuzz/quarvane_fuzz_"$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$name"/ \
    build-fuzz/work/"$name" fuzz/corpus/"$name" >build-fuzz/logs/"$name".log 2>&1
