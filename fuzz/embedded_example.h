#pragma once
// The bundled example project's files, compiled in, so that the fuzz targets need no files.

#include <string_view>

namespace vantrel::fuzz {

std::string_view ExampleListing();  // Blinker.lst
std::string_view ExampleProgram();  // Blinker.mpas, the program with "main"

}  // namespace vantrel::fuzz
