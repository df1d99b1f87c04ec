#!/usr/bin/env bash
# Builds the other configurations users build, each with warnings as
# errors: a GCC Release build (-O3) and a clang build. ./test builds the
# GCC RelWithDebInfo and the sanitizer (Debug) builds; run this before a
# release or after touching warnings. Builds everything, runs nothing.
#   scripts/check-builds.sh [release] [clang]   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
quarvane_install_packages

jobs=$(nproc 2>/dev/null || echo 2)
which=("$@")
[ ${#which[@]} -eq 0 ] && which=(release clang)

for build in "${which[@]}"; do
    case $build in
    release)
        quarvane_configure build-release -DCMAKE_BUILD_TYPE=Release
        cmake --build build-release -j"$jobs"
        ;;
    clang)
        if ! command -v clang++ >/dev/null; then
            echo "clang++ is not installed: apt-get install clang" >&2
            exit 1
        fi
        CXX=clang++ quarvane_configure build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo
        cmake --build build-clang -j"$jobs"
        ;;
    *)
        echo "Unknown build \"$build\" (release or clang)" >&2
        exit 2
        ;;
    esac
    echo "== $build build: clean"
done
