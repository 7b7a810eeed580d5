// veltrano-cli: the batch program.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The progress bar is drawn only when the error stream is a terminal.
  return RunCli(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
