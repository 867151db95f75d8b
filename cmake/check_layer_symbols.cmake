# The layering check of the built libraries, by their symbols: a symbol that
# a layer's objects leave undefined must be defined by the layer itself, by
# a layer below it, or by the C and C++ run-time and the system's libraries
# (defined by no layer), never by a layer above. Static libraries resolve an
# upward reference at the final link, so neither the compiler nor the linker
# stops a bare declaration of a procedure from a layer above; this does.
#
# Run as: cmake -DQOR_NM=<nm> -DQOR_LAYER_LIBRARIES=<name=archive,...>
#               [-DQOR_STAMP=<file>] -P check_layer_symbols.cmake
# with the layers from the top down, separated by commas.
if(NOT QOR_NM OR NOT QOR_LAYER_LIBRARIES)
  message(FATAL_ERROR "QOR_NM and QOR_LAYER_LIBRARIES must be set")
endif()

string(REPLACE "," ";" entries "${QOR_LAYER_LIBRARIES}")
set(names "")
foreach(entry ${entries})
  string(REGEX MATCH "^([^=]+)=(.+)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "not a layer=archive pair: ${entry}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(archive "${CMAKE_MATCH_2}")
  list(APPEND names "${name}")
  # POSIX output: "symbol type [value size]" per line, external symbols only.
  execute_process(COMMAND "${QOR_NM}" -g -P "${archive}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${QOR_NM} failed on ${archive}: ${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(defined_${name} "")
  set(undefined_${name} "")
  foreach(line ${lines})
    # Archive member headers end with a colon; symbols never do.
    if(line MATCHES "^([^ ]+) ([A-Za-z])( |$)")
      set(symbol "${CMAKE_MATCH_1}")
      set(type "${CMAKE_MATCH_2}")
      if(type MATCHES "^[Uwv]$")
        list(APPEND undefined_${name} "${symbol}")
      else()
        list(APPEND defined_${name} "${symbol}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES undefined_${name})
endforeach()

set(failures "")
list(LENGTH names count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last})
  list(GET names ${index} name)
  # Every layer from this one down defines what this one may use.
  set(below "")
  foreach(lower RANGE ${index} ${last})
    list(GET names ${lower} lower_name)
    list(APPEND below ${defined_${lower_name}})
  endforeach()
  foreach(symbol ${undefined_${name}})
    list(FIND below "${symbol}" found)
    if(NOT found EQUAL -1)
      continue()
    endif()
    if(index GREATER 0)
      math(EXPR above_last "${index} - 1")
      foreach(upper RANGE 0 ${above_last})
        list(GET names ${upper} upper_name)
        list(FIND defined_${upper_name} "${symbol}" up)
        if(NOT up EQUAL -1)
          list(APPEND failures "${name} uses ${symbol}, which ${upper_name}, a layer above it, defines")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/layering_verdict.cmake)
layering_verdict("${failures}")
