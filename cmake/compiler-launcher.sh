#!/bin/sh
# Runs one compile through ccache with the project's cache settings, with the compiler
# preload of cmake/compiler-preload.c.
#   compiler-launcher.sh <checkout> <ccache|-> <preload|-> <compiler> <arguments...>
#
# A precompiled header is made from a header that is itself force-included, so the
# compiler (and ccache's hash) would also read a stale precompiled header left beside it
# by an earlier build. The old one is removed first: the header then hashes the same in
# a rebuilt tree as in a fresh clone, and the units that use it are shared between them.
root=$1
ccache=$2
preload=$3
shift 3
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then
    case $argument in
      *.gch) rm -f "$argument" ;;
    esac
  fi
  previous=$argument
done
# A preload removed with its build folder would only print a warning on every compile.
if [ "$preload" != "-" ] && [ -f "$preload" ]; then
  LD_PRELOAD=${LD_PRELOAD:+$LD_PRELOAD:}$preload
  export LD_PRELOAD
fi
if [ "$ccache" = "-" ]; then
  exec "$@"
fi
CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true \
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime \
  exec "$ccache" "$@"
