# The one list of compiler options for every target of the project, tests
# and benchmarks included: link a target against qor_warnings.
add_library(qor_warnings INTERFACE)
target_compile_options(qor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  # Failures travel as return codes; no C++ exceptions anywhere.
  -fno-exceptions
  $<$<BOOL:${QOR_WARNINGS_AS_ERRORS}>:-Werror>)
