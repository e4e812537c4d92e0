# Fails when a folder includes a folder that is not below it in the layer order.
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DROOT=<source root> -P CheckLayers.cmake
#
# The layers, lowest first; a folder includes its own headers and those of lower
# layers only, with quoted and angled includes alike. Folders on one layer do not
# include each other.
#
#   0 engine
#   1 corvelle_ui
#   2 model
#   3 ink
#   4 documents
#   5 design
#   6 shell         (the shell is drawn with the design's chrome and icons)
#   7 editor, library, workspace, aids, coach, audio, account
#     (coach alone may include account: the study timer and the coach's clients run
#     over the account's service session; account never includes coach)
#   8 account_ui
#   9 app           (the entry point, which puts the layers together)
#  10 gallery       (renders scenes of every layer; nothing includes it)
#
# The program (runner/) uses the engine only; no layer includes the program.

set(layer_engine 0)
set(layer_corvelle_ui 1)
set(layer_model 2)
set(layer_ink 3)
set(layer_documents 4)
set(layer_design 5)
set(layer_shell 6)
foreach(folder editor library workspace aids coach audio account)
  set(layer_${folder} 7)
endforeach()
set(layer_account_ui 8)
set(layer_app 9)
set(layer_gallery 10)

set(notes_folders model ink documents design shell editor library workspace aids coach audio account account_ui app)
set(layered_folders engine corvelle_ui ${notes_folders} gallery)
set(known_folders ${layered_folders} runner)

# Where each folder lives in the source tree.
foreach(folder IN LISTS notes_folders)
  set(path_${folder} corvelle_notes/${folder})
endforeach()
set(path_engine engine)
set(path_corvelle_ui corvelle_ui)
set(path_runner runner)
set(path_gallery gallery)

set(failures "")

# Every folder of the application has a place in the order.
file(GLOB present LIST_DIRECTORIES true RELATIVE ${ROOT}/corvelle_notes ${ROOT}/corvelle_notes/*)
foreach(folder IN LISTS present)
  if(IS_DIRECTORY ${ROOT}/corvelle_notes/${folder} AND NOT folder IN_LIST notes_folders)
    list(APPEND failures "corvelle_notes/${folder}: a folder without a layer: add it to tests/CheckLayers.cmake")
  endif()
endforeach()

# May `folder` include `target`?
function(may_include folder target result)
  if(folder STREQUAL target)
    set(${result} TRUE PARENT_SCOPE)
  elseif(folder STREQUAL "runner")
    if(target STREQUAL "engine")
      set(${result} TRUE PARENT_SCOPE)
    else()
      set(${result} FALSE PARENT_SCOPE)
    endif()
  elseif(target STREQUAL "runner")
    set(${result} FALSE PARENT_SCOPE)
  elseif(layer_${target} LESS layer_${folder})
    set(${result} TRUE PARENT_SCOPE)
  elseif(folder STREQUAL "coach" AND target STREQUAL "account")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

foreach(folder IN LISTS known_folders)
  file(GLOB_RECURSE files RELATIVE ${ROOT}
       ${ROOT}/${path_${folder}}/*.h ${ROOT}/${path_${folder}}/*.hpp
       ${ROOT}/${path_${folder}}/*.cpp ${ROOT}/${path_${folder}}/*.inl)
  foreach(file IN LISTS files)
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
        continue()
      endif()
      set(included ${CMAKE_MATCH_1})
      # A path up and out of the folder would pass the check unseen.
      if(included MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND failures "${file}: ${line}\n    includes through \"..\": name the folder instead")
        continue()
      endif()
      if(NOT included MATCHES "^([A-Za-z0-9_]+)/")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      if(NOT target IN_LIST known_folders)
        continue()  # a library's header, such as <boost/json.hpp>
      endif()
      may_include(${folder} ${target} allowed)
      if(NOT allowed)
        if(target STREQUAL "runner" OR folder STREQUAL "runner")
          set(why "the program and the application's layers do not include each other")
        elseif(layer_${target} EQUAL layer_${folder})
          set(why "${folder} and ${target} are on one layer and do not include each other")
        else()
          set(why "${target} (layer ${layer_${target}}) is above ${folder} (layer ${layer_${folder}})")
        endif()
        list(APPEND failures "${file}: ${line}\n    ${why}")
      endif()
    endforeach()
    # The record and ink layers never use widgets.
    if(folder STREQUAL "model" OR folder STREQUAL "ink")
      file(STRINGS ${ROOT}/${file} widget_includes
           REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](QtWidgets/|QWidget|QApplication|QDialog|QMainWindow)")
      foreach(line IN LISTS widget_includes)
        list(APPEND failures "${file}: ${line}\n    ${folder} uses no widgets")
      endforeach()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Includes across layers (order in tests/CheckLayers.cmake):\n${text}")
endif()
message(STATUS "layering: ok")
