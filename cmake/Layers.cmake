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

# corvelle_tests(<name> SOURCES_DIR <dir> DEPS <targets...>)
# One test program per source folder; every GoogleTest case becomes a CTest test.
# The tests run with the sanitizer options of the caller (scripts/test sets them, with
# the leak checker on and tests/lsan.supp read), so none are set here.
function(corvelle_tests name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} test_support)
  target_compile_definitions(test_${name} PRIVATE
      QV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data" QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${name}
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
