#pragma once
// The extraction run: reads qor.inp, derives the raw data and times file
// names, and writes one times record per block. Ends the process with the
// bare stop; never returns.
[[noreturn]] void run_extraction();
