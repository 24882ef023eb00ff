#pragma once
// The exit codes of ntpprobe-cli, one per kind of outcome, so that scripts can tell a
// broken network from a bad command line from a clock that stepped backwards.
enum TExitCode : int {
  ExitSuccess = 0,
  ExitRuntimeError = 1,  // a socket error, or an output file that cannot be written
  ExitBadUsage = 2,
  ExitClockBackwards = 3,
  ExitInterrupted = 130,  // Ctrl-C ended a load ramp (128 + SIGINT, as shells report it)
};

constexpr TExitCode ClockSequenceExitCode(bool passed) {
  return passed ? ExitSuccess : ExitClockBackwards;
}
