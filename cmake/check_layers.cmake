# The layering check: every arrow points down,
#   main.cpp -> extraction/ -> record_io/ -> numeric_text/ -> runtime_services/
#   -> platform/
# A file may include headers of its own folder and of the folders below it;
# only platform/ may include the operating system's headers.
#
# Run as: cmake -DQOR_SOURCE_ROOT=<tree> [-DQOR_STAMP=<file>] -P check_layers.cmake
# Fails (and so fails the build) on the first include that points up.
if(NOT QOR_SOURCE_ROOT)
  message(FATAL_ERROR "QOR_SOURCE_ROOT is not set")
endif()

set(layers extraction record_io numeric_text runtime_services platform)
# Headers of the operating system: POSIX and Windows.
set(system_headers
  unistd.h fcntl.h signal.h dlfcn.h pthread.h errno.h ucontext.h unwind.h execinfo.h
  windows.h winbase.h dbghelp.h io.h processthreadsapi.h
  sys/.*\\.h)

function(layer_rank folder out)
  list(FIND layers "${folder}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Recursive globs only inside the layers' folders: the tree's root holds the
# build folders too.
file(GLOB_RECURSE files RELATIVE "${QOR_SOURCE_ROOT}"
  "${QOR_SOURCE_ROOT}/extraction/*.[ch]pp"
  "${QOR_SOURCE_ROOT}/record_io/*.[ch]pp"
  "${QOR_SOURCE_ROOT}/numeric_text/*.[ch]pp"
  "${QOR_SOURCE_ROOT}/runtime_services/*.[ch]pp"
  "${QOR_SOURCE_ROOT}/platform/*.[ch]pp")

if(EXISTS "${QOR_SOURCE_ROOT}/main.cpp")
  list(APPEND files main.cpp)
endif()

set(failures "")
foreach(file ${files})
  if(file STREQUAL "main.cpp")
    set(own_rank -1)
  else()
    string(REGEX REPLACE "/.*" "" folder "${file}")
    layer_rank("${folder}" own_rank)
  endif()
  file(STRINGS "${QOR_SOURCE_ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "/.*" "" target_folder "${target}")
      layer_rank("${target_folder}" target_rank)
      if(target_rank EQUAL -1)
        list(APPEND failures "${file}: includes \"${target}\", which is in no layer")
      elseif(target_rank LESS own_rank)
        list(APPEND failures "${file}: includes \"${target}\" from a layer above its own")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(target "${CMAKE_MATCH_1}")
      if(NOT file MATCHES "^platform/")
        foreach(pattern ${system_headers})
          if(target MATCHES "^${pattern}$")
            list(APPEND failures "${file}: includes the system header <${target}>; only platform/ may")
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layering check failed:\n  ${text}")
endif()
if(QOR_STAMP)
  file(TOUCH "${QOR_STAMP}")
endif()
