# Writes the example's listing and program source into a C++ file as byte arrays.
# Called with -DEXAMPLE=<folder> -DOUTPUT=<file>.
function(byte_array variable file)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

byte_array(listing ${EXAMPLE}/Blinker.lst)
byte_array(program ${EXAMPLE}/Blinker.mpas)
file(WRITE ${OUTPUT}.tmp "// Generated from the example project by fuzz/embed_example.cmake.
#include \"embedded_example.h\"

namespace vantrel::fuzz {

namespace {
const unsigned char kListing[] = {${listing}};
const unsigned char kProgram[] = {${program}};
}  // namespace

std::string_view ExampleListing() {
  return {reinterpret_cast<const char*>(kListing), sizeof kListing};
}
std::string_view ExampleProgram() {
  return {reinterpret_cast<const char*>(kProgram), sizeof kProgram};
}

}  // namespace vantrel::fuzz
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
