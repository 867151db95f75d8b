// A reader that handles signals itself.
#include <csignal>
