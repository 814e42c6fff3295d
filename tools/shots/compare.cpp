// corvind-shot-compare GOT.png REFERENCE.png [THRESHOLD [PER_MILLE]]: exit
// code 0 when at most PER_MILLE thousandths of the pixels (default 2) differ
// from the reference by more than THRESHOLD in a channel (default 12).
#include <cstdio>
#include <cstdlib>

#include "core/file_read.h"
#include "net/picture.h"
#include "shots/compare.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: corvind-shot-compare GOT.png REFERENCE.png [THRESHOLD [PER_MILLE]]\n");
    return 2;
  }
  const int threshold = argc > 3 ? std::atoi(argv[3]) : 12;
  const int per_mille = argc > 4 ? std::atoi(argv[4]) : 2;
  std::optional<corvind::net::Picture> pictures[2];
  for (int i = 0; i < 2; ++i) {
    auto bytes = corvind::read_file(argv[i + 1]);
    if (bytes) pictures[i] = corvind::net::decode_picture(*bytes);
    if (!pictures[i]) {
      std::fprintf(stderr, "cannot read %s\n", argv[i + 1]);
      return 1;
    }
  }
  if (pictures[0]->width != pictures[1]->width || pictures[0]->height != pictures[1]->height) {
    std::fprintf(stderr, "%s is %dx%d, %s %dx%d\n", argv[1], pictures[0]->width,
                 pictures[0]->height, argv[2], pictures[1]->width, pictures[1]->height);
    return 1;
  }
  const auto d = corvind::shots::compare_pictures(pictures[0]->rgba, pictures[1]->rgba, threshold,
                                                  static_cast<std::size_t>(per_mille));
  corvind::shots::report(d);
  return d.passes() ? 0 : 1;
}
