// The three TOML documents of a mod pack (pack.toml, the index file, one
// metafile per mod) read into plain records. The readers are strict about kinds
// (no conversion between TOML types) and lenient about extra keys (ignored at
// every level). They keep no state and may run on any thread at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace corvind::pack {

// Any TOML value, kept whole: "update" of a metafile may hold anything, and only
// one shape of it is ever looked at. Dates and times keep their TOML text.
struct TomlValue {
  enum Kind { String, Integer, Float, Boolean, Date, Time, DateTime, Array, Table } kind = Table;
  std::string text;  // String, Date, Time, DateTime
  std::int64_t integer = 0;
  double floating = 0;
  bool boolean = false;
  std::vector<TomlValue> items;                            // Array
  std::vector<std::pair<std::string, TomlValue>> members;  // Table, in document order

  const TomlValue* find(std::string_view key) const;
};

// The "index" table of pack.toml.
struct IndexRef {
  std::string file;         // "file": the index's name inside the pack
  std::string hash_format;  // "hash-format"
  std::string hash;         // "hash": digest of the index text
};

// pack.toml.
struct PackToml {
  IndexRef index;
  std::map<std::string, std::string> versions;  // "minecraft", "fabric", anything else
};

// One element of "files" in the index.
struct IndexFile {
  std::string file;
  std::string hash;
  std::optional<std::string> hash_format;  // absent: the index's own applies
  bool metafile = false;
  bool preserve = false;
};

// The index file.
struct IndexToml {
  std::string hash_format;
  std::vector<IndexFile> files;  // document order
};

// The "download" table of a metafile.
struct MetaDownload {
  std::optional<std::string> url;  // used unchanged
  std::string hash_format;
  std::string hash;  // digest of the mod file itself
};

// The "option" table of a metafile.
struct MetaOption {
  bool optional = false;
  bool default_ = false;  // "default"
  std::optional<std::string> description;
};

// One metafile.
struct MetaToml {
  std::string name;
  std::string filename;
  std::optional<std::string> side;
  MetaDownload download;
  std::optional<MetaOption> option;
  std::optional<TomlValue> update;
};

// The reader's error is its message text; the callers put their prefix before it.
Result<PackToml> parse_pack_toml(std::string_view text);
Result<IndexToml> parse_index_toml(std::string_view text);
Result<MetaToml> parse_meta_toml(std::string_view text);

// "index.toml: {}" whatever the index file is called.
std::string index_toml_error(std::string error);

// The integer at update.curseforge.file-id; any other shape (a text or float id
// included) is no id.
std::optional<std::int64_t> curseforge_file_id(const MetaToml& meta);

}  // namespace corvind::pack
