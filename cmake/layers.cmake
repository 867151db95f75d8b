# The libraries of the layers, each in two variants: the product's (qor_X),
# and the tests' (qor_X_test), which holds the test hooks. A layer's
# HOOKED sources are compiled once for each variant, the test's with
# QOR_TEST_HOOKS set; its other sources are compiled once and serve both.
# A test variant links the test variants of the layers below, so that a
# test program holds no product copy of a hooked file; a layer with nothing
# hooked in it or below has a single library that serves as both.
#
#   qor_layer(<name> SOURCES <files> [HOOKED <files>] [USES <layers below>]
#             [SYSTEM <system libraries>])
function(qor_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;HOOKED;USES;SYSTEM")
  add_library(${name}_objects OBJECT ${layer_SOURCES})
  target_link_libraries(${name}_objects PRIVATE ${layer_USES} ${layer_SYSTEM} qor_warnings)
  target_include_directories(${name}_objects PRIVATE ${PROJECT_SOURCE_DIR})

  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects> ${layer_HOOKED})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${layer_USES} ${layer_SYSTEM} PRIVATE qor_warnings)

  set(distinct "${layer_HOOKED}")
  set(test_uses "")
  foreach(use ${layer_USES})
    list(APPEND test_uses ${use}_test)
    get_target_property(aliased ${use}_test ALIASED_TARGET)
    if(NOT aliased)
      set(distinct ON)
    endif()
  endforeach()
  if(distinct)
    add_library(${name}_test STATIC $<TARGET_OBJECTS:${name}_objects> ${layer_HOOKED})
    target_include_directories(${name}_test PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name}_test PUBLIC QOR_TEST_HOOKS=1)
    target_link_libraries(${name}_test PUBLIC ${test_uses} ${layer_SYSTEM} PRIVATE qor_warnings)
  else()
    add_library(${name}_test ALIAS ${name})
  endif()
endfunction()
