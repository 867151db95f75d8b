// A service that reads the system's error number.
#include <cerrno>
