#pragma once
// A table of the record layer that reaches up into the run.
#include "extraction/run.hpp"
