#!/bin/sh
# Runs one compile through ccache with the project's cache settings.
#   compiler-launcher.sh <checkout> <ccache> <compiler> <arguments...>
#
# A precompiled header is made from a header that is itself force-included, so the
# compiler (and ccache's hash) would also read a stale precompiled header left beside it
# by an earlier build. The old one is removed first: the header then hashes the same in
# a rebuilt tree as in a fresh clone, and the units that use it are shared between them.
root=$1
ccache=$2
shift 2
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then
    case $argument in
      *.gch) rm -f "$argument" ;;
    esac
  fi
  previous=$argument
done
CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true \
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime \
  exec "$ccache" "$@"
