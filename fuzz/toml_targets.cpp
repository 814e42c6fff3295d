// The three pack documents: any input gives a record or the reader's text.
#include "checks.h"
#include "pack/formats.h"

namespace corvind::fuzz {

namespace {

template <class R>
std::string check_document(const Result<R>& r, std::string_view input) {
  return r ? std::string() : check_user_text(r.error(), input);
}

}  // namespace

std::string check_pack_toml(std::string_view input) {
  return check_document(pack::parse_pack_toml(input), input);
}

std::string check_index_toml(std::string_view input) {
  return check_document(pack::parse_index_toml(input), input);
}

std::string check_meta_toml(std::string_view input) {
  const auto meta = pack::parse_meta_toml(input);
  if (meta) (void)pack::curseforge_file_id(*meta);
  return check_document(meta, input);
}

}  // namespace corvind::fuzz
