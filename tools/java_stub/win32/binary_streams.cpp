// Linked into the Windows build of the stub: its standard streams carry the
// bytes it was told to write, as a real java.exe's do, without the C runtime
// turning each "\n" into "\r\n".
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
