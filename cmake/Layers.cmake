# corvelle_layer(<folder> DEPS <targets...>)
# Makes the static library notes_<folder> from every source in the current folder.
# Headers are included as "<folder>/<File>.h" from the corvelle_notes root; the
# layering check in tests/ keeps each folder to the folders it may use.
function(corvelle_layer folder)
  cmake_parse_arguments(L "" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(notes_${folder} STATIC ${srcs})
  target_include_directories(notes_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/corvelle_notes)
  target_link_libraries(notes_${folder} PUBLIC ${L_DEPS})
  if(L_PCH)
    target_precompile_headers(notes_${folder} PRIVATE ${L_PCH})
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_NOTES_LAYERS notes_${folder})
endfunction()

# corvelle_tests(<name> DEPS <targets...> [PCH <headers...>])
# One test program per source folder; every GoogleTest case becomes a CTest test.
# The tests run with the sanitizer options of the caller (scripts/test sets them, with
# the leak checker on and tests/lsan.supp read), so none are set here.
# A folder with several test sources gets a precompiled header of GoogleTest, the QtCore
# basics and the PCH headers given (those of the layer under test).
function(corvelle_tests name)
  cmake_parse_arguments(T "" "" "DEPS;PCH" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} test_support)
  # The code under test keeps the optimisation of its build type; the test sources
  # themselves (GoogleTest's macros, fixtures) are compiled without it in Debug trees,
  # which saves a fifth of their compile time and costs the run next to nothing.
  target_compile_options(test_${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs units)
  if(units GREATER_EQUAL 4)
    target_precompile_headers(test_${name} PRIVATE
        <gtest/gtest.h> <QString> <QList> <QObject> <QFuture> <functional> <memory> ${T_PCH})
  endif()
  corvelle_path_definitions(test_${name} QV_TEST_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/data"
      QV_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${name}
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# corvelle_path_definitions(<target> <NAME> <path> [<NAME> <path>...])
# Defines each NAME as the string "<path>" in those sources of the target that use it.
# Absolute paths differ between clones: on every other unit's command line they would
# keep the compiler cache from sharing the unit between clones. A source that starts to
# use one of the names is picked up at the next configure (any change of a CMakeLists.txt
# or of the set of sources, or `cmake build/test`).
function(corvelle_path_definitions target)
  get_target_property(srcs ${target} SOURCES)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name path)
    foreach(src IN LISTS srcs)
      if(NOT src MATCHES "\\.(cpp|h)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${src}")
        set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      endif()
      file(STRINGS ${src} uses REGEX "${name}" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS "${name}=\"${path}\"")
      endif()
    endforeach()
  endwhile()
endfunction()

# corvelle_autogen_follows_headers(<directory>)
# Reruns the moc step of every target under <directory> whose set of headers changed
# since the last configure. CMake's Ninja generator reruns moc only when a header it
# scanned before changes, so a header that a folder's glob picks up later was never
# moc'ed in an existing build tree (the link then fails on a missing vtable). Removing
# the step's stamp makes the next build run it; moc rewrites only what changed.
function(corvelle_autogen_follows_headers dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(srcs ${target} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.h$")
    list(SORT srcs)
    get_target_property(bin_dir ${target} BINARY_DIR)
    set(record ${CMAKE_BINARY_DIR}/CMakeFiles/autogen-headers/${target}.txt)
    set(previous "")
    if(EXISTS ${record})
      file(READ ${record} previous)
    endif()
    if(NOT previous STREQUAL "${srcs}")
      file(REMOVE ${bin_dir}/${target}_autogen/timestamp)
      file(WRITE ${record} "${srcs}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    corvelle_autogen_follows_headers(${sub})
  endforeach()
endfunction()
