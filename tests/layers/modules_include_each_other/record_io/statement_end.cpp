// The end of a statement closes through the open statement's file.
#include "record_io/statement_end.hpp"
#include "record_io/open_close.hpp"
