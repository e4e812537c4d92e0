#!/usr/bin/env bash
# Builds the fuzz targets of the cvleaf reader and the ZIP unwrapper with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Not part of the normal
# build. Usage:
#   tests/documents/fuzz/build.sh [out-dir]          (default build/fuzz-documents)
#   build/fuzz-documents/cvleaf_reader_fuzz corpus-dir -max_total_time=60
# Inputs that once failed are kept under tests/documents/data/fuzz/ and replayed by
# the test FuzzRegression in the normal test program.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
out="${1:-$root/build/fuzz-documents}"
mkdir -p "$out/obj"

cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer-no-link,address,undefined
       -DQT_NO_KEYWORDS -DQT_NO_CAST_FROM_BYTEARRAY
       -I"$root/corvelle_notes" $(pkg-config --cflags Qt6Core Qt6Gui Qt6Concurrent libargon2))
libs=($(pkg-config --libs Qt6Core Qt6Gui Qt6Concurrent libargon2) -lboost_json -lz -lcrypto)

objects=()
# The documents layer and the few record helpers it uses.
for src in "$root"/corvelle_notes/documents/*.cpp "$root"/corvelle_notes/model/FormatError.cpp \
           "$root"/corvelle_notes/model/LocalDateTime.cpp "$root"/corvelle_notes/model/JsonRead.cpp \
           "$root"/corvelle_notes/model/StrictUtf8.cpp; do
  obj="$out/obj/$(basename "$(dirname "$src")")-$(basename "${src%.cpp}").o"
  "$cxx" "${flags[@]}" -c "$src" -o "$obj"
  objects+=("$obj")
done

for target in CvLeafReaderFuzz:cvleaf_reader_fuzz CvLeafUnwrapFuzz:cvleaf_unwrap_fuzz; do
  src="${target%%:*}"
  bin="${target##*:}"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/documents/fuzz/$src.cpp" "${objects[@]}" \
    "${libs[@]}" -o "$out/$bin"
  echo "built $out/$bin"
done
