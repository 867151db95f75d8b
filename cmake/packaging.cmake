# The version the program reports.

# The program's sources are compiled into the library and, in the optimised
# build, into the program itself.
foreach(qor_target qortimes_rtl qortimes)
  target_compile_definitions(${qor_target} PRIVATE QORTIMES_VERSION="${PROJECT_VERSION}")
endforeach()

