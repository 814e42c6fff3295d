/*
 * Turns shared Texture records into OpenGL textures lazily, on the GUI thread. Entries are keyed
 * by the record's address, and each keeps a weak_ptr to its record, so a new record at a freed
 * address is detected and uploaded again. texture_id uploads on first sight. replace_picture moves
 * an existing entry to the new record's address so that the same texture name gets the new pixels.
 * collect_textures deletes the textures whose records have all gone, and clear_textures deletes
 * every texture. gui_texture_creator only allocates the shared record and touches no OpenGL.
 */
#include "ui/textures.h"

#include <GLFW/glfw3.h>  // brings the platform's OpenGL header in the order it needs

#include <cstdint>
#include <map>
#include <utility>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F  // OpenGL 1.2; Windows' header stops at 1.1
#endif

namespace corvind::ui {

struct TextureStore {
  struct Entry {
    std::weak_ptr<const Texture> owner;  // the record this texture shows
    GLuint id = 0;
    int width = 0;
    int height = 0;
  };
  // Keyed by the record's address; `owner` tells a live record from a new one
  // that reuses a freed address.
  std::map<const Texture*, Entry> entries;
};

namespace {

void upload(TextureStore::Entry& entry, const Texture& t) {
  // An id of 0 means no texture has been made yet, so a name is generated on the first upload
  // only.
  if (entry.id == 0) glGenTextures(1, &entry.id);
  glBindTexture(GL_TEXTURE_2D, entry.id);
  const GLint filter = t.filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are read tightly packed, with row length 0 meaning "use the width".
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Pixels are used only when the buffer holds width × height × 4 bytes; for example, 3×2 needs
  // 24.
  const void* pixels = t.rgba.size() >= static_cast<std::size_t>(t.width) * t.height * 4
                           ? t.rgba.data()
                           : nullptr;  // a record without pixels shows as black
  // At an unchanged size the existing storage is refilled. Any other size reallocates it and
  // records the new dimensions.
  if (entry.width == t.width && entry.height == t.height) {
    if (pixels) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
    entry.width = t.width;
    entry.height = t.height;
  }
}

ImTextureID to_id(GLuint id) {
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id));
}

}  // namespace

std::shared_ptr<TextureStore> make_texture_store() {
  return std::make_shared<TextureStore>();
}

std::function<TextureHandle(Texture)> gui_texture_creator() {
  return [](Texture t) -> TextureHandle { return std::make_shared<const Texture>(std::move(t)); };
}

ImTextureID texture_id(TextureStore& store, const TextureHandle& handle) {
  if (!handle) return nullptr;
  // On a first lookup, operator[] inserts a default entry with id 0 and an empty owner.
  auto& entry = store.entries[handle.get()];
  const auto live = entry.owner.lock();
  // The lock of an expired or empty owner yields null, which never equals a non-null handle.
  if (live != handle) {  // new, or an old texture's address reused
    entry.owner = handle;
    upload(entry, *handle);
  }
  return to_id(entry.id);
}

void replace_picture(TextureStore& store, TextureHandle& handle, Texture picture) {
  TextureStore::Entry entry;
  if (handle) {
    if (auto old = store.entries.find(handle.get()); old != store.entries.end()) {
      // The old id and size are carried over, so upload refills the same texture when the
      // dimensions match.
      entry = old->second;
      store.entries.erase(old);
    }
  }
  handle = std::make_shared<const Texture>(std::move(picture));
  entry.owner = handle;
  upload(entry, *handle);
  // The entry is re-keyed under the new record's address.
  store.entries[handle.get()] = entry;
}

void collect_textures(TextureStore& store) {
  for (auto it = store.entries.begin(); it != store.entries.end();) {
    if (it->second.owner.expired()) {
      // Expired means every handle to the record is gone.
      glDeleteTextures(1, &it->second.id);
      it = store.entries.erase(it);
    } else {
      ++it;
    }
  }
}

void clear_textures(TextureStore& store) {
  for (auto& [key, entry] : store.entries) glDeleteTextures(1, &entry.id);
  store.entries.clear();
}

}  // namespace corvind::ui
