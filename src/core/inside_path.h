// The one set of rules for a relative path that comes from outside input (a pack
// entry, a library path or runtime member name in a downloaded document) and is
// about to be joined under a folder of ours: what the operating system will do
// with the text, not only what it says, decides whether it stays inside.
//
// Pure; called from any thread. It never touches the file system and never
// builds a path: each caller joins the components and words its own refusal.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace corvind {

// The components of `path`, "/" and "\" both separating on every system, with
// empty and "." components dropped; none when the path must be refused, which
// is checked before anything else is looked at:
// - a NUL byte or any other control character (C0, DEL, C1): the system cuts a
//   name at a NUL, so "..\0/x" would mean "..";
// - nothing but empty or "." components, or an empty or "." last component:
//   a folder, not a file in it ("", ".", "./", "mods/", "mods/.");
// - a leading separator, or a ".." component;
// - a component holding ":" (a drive prefix, or an alternate data stream on
//   Windows), or ending in "." or " " (Windows drops those, so "x." is "x" and
//   "... " could climb);
// - a Windows device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9 and
//   LPT0-LPT9, COM and LPT with a superscript 1, 2 or 3; any letter case, with
//   or without an extension).
// The last two hold on every system, so that both builds accept the same paths.
std::optional<std::vector<std::string_view>> inside_components(std::string_view path);

}  // namespace corvind
