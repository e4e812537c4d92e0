# Sourced by the scripts that build or run the sanitizer tree (test, build-cost,
# update-goldens), so that all of them configure and run it alike.
#
# -g1 keeps the line tables, so sanitizer reports name the file and line of every frame,
# and leaves out the descriptions of types and variables, which cost about a third of the
# compile time of the heaviest units. Without variable descriptions the compiler's
# tracking of variable locations is wasted work (a third of an optimised unit's time), so
# it is off. For stepping through a test in a debugger, configure a tree of your own with
# -g.
sanitizer_cmake_args=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Debug
  "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1 -fno-var-tracking"
  -DQV_SANITIZE=ON
  -DQV_BUILD_TESTS=ON
)

# The environment every test runs in: headless, leaks fail the run.
sanitizer_test_environment() {
  local root=$1
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}
