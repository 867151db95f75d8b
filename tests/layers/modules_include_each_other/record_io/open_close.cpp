// The open statement ends through the end of a statement.
#include "record_io/open_close.hpp"
#include "record_io/statement_end.hpp"
