// A service that reaches up into the record layer.
#include "record_io/unit_table.hpp"
