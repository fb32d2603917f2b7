#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <csignal>
#endif

#include <iostream>
#include <string>
#include <vector>

#include "app/report.h"
#include "app/report_output.h"
#include "support/wide_text.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // The arguments from the UTF-16 command line, as UTF-8: argv holds them in the ANSI code page,
  // which loses every character outside it.
  const std::vector<std::string> arguments = vantrel::WideArguments();
  (void)argc;
  (void)argv;
  // The same bytes as on every other platform: "\n" ends a line, nothing is added.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  const std::vector<std::string> arguments(argv, argv + argc);
  // Past a file-size limit the write is to fail with its reason, not to end the program
  // silently with a cut file.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  vantrel::DescriptorOutput output(1);
  std::ostream out(&output);
  const int status =
      vantrel::RunReport(static_cast<int>(pointers.size()), pointers.data(), out, std::cerr);
  const std::string failure = vantrel::WriteFailureMessage(output);
  if (!failure.empty()) {
    std::cerr << "vantrel-report: " << failure << "\n";
    return 1;
  }
  return status;
}
