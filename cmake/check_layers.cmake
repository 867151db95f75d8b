# The layering check of the include lines: every arrow points down,
#   main.cpp -> extraction/ -> record_io/ -> numeric_text/ -> runtime_services/
#   -> platform/
# A file may include headers of its own folder and of the folders below it;
# only platform/ may include the operating system's headers: above it, a file
# includes only the standard library headers that reach no operating system
# service (the list below) and the compiler's vector intrinsics. And no two
# modules (a .cpp and its header) include each other's headers.
# check_layer_symbols.cmake checks the built libraries the same way by their
# symbols, for what an include line cannot show.
#
# Run as: cmake -DQOR_SOURCE_ROOT=<tree> [-DQOR_STAMP=<file>] -P check_layers.cmake
# Fails (and so fails the build) listing every include that breaks the rules.
if(NOT QOR_SOURCE_ROOT)
  message(FATAL_ERROR "QOR_SOURCE_ROOT is not set")
endif()

set(layers extraction record_io numeric_text runtime_services platform)
# The endings of the files the layers are written in; every one is read.
set(source_endings c cc cpp cxx h hh hpp hxx inc ipp tpp)

# Standard headers a layer above platform/ may include. Left out on purpose,
# because they reach the operating system: files and streams (<cstdio>,
# <fstream>, <iostream> and the rest of the streams), signals (<csignal>,
# <csetjmp>), the system's error numbers (<cerrno>, <system_error>), the
# floating-point environment (<cfenv>), clocks and time (<ctime>, <chrono>),
# threads and their locks, locales, the file system, random devices and
# stack traces. <cstdlib> stays: the run-time layer's heap is the C
# run-time's.
set(standard_headers
  algorithm any array atomic bit bitset charconv compare complex concepts
  coroutine deque exception expected format forward_list functional
  initializer_list iterator limits list map memory memory_resource new numbers
  numeric optional queue ranges ratio set source_location span stack stdexcept
  string string_view tuple type_traits typeindex typeinfo unordered_map
  unordered_set utility valarray variant vector version
  cctype cfloat cinttypes climits cmath cstdarg cstddef cstdint cstdlib cstring
  ctype.h float.h inttypes.h limits.h math.h stdarg.h stdbool.h stddef.h
  stdint.h stdlib.h string.h)
set(intrinsic_headers "([a-z]*intrin|arm_neon|arm_acle)\\.h")

function(layer_rank folder out)
  list(FIND layers "${folder}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Recursive globs only inside the layers' folders: the tree's root holds the
# build folders too.
set(patterns "")
foreach(layer ${layers})
  foreach(ending ${source_endings})
    list(APPEND patterns "${QOR_SOURCE_ROOT}/${layer}/*.${ending}")
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE "${QOR_SOURCE_ROOT}" ${patterns})
if(EXISTS "${QOR_SOURCE_ROOT}/main.cpp")
  list(APPEND files main.cpp)
endif()

set(failures "")
set(module_edges "")
foreach(file ${files})
  if(file STREQUAL "main.cpp")
    set(own_rank -1)
  else()
    string(REGEX REPLACE "/.*" "" folder "${file}")
    layer_rank("${folder}" own_rank)
  endif()
  string(REGEX REPLACE "\\.[^./]*$" "" own_module "${file}")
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
      string(REGEX REPLACE "\\.[^./]*$" "" target_module "${target}")
      if(NOT target_module STREQUAL own_module)
        list(APPEND module_edges "${own_module}>${target_module}")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(target "${CMAKE_MATCH_1}")
      if(NOT file MATCHES "^platform/")
        list(FIND standard_headers "${target}" standard)
        if(standard EQUAL -1 AND NOT target MATCHES "^${intrinsic_headers}$")
          list(APPEND failures
            "${file}: includes <${target}>, a header of the operating system or one that reaches it, which only platform/ may include")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

# Two modules that include each other's headers are one module in two files,
# or a circle: the shared part belongs in a file of its own.
list(REMOVE_DUPLICATES module_edges)
foreach(edge ${module_edges})
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(from STRLESS to)
    list(FIND module_edges "${to}>${from}" back)
    if(NOT back EQUAL -1)
      list(APPEND failures "${from} and ${to}: include each other's headers")
    endif()
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/layering_verdict.cmake)
layering_verdict("${failures}")
