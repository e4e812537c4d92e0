# Fails when a compile command defines a macro whose value is an absolute path of the
# checkout (or of a build folder inside it) on a unit that does not use that macro. Such a
# definition makes the unit's command line differ between clones, so the compiler cache
# cannot hand one clone's object to another: paths go only to the sources that use them
# (corvelle_path_definitions in cmake/Layers.cmake).
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DCOMMANDS=<compile_commands.json> -DROOT=<source root> -P CheckCacheable.cmake

file(READ ${COMMANDS} json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(failures "")
foreach(i RANGE ${last})
  string(JSON command GET "${json}" ${i} command)
  string(JSON source GET "${json}" ${i} file)
  separate_arguments(args UNIX_COMMAND "${command}")
  foreach(arg IN LISTS args)
    if(NOT arg MATCHES "^-D([A-Za-z_0-9]+)=(.*)$")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    string(FIND "${CMAKE_MATCH_2}" "${ROOT}/" at)
    if(at EQUAL -1)
      continue()
    endif()
    file(STRINGS ${source} uses REGEX "${name}" LIMIT_COUNT 1)
    if(NOT uses)
      list(APPEND failures "${source}: -D${name} names a path of the checkout but the unit does not use it")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Compile commands that differ between clones:\n${text}")
endif()
message(STATUS "${count} compile commands checked")
