# The one list of compiler options for every target of the project, tests
# and benchmarks included: link a target against qor_warnings.
add_library(qor_warnings INTERFACE)
target_compile_options(qor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  # Failures travel as return codes; no C++ exceptions anywhere.
  -fno-exceptions
  # Every floating-point operation rounds once, on every processor: no
  # multiply and add fused into one (GCC fuses by default wherever the
  # target has the instruction, as 64-bit ARM and x86 with -march=native do;
  # clang within an expression). The divide check and the conversions count
  # on each rounding. These options come after CMAKE_CXX_FLAGS, so a user's
  # -march or -O3 cannot turn fusing back on.
  -ffp-contract=off
  $<$<BOOL:${QOR_WARNINGS_AS_ERRORS}>:-Werror>)
# Link-time optimisation compiles again at the link.
target_link_options(qor_warnings INTERFACE -ffp-contract=off)
