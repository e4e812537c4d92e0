# Compiler settings shared by every target of the project.

# The compiler cache. Paths under the checkout are hashed relative to it and the working
# folder is left out of the hash, so every clone of the project on this machine shares one
# cache: a clean clone of a commit that was built elsewhere compiles almost nothing. The
# sloppiness and -fpch-preprocess let ccache cache the units that use precompiled headers.
find_program(QV_CCACHE ccache)
# scripts/build-cost sets this to a file that collects the CPU seconds of every unit.
set(QV_UNIT_TIMES "" CACHE FILEPATH "File that receives the CPU seconds of every compiled unit")

# On Linux the launcher preloads cmake/compiler-preload.c into GCC, which reads precompiled
# headers into memory instead of mapping them copy-on-write and asks for huge pages for the
# compiler's heap: the same objects, with far fewer page faults (see the source). It is
# built when the tree is configured; without it the compiler runs as it is.
set(qv_preload "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(preload_source ${PROJECT_SOURCE_DIR}/cmake/compiler-preload.c)
  set(preload ${CMAKE_BINARY_DIR}/compiler-preload.so)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${preload_source})
  if(NOT EXISTS ${preload} OR ${preload_source} IS_NEWER_THAN ${preload})
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -x c -O2 -shared -fPIC -o ${preload} ${preload_source} -ldl
        RESULT_VARIABLE preload_result OUTPUT_QUIET ERROR_VARIABLE preload_errors)
    if(NOT preload_result EQUAL 0)
      message(STATUS "Compiler preload not built, compiling without it: ${preload_errors}")
      file(REMOVE ${preload})
    endif()
  endif()
  if(EXISTS ${preload})
    set(qv_preload ${preload})
  endif()
endif()

set(launcher)
if(QV_UNIT_TIMES)
  list(APPEND launcher ${PROJECT_SOURCE_DIR}/scripts/build-cost --unit-time ${QV_UNIT_TIMES})
endif()
if(QV_CCACHE OR qv_preload)
  # The launcher sets the cache's options (base folder, sloppiness) for this checkout and
  # the compiler's preload; "-" stands for either that is missing.
  set(launcher_ccache -)
  if(QV_CCACHE)
    set(launcher_ccache ${QV_CCACHE})
    add_compile_options(-fpch-preprocess)
  endif()
  set(launcher_preload -)
  if(qv_preload)
    set(launcher_preload ${qv_preload})
  endif()
  list(APPEND launcher ${PROJECT_SOURCE_DIR}/cmake/compiler-launcher.sh ${PROJECT_SOURCE_DIR}
       ${launcher_ccache} ${launcher_preload})
endif()
if(launcher)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

add_compile_options(-Wall -Wextra)
add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)

if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
