#include <iostream>

#include "app/report.h"

int main(int argc, char** argv) { return vantrel::RunReport(argc, argv, std::cout, std::cerr); }
