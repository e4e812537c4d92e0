# Compiler settings shared by every target of the project.

# The compiler cache. Paths under the checkout are hashed relative to it and the working
# folder is left out of the hash, so every clone of the project on this machine shares one
# cache: a clean clone of a commit that was built elsewhere compiles almost nothing. The
# sloppiness and -fpch-preprocess let ccache cache the units that use precompiled headers.
find_program(QV_CCACHE ccache)
# scripts/build-cost sets this to a file that collects the CPU seconds of every unit.
set(QV_UNIT_TIMES "" CACHE FILEPATH "File that receives the CPU seconds of every compiled unit")
set(launcher)
if(QV_UNIT_TIMES)
  list(APPEND launcher ${PROJECT_SOURCE_DIR}/scripts/build-cost --unit-time ${QV_UNIT_TIMES})
endif()
if(QV_CCACHE)
  # The launcher sets the cache's options (base folder, sloppiness) for this checkout.
  list(APPEND launcher ${PROJECT_SOURCE_DIR}/cmake/compiler-launcher.sh ${PROJECT_SOURCE_DIR} ${QV_CCACHE})
  add_compile_options(-fpch-preprocess)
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
