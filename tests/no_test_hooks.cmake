# The shipped program holds no test hook: no symbol that only the test
# variants of the libraries define, and none of the hooks by name. Fails
# with the symbols it found.
#
# Run as: cmake -DQOR_NM=<nm> -DQOR_PROGRAM=<program>
#               -DQOR_TEST_LIBRARIES=<archive,...> -DQOR_PRODUCT_LIBRARIES=<archive,...>
#               -P no_test_hooks.cmake
# The hooks by name, as they appear in mangled symbols; the test variants
# must define every one of them, so that this test sees what it looks for.
set(hook_names
  set_write_chunk_limit set_stalled_writes set_write_failure_after set_read_failure_after
  set_exit_hook run_exit_hook write_fault read_fault
  for__fail_vm_after for__fail_vm_sizes for__vm_request_fails for__reset_process_end_for_tests
  set_general_path_only)

# Every defined symbol of the files, local ones too, without the suffixes
# that optimisation adds (.lto_priv.0, .constprop.0, ...).
function(defined_symbols files out)
  string(REPLACE "," ";" files "${files}")
  set(symbols "")
  foreach(file ${files})
    execute_process(COMMAND "${QOR_NM}" -P "${file}" OUTPUT_VARIABLE listing RESULT_VARIABLE status
                    ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${QOR_NM} failed on ${file}: ${errors}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    foreach(line ${lines})
      if(line MATCHES "^([^ .]+)[^ ]* ([A-Za-z])( |$)")
        set(symbol "${CMAKE_MATCH_1}")
        if(NOT CMAKE_MATCH_2 MATCHES "^[Uwv]$")
          list(APPEND symbols "${symbol}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES symbols)
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

defined_symbols("${QOR_TEST_LIBRARIES}" test_symbols)
defined_symbols("${QOR_PRODUCT_LIBRARIES}" product_symbols)
defined_symbols("${QOR_PROGRAM}" program_symbols)

set(failures "")
if(NOT program_symbols MATCHES "(^|;)_?main(;|$)")
  list(APPEND failures "the program's symbols cannot be read (no main among them)")
endif()
foreach(name ${hook_names})
  if(NOT test_symbols MATCHES "${name}")
    list(APPEND failures "no test library defines ${name}")
  endif()
  foreach(symbol ${program_symbols})
    if(symbol MATCHES "${name}")
      list(APPEND failures "the program holds ${symbol}")
    endif()
  endforeach()
endforeach()
# Whatever else only the test variants define.
set(test_only ${test_symbols})
list(REMOVE_ITEM test_only ${product_symbols})
foreach(symbol ${program_symbols})
  list(FIND test_only "${symbol}" found)
  if(NOT found EQUAL -1)
    list(APPEND failures "the program holds ${symbol}, which only the test libraries define")
  endif()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Test hooks in the program:\n  ${text}")
endif()
