// ntpprobe-cli: the timestamp test and the clock sequence test from a shell.
#include <exception>
#include <iostream>

#include "commands.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
  PrepareStandardStreams();
  try {
    return RunCli(argc, argv, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "ntpprobe-cli: " << e.what() << '\n';
    return ExitRuntimeError;
  }
}
