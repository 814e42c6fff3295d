// The window's side of the texture seam: Texture records (core/gui_context.h),
// made on any thread, become OpenGL textures on the GUI thread the first time a
// frame draws them. Linear or nearest filtering as the record says, clamped to
// the edge, no mipmaps. Everything here but gui_texture_creator is GUI thread
// only and needs a current OpenGL context.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>

#include "core/gui_context.h"

namespace corvind::ui {

struct TextureStore;

std::shared_ptr<TextureStore> make_texture_store();

// What GuiContext::create_texture should be: wraps the record in a handle and
// touches no OpenGL, so that jobs may call it from their own threads.
std::function<TextureHandle(Texture)> gui_texture_creator();

// The OpenGL texture of a handle, uploaded now when it is new.
ImTextureID texture_id(TextureStore& store, const TextureHandle& handle);

// Gives the texture behind `handle` a new picture in place (same OpenGL texture,
// new pixels) and points `handle` at the new record.
void replace_picture(TextureStore& store, TextureHandle& handle, Texture picture);

// Frees the OpenGL textures whose handles are all gone. Once per frame.
void collect_textures(TextureStore& store);

// Frees every texture (before the OpenGL context goes).
void clear_textures(TextureStore& store);

}  // namespace corvind::ui
