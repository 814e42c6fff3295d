// Stands in for the launcher the world publishes: records that it was started,
// as a JSON array of its program name and arguments, in the file that
// CORVIND_PROBE_RECORD names (written beside it and renamed, so a reader never
// sees half of it), and exits.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("CORVIND_PROBE_RECORD");
  if (!record) return 2;
  nlohmann::json started = nlohmann::json::array();
  for (int i = 0; i < argc; ++i) started.push_back(argv[i]);
  const std::string part = std::string(record) + ".part";
  std::ofstream(part, std::ios::binary | std::ios::trunc) << started.dump();
  return std::rename(part.c_str(), record) == 0 ? 0 : 1;
}
