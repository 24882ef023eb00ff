#pragma once
// The standard streams as a command-line program needs them at its start: a stream that the
// caller closed (`>&-`) is opened on the null device, so that no file or socket the program
// opens later takes its place and receives its output; and a write to a pipe whose reader is
// gone fails (EPIPE) instead of ending the process, so that the program can say so.
void PrepareStandardStreams();
