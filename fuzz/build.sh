#!/usr/bin/env bash
# Builds the fuzz target of the notebook reader with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer. Not part of the normal build. Usage:
#   fuzz/build.sh [out-dir]                      (default build/fuzz-model)
#   build/fuzz-model/notebook_fuzz -dict=fuzz/notebook.dict -max_len=16384 \
#       -max_total_time=600 work-corpus fuzz/corpus
# Inputs that once failed are kept under tests/model/data/notebook_fuzz/ and replayed by
# the test NotebookFuzzRegression in the normal test program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/fuzz-model}"
"$root/scripts/install-deps" clang
mkdir -p "$out/obj"

cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -DQT_NO_KEYWORDS -DQT_NO_CAST_FROM_BYTEARRAY
       -I"$root/corvelle_notes" $(pkg-config --cflags Qt6Core))
libs=($(pkg-config --libs Qt6Core) -lboost_json)

# The notebook records and the helpers they use.
records=(FormatError Ids JsonMap JsonRead JsonWrite LocalDateTime Whitespace GeometryClip RevisionList
         NoteLayer Ink StyleMap NoteText NoteTextRichText ObjectComment DraftingAid DrawingLayer
         LayerOrderCache NotePage PageFlags Notebook)
objects=()
for name in "${records[@]}"; do
  obj="$out/obj/$name.o"
  "$cxx" "${flags[@]}" -c "$root/corvelle_notes/model/$name.cpp" -o "$obj"
  objects+=("$obj")
done

"$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/fuzz/NotebookFuzz.cpp" "${objects[@]}" "${libs[@]}" \
  -o "$out/notebook_fuzz"
echo "built $out/notebook_fuzz"
