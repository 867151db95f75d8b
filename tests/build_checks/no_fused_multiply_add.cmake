# Fails when the object's code holds a fused multiply-add or -subtract
# (x86: vfmadd..., vfnmsub...; 64-bit ARM: fmadd, fmsub, fnmadd, fnmsub,
# fmla, fmls).
# Run as: cmake -DOBJDUMP=<objdump> -DOBJECT=<file> -P no_fused_multiply_add.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${OBJECT}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${OBJECT}: ${errors}")
endif()
if(NOT listing MATCHES "for__quotient_is_flawed")
  message(FATAL_ERROR "no code of the divide check in ${OBJECT}")
endif()
string(REGEX MATCHALL "[ \t](v?fn?m(add|sub)[0-9a-z]*|fml[as])[ \t][^\n]*" fused "${listing}")
if(fused)
  list(JOIN fused "\n  " text)
  message(FATAL_ERROR "fused multiply-add in ${OBJECT}:\n  ${text}")
endif()
