#!/usr/bin/env bash
# Writes the seed files taken from the demo archive (our own content, made by
# tools/Demo*.cpp) into the fuzz corpora, through the command-line tool of a
# build folder:
#   fuzz/seeds/make_demo_seeds.sh build
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cli="$build/quarvane-cli"
demo="$build/demo.war"
corpus=fuzz/corpus
mkdir -p "$corpus"/{png,bmp,midi,aisource}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

entry() {   # entry NUMBER TARGET NAME
    mkdir -p "$corpus/$2"
    "$cli" extract "$demo" "$1" -o "$corpus/$2/$3" >/dev/null
}

entry 4 text demo-texts
entry 5 font demo-font
entry 6 xmi demo-march
entry 40 xmi demo-calm-piece
entry 10 sprite demo-cursor
entry 22 sprite demo-peasant
entry 23 sprite demo-farm
entry 24 sprite demo-alpha-footman
entry 12 archive demo-nested-archive
entry 277 aientry demo-ais
entry 278 unitscript demo-unit-scripts
"$cli" extract "$demo" 0 -o "$scratch/palette" >/dev/null

"$cli" xmi2mid "$corpus/xmi/demo-march" "$corpus/midi/demo-march.mid" >/dev/null
"$cli" xmi2mid "$corpus/xmi/demo-calm-piece" "$corpus/midi/demo-calm-piece.mid" >/dev/null
"$cli" image to-bmp --cursor --palette "$scratch/palette" "$corpus/sprite/demo-cursor" "$corpus/png/demo-cursor.png" >/dev/null
"$cli" image to-bmp --cursor --palette "$scratch/palette" "$corpus/sprite/demo-cursor" "$corpus/bmp/demo-cursor.bmp" >/dev/null
"$cli" ai source --ini data/AIEd.ini "$corpus/aientry/demo-ais" 0 -o "$corpus/aisource/demo-ai-0.txt" >/dev/null
"$cli" ai source --ini data/AIEd.ini --orc "$corpus/aientry/demo-ais" 1 -o "$corpus/aisource/demo-ai-1-orc.txt" >/dev/null
"$cli" ai skeleton -o "$corpus/aisource/skeleton.txt" >/dev/null

# Cut short: the errors of an entry that ends early.
head -c 400 "$corpus/aientry/demo-ais" >"$corpus/aientry/demo-ais-cut"
head -c 1000 "$corpus/font/demo-font" >"$corpus/font/demo-font-cut"
head -c 300 "$corpus/unitscript/demo-unit-scripts" >"$corpus/unitscript/demo-unit-scripts-cut"
head -c 700 "$corpus/xmi/demo-march" >"$corpus/xmi/demo-march-cut"
