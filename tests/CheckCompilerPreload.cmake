# Checks the compiler preload of cmake/compiler-preload.c: a unit compiled against a
# precompiled header gives the same object with the preload as without it, and the preload
# did read the header into memory.
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DCOMPILER=<c++> -DPRELOAD=<compiler-preload.so> -DWORK=<scratch folder>
#               -P CheckCompilerPreload.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# These make a header of about 30 MB, above the size from which the preload reads headers.
file(WRITE ${WORK}/common.h "#include <map>\n#include <string>\n#include <vector>\n")
file(WRITE ${WORK}/unit.cpp [=[
#include "common.h"
std::map<std::string, std::vector<int>> counts(const std::vector<std::string>& words) {
    std::map<std::string, std::vector<int>> result;
    for (std::size_t i = 0; i < words.size(); ++i)
        result[words[i]].push_back(int(i));
    return result;
}
std::string joined(const std::vector<std::string>& words) {
    std::string all;
    for (const auto& word : words)
        all += word;
    return all;
}
]=])
set(flags -std=c++20 -O1)

execute_process(COMMAND ${COMPILER} ${flags} -x c++-header common.h -o common.h.gch
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the precompiled header did not build: ${errors}")
endif()

function(compile object)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN}
                          ${COMPILER} ${flags} -Winvalid-pch -include common.h -c unit.cpp -o ${object}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR errors MATCHES "not used")
    message(FATAL_ERROR "${object}: ${result} ${errors}")
  endif()
endfunction()
compile(plain.o)
compile(preloaded.o LD_PRELOAD=${PRELOAD} QV_COMPILER_PRELOAD_LOG=${WORK}/preload.log)

if(NOT EXISTS ${WORK}/preload.log)
  message(FATAL_ERROR "the preload did not read the precompiled header")
endif()
file(READ ${WORK}/preload.log log)
if(NOT log MATCHES "common.h.gch")
  message(FATAL_ERROR "the preload read another file: ${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files plain.o preloaded.o
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the objects compiled with and without the preload differ")
endif()
message(STATUS "same object with the preload; ${log}")
file(REMOVE_RECURSE ${WORK})
