// A reader that calls the operating system directly.
#include <unistd.h>
