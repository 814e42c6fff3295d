/*
 * Maps three TOML documents into records: a pack file, its index, and a per-file metadata file.
 * toml++ does the parsing. read_record then walks a constant table of Field entries (key,
 * presence, reader function) for each record type, and nested records reuse it through
 * read_nested. Keys are visited in document order and unknown keys skipped, and a nested record
 * may also be written as an array of its fields. Errors use the JSON readers' wording ("invalid
 * type: …, expected …", "missing field …"), and the metadata's update table is kept whole as a
 * TomlValue tree for curseforge_file_id to search.
 */
#include "pack/formats.h"

#include <algorithm>
#include <sstream>

#include "core/text.h"
#include "pack/toml_library.h"  // toml++, configured

namespace corvind::pack {

namespace {

// How a value found in the document is named in "invalid type" texts, in the
// words the JSON readers use for theirs.
std::string describe(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string:
      return format("string \"{}\"", n.as_string()->get());
    case toml::node_type::integer:
      return format("integer `{}`", n.as_integer()->get());
    case toml::node_type::floating_point: {
      std::string t = detail::to_text(n.as_floating_point()->get());
      // Adds ".0" when the text has no ".", "e", "E" or "n" (the "n" covers nan and inf), so 2
      // reads "2.0" while 1.5 and 1e300 stay as written.
      if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
      return format("floating point `{}`", t);
    }
    case toml::node_type::boolean:
      return format("boolean `{}`", n.as_boolean()->get());
    case toml::node_type::array:
      return "sequence";
    case toml::node_type::table:
      return "map";
    // The remaining kinds are date, time and date-time, printed with toml++'s stream output.
    default: {
      std::ostringstream out;
      n.visit([&](const auto& v) {
        if constexpr (toml::is_date<decltype(v)> || toml::is_time<decltype(v)> ||
                      toml::is_date_time<decltype(v)>)
          out << v;
      });
      return format("datetime `{}`", out.str());
    }
  }
}

Status invalid_type(const toml::node& n, std::string_view expected) {
  return fail(format("invalid type: {}, expected {}", describe(n), expected));
}

// Keys of a table in the order the document writes them; toml++ keeps them sorted.
std::vector<std::pair<const toml::key*, const toml::node*>> in_document_order(
    const toml::table& t) {
  // The sort key is each key's source position, line first and then column. Errors and TomlValue
  // member lists therefore follow the order written in the file.
  std::vector<std::pair<const toml::key*, const toml::node*>> out;
  out.reserve(t.size());
  for (auto&& [k, v] : t) out.emplace_back(&k, &v);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const auto& pa = a.first->source().begin;
    const auto& pb = b.first->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return out;
}

Status read_text(const toml::node& n, std::string& out) {
  if (!n.is_string()) return invalid_type(n, "a string");
  out = n.as_string()->get();
  return {};
}

Status read_opt_text(const toml::node& n, std::optional<std::string>& out) {
  std::string s;
  if (auto r = read_text(n, s); !r) return r;
  out = std::move(s);
  return {};
}

Status read_bool(const toml::node& n, bool& out) {
  if (!n.is_boolean()) return invalid_type(n, "a boolean");
  out = n.as_boolean()->get();
  return {};
}

// Copies a node recursively. Tables keep document order; dates, times and date-times keep only
// their kind and printed text.
TomlValue to_value(const toml::node& n) {
  TomlValue v;
  switch (n.type()) {
    case toml::node_type::string:
      v.kind = TomlValue::String;
      v.text = n.as_string()->get();
      break;
    case toml::node_type::integer:
      v.kind = TomlValue::Integer;
      v.integer = n.as_integer()->get();
      break;
    case toml::node_type::floating_point:
      v.kind = TomlValue::Float;
      v.floating = n.as_floating_point()->get();
      break;
    case toml::node_type::boolean:
      v.kind = TomlValue::Boolean;
      v.boolean = n.as_boolean()->get();
      break;
    case toml::node_type::array:
      v.kind = TomlValue::Array;
      for (const auto& item : *n.as_array()) v.items.push_back(to_value(item));
      break;
    case toml::node_type::table:
      v.kind = TomlValue::Table;
      for (const auto& [k, child] : in_document_order(*n.as_table()))
        v.members.emplace_back(std::string(k->str()), to_value(*child));
      break;
    default: {
      std::ostringstream out;
      n.visit([&](const auto& x) {
        using X = decltype(x);
        if constexpr (toml::is_date<X>)
          v.kind = TomlValue::Date;
        else if constexpr (toml::is_time<X>)
          v.kind = TomlValue::Time;
        else if constexpr (toml::is_date_time<X>)
          v.kind = TomlValue::DateTime;
        if constexpr (toml::is_date<X> || toml::is_time<X> || toml::is_date_time<X>) out << x;
      });
      v.text = out.str();
    }
  }
  return v;
}

// One field of a record: its key, how its absence is settled, and its reader.
enum class Presence { Required, Optional, Defaulted };

template <class R>
struct Field {
  const char* key;
  Presence presence;
  Status (*read)(const toml::node&, R&);
};

// A record written as a table (keys in document order, unknown keys skipped,
// then the missing fields settled in field order) or, where a nested record is
// expected, as an array of its fields in field order.
template <class R, std::size_t N>
Result<R> read_record(const toml::node& n, std::string_view name, const Field<R> (&fields)[N]) {
  // Value-initialised, so Optional fields start empty and Defaulted booleans start false.
  R record{};
  if (const auto* table = n.as_table()) {
    bool seen[N] = {};
    for (const auto& [key, value] : in_document_order(*table)) {
      for (std::size_t i = 0; i < N; ++i) {
        // Each table key is compared with every field key; a key matching none is skipped.
        if (key->str() != fields[i].key) continue;
        if (auto r = fields[i].read(*value, record); !r) return fail(r.error());
        seen[i] = true;
      }
    }
    // Only Required fields fail when missing, and the first one in field order is named.
    for (std::size_t i = 0; i < N; ++i)
      if (!seen[i] && fields[i].presence == Presence::Required)
        return fail(format("missing field `{}`", fields[i].key));
    return record;
  }
  if (const auto* array = n.as_array()) {
    // Element i feeds field i, and elements past the last field are ignored. A shorter array
    // passes only if every remaining field is Defaulted. A two-element IndexFile gives "invalid
    // length 2, expected struct IndexFile with 5 elements" because hash-format is Optional, not
    // Defaulted.
    for (std::size_t i = 0; i < N; ++i) {
      if (i < array->size()) {
        if (auto r = fields[i].read(*array->get(i), record); !r) return fail(r.error());
      } else if (fields[i].presence != Presence::Defaulted) {
        return fail(format("invalid length {}, expected struct {} with {} elements", i, name, N));
      }
    }
    return record;
  }
  // Neither a table nor an array, such as a string, gets a type error naming the record.
  return fail(format("invalid type: {}, expected struct {}", describe(n), name));
}

template <class T, class R, std::size_t N>
Status read_nested(const toml::node& n, std::string_view name, const Field<R> (&fields)[N],
                   T& out) {
  auto r = read_record(n, name, fields);
  if (!r) return fail(r.error());
  out = std::move(*r);
  return {};
}

const Field<IndexRef> kIndexRef[] = {
    {"file", Presence::Required,
     [](const toml::node& n, IndexRef& r) { return read_text(n, r.file); }},
    {"hash-format", Presence::Required,
     [](const toml::node& n, IndexRef& r) { return read_text(n, r.hash_format); }},
    {"hash", Presence::Required,
     [](const toml::node& n, IndexRef& r) { return read_text(n, r.hash); }},
};

// Each version value must be a string; the map is cleared first, so a failure partway leaves only
// the entries read before it.
Status read_versions(const toml::node& n, PackToml& p) {
  const auto* table = n.as_table();
  if (!table) return invalid_type(n, "a map");
  p.versions.clear();
  for (const auto& [key, value] : in_document_order(*table)) {
    std::string v;
    if (auto r = read_text(*value, v); !r) return r;
    p.versions[std::string(key->str())] = std::move(v);
  }
  return {};
}

const Field<PackToml> kPackToml[] = {
    {"index", Presence::Required,
     [](const toml::node& n, PackToml& p) {
       return read_nested(n, "IndexRef", kIndexRef, p.index);
     }},
    {"versions", Presence::Required, read_versions},
};

const Field<IndexFile> kIndexFile[] = {
    {"file", Presence::Required,
     [](const toml::node& n, IndexFile& f) { return read_text(n, f.file); }},
    {"hash", Presence::Required,
     [](const toml::node& n, IndexFile& f) { return read_text(n, f.hash); }},
    {"hash-format", Presence::Optional,
     [](const toml::node& n, IndexFile& f) { return read_opt_text(n, f.hash_format); }},
    {"metafile", Presence::Defaulted,
     [](const toml::node& n, IndexFile& f) { return read_bool(n, f.metafile); }},
    {"preserve", Presence::Defaulted,
     [](const toml::node& n, IndexFile& f) { return read_bool(n, f.preserve); }},
};

// Each element may be a table or an array of IndexFile fields; the first bad element stops the
// read.
Status read_files(const toml::node& n, IndexToml& index) {
  const auto* array = n.as_array();
  if (!array) return invalid_type(n, "a sequence");
  index.files.clear();
  index.files.reserve(array->size());
  for (const auto& element : *array) {
    auto f = read_record(element, "IndexFile", kIndexFile);
    if (!f) return fail(f.error());
    index.files.push_back(std::move(*f));
  }
  return {};
}

const Field<IndexToml> kIndexToml[] = {
    {"hash-format", Presence::Required,
     [](const toml::node& n, IndexToml& i) { return read_text(n, i.hash_format); }},
    {"files", Presence::Required, read_files},
};

const Field<MetaDownload> kMetaDownload[] = {
    {"url", Presence::Optional,
     [](const toml::node& n, MetaDownload& d) { return read_opt_text(n, d.url); }},
    {"hash-format", Presence::Required,
     [](const toml::node& n, MetaDownload& d) { return read_text(n, d.hash_format); }},
    {"hash", Presence::Required,
     [](const toml::node& n, MetaDownload& d) { return read_text(n, d.hash); }},
};

const Field<MetaOption> kMetaOption[] = {
    {"optional", Presence::Defaulted,
     [](const toml::node& n, MetaOption& o) { return read_bool(n, o.optional); }},
    {"default", Presence::Defaulted,
     [](const toml::node& n, MetaOption& o) { return read_bool(n, o.default_); }},
    {"description", Presence::Optional,
     [](const toml::node& n, MetaOption& o) { return read_opt_text(n, o.description); }},
};

const Field<MetaToml> kMetaToml[] = {
    {"name", Presence::Required,
     [](const toml::node& n, MetaToml& m) { return read_text(n, m.name); }},
    {"filename", Presence::Required,
     [](const toml::node& n, MetaToml& m) { return read_text(n, m.filename); }},
    {"side", Presence::Optional,
     [](const toml::node& n, MetaToml& m) { return read_opt_text(n, m.side); }},
    {"download", Presence::Required,
     [](const toml::node& n, MetaToml& m) {
       return read_nested(n, "MetaDownload", kMetaDownload, m.download);
     }},
    {"option", Presence::Optional,
     [](const toml::node& n, MetaToml& m) {
       // The option record is read into a local and stored only on success, so a bad option leaves
       // m.option empty.
       MetaOption o;
       if (auto r = read_nested(n, "MetaOption", kMetaOption, o); !r) return r;
       m.option = std::move(o);
       return Status{};
     }},
    {"update", Presence::Optional,
     [](const toml::node& n, MetaToml& m) {
       // update is stored as a raw value with no checks; curseforge_file_id reads it later.
       m.update = to_value(n);
       return Status{};
     }},
};

// Parses and maps one document; library exceptions stop here, those of the
// library's own checks (TomlCheckFailed) while the record is read included.
template <class R, std::size_t N>
Result<R> read_document(std::string_view text, std::string_view name, const Field<R> (&fields)[N]) {
  try {
    // toml::parse throws on a syntax error; the position in the error message comes from the
    // library's source region, written like the JSON readers' "at line … column …".
    const toml::table root = toml::parse(text);
    return read_record(root, name, fields);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    return fail(format("{} at line {} column {}", e.description(), at.line, at.column));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace

// Linear search; the first member with the key wins.
const TomlValue* TomlValue::find(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

Result<PackToml> parse_pack_toml(std::string_view text) {
  return read_document(text, "PackToml", kPackToml);
}

Result<IndexToml> parse_index_toml(std::string_view text) {
  return read_document(text, "IndexToml", kIndexToml);
}

Result<MetaToml> parse_meta_toml(std::string_view text) {
  return read_document(text, "MetaToml", kMetaToml);
}

// Prefixes an error with the document name "index.toml: ".
std::string index_toml_error(std::string error) {
  return format("index.toml: {}", error);
}

// Returns update.curseforge.file-id only when each level has the expected kind. A missing level, a
// non-table, or a file-id that is not an integer (a string, say) gives nullopt.
std::optional<std::int64_t> curseforge_file_id(const MetaToml& meta) {
  if (!meta.update || meta.update->kind != TomlValue::Table) return std::nullopt;
  const TomlValue* cf = meta.update->find("curseforge");
  if (!cf || cf->kind != TomlValue::Table) return std::nullopt;
  const TomlValue* id = cf->find("file-id");
  if (!id || id->kind != TomlValue::Integer) return std::nullopt;
  return id->integer;
}

}  // namespace corvind::pack
