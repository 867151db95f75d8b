# The end of both layering checks: fail listing every fault, or mark the
# check done (QOR_STAMP) so that the build reruns it only on a change.
function(layering_verdict failures)
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Layering check failed:\n  ${text}")
  endif()
  if(QOR_STAMP)
    file(TOUCH "${QOR_STAMP}")
  endif()
endfunction()
