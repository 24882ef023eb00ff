#include "standard_streams.h"

// Windows gives a closed stream no number that a file could take, and has no SIGPIPE.
void PrepareStandardStreams() {}
