// The batch program: `analyse` survey logs, `open` a workspace, `simulate` a survey,
// `gather` the summaries of many runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Exit statuses.
enum : int {
  kExitOk = 0,
  kExitUsage = 1,          // bad arguments
  kExitInputRefused = 2,   // an input file was refused (its message is on the error stream)
  kExitRunRefused = 3,     // the run was refused ("Please Select Valid Channel!", ...)
  kExitOutputFailed = 4,   // an output file could not be written (nothing half-written is left)
};

// Runs the program with the arguments after the program name. `out` receives the
// summary when it goes to standard output and the reports; `err` the messages and the
// progress bar (drawn only when errIsTerminal).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);
