/*
 * Turns a version document and the runtime list into Java runtime downloads. runtime_component
 * picks the component, and runtime_manifest_url finds that component's manifest address under
 * "windows-x64". Given the fetched manifest, add_runtime_files appends one job per plain file to
 * the Batch and records which files need the execute bit.
 */
#include "core/text.h"
#include "game/install.h"
#include "game/json_access.h"
#include "game/paths.h"
#include "game/steps.h"

namespace corvind::game {

namespace {
constexpr std::string_view kPlatform = "windows-x64";
}

std::string runtime_component(const net::Json& vanilla) {
  return text_or(member(member(vanilla, "javaVersion"), "component"), "java-runtime-delta");
}

Result<std::string> runtime_manifest_url(const net::Json& runtime_list,
                                         const std::string& component) {
  // Only the first listed build is used; a missing platform or component gives an empty value that
  // fails the check below.
  const net::Json& builds = member(member(runtime_list, kPlatform), component);
  if (builds.is_array() && !builds.empty()) {
    const net::Json& url = member(member(builds.front(), "manifest"), "url");
    if (url.is_string()) return url.get<std::string>();
  }
  return fail(format("No hay Java {} para {}", component, kPlatform));
}

Status add_runtime_files(const std::filesystem::path& runtime_dir, const net::Json& manifest,
                         Batch& batch) {
  const net::Json& files = member(manifest, "files");
  if (!files.is_object()) return {};
  for (const auto& [name, file] : files.items()) {
    // Directories, links and any other type are skipped before their name is ever checked against
    // runtime_dir.
    if (text_or(member(file, "type"), "") != "file") continue;
    auto destination = join_inside(runtime_dir, name);
    if (!destination) return fail(destination.error());
    const net::Json& raw = member(member(file, "downloads"), "raw");
    push_download(batch.jobs, text_or(member(raw, "url"), ""), *destination, member(raw, "sha1"),
                  member(raw, "size"));
    const net::Json& executable = member(file, "executable");
    if (executable.is_boolean() && executable.get<bool>())
      batch.executables.push_back(*destination);
  }
  return {};
}

}  // namespace corvind::game
