// Linked into the Windows builds of the programs that tests read the output
// of (corvind_binary_streams in cmake/corvind.cmake): their standard streams
// carry the bytes they were told to write, as a real java.exe's do, without
// the C runtime turning each "\n" into "\r\n".
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool binary_streams = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace
