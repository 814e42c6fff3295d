/*
 * Owns a Dear ImGui context with the launcher's fonts baked, and turns frames into draw data
 * without any window or renderer. Tests pair begin_frame with end_frame to draw into one covering
 * window, or new_frame with render for code that opens its own windows. The input setters only
 * write the context's ImGuiIO, so they take effect at the next NewFrame. The free functions read a
 * draw list back as vertex colours or as axis-aligned quads.
 */
#include "ui/testing/headless.h"

#include <algorithm>
#include <string>

#include "ui/fonts.h"

namespace corvind::ui::testing {

HeadlessGui::HeadlessGui(ImVec2 display, float scale, Glyphs glyphs) : glyphs(glyphs) {
  IMGUI_CHECKVERSION();
  context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  // With no ini or log file names, runs leave no files behind.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = display;
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  set_scale(scale);
}

HeadlessGui::~HeadlessGui() {
  ImGui::DestroyContext(context);
}

void HeadlessGui::set_scale(float scale) {
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  bake_fonts(*io.Fonts, scale, glyphs);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Building the RGBA pixels finishes the atlas, which NewFrame needs. The pixels themselves are
  // not kept.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // what a renderer would upload
  // A fixed non-null id. Quads drawn from the atlas carry it, which lets tests tell glyphs from
  // images.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
}

void HeadlessGui::begin_frame(float seconds) {
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().DeltaTime = seconds;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  // Begin reads these style vars, so they are pushed before it and popped right after, leaving the
  // code inside the window with the usual style.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("##headless", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar(2);
}

ImDrawData* HeadlessGui::end_frame() {
  ImGui::End();
  ImGui::Render();
  return ImGui::GetDrawData();
}

void HeadlessGui::new_frame(float seconds) {
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().DeltaTime = seconds;
  ImGui::NewFrame();
}

ImDrawData* HeadlessGui::render() {
  ImGui::Render();
  return ImGui::GetDrawData();
}

void HeadlessGui::key(ImGuiKey key, bool down) {
  ImGui::GetIO().KeysDown[key] = down;
}

ImDrawList* HeadlessGui::draw_list() const {
  return ImGui::GetWindowDrawList();
}

void HeadlessGui::mouse_at(ImVec2 position) {
  ImGui::GetIO().MousePos = position;
}

void HeadlessGui::mouse_button(int button, bool down) {
  ImGui::GetIO().MouseDown[button] = down;
}

void HeadlessGui::mouse_wheel(float notches) {
  // Adds rather than sets, so several calls before one frame sum.
  ImGui::GetIO().MouseWheel += notches;
}

void HeadlessGui::type_text(std::string_view utf8) {
  // The text is copied so that it ends in a null, because the call takes a C string.
  ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str());
}

std::vector<ImU32> vertex_colours(const ImDrawList* list) {
  std::vector<ImU32> colours;
  for (const ImDrawVert& v : list->VtxBuffer) colours.push_back(v.col);
  return colours;
}

std::vector<DrawnQuad> drawn_quads(const ImDrawList* list) {
  std::vector<DrawnQuad> quads;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.UserCallback) continue;
    // Indices come in sixes, two triangles per quad. A tail shorter than six is left out.
    for (unsigned i = cmd.IdxOffset; i + 6 <= cmd.IdxOffset + cmd.ElemCount; i += 6) {
      // A quad's indices run 0,1,2,0,2,3, so offsets 0, 1, 2 and 5 name its four distinct corners.
      const ImDrawVert* v[4] = {&list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[i]],
                                &list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[i + 1]],
                                &list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[i + 2]],
                                &list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[i + 5]]};
      // The bounds start at the first corner and grow over all four. The colour is the first
      // corner's.
      DrawnQuad q{v[0]->pos, v[0]->pos, v[0]->uv, v[0]->uv, v[0]->col, cmd.TextureId};
      for (const ImDrawVert* p : v) {
        q.min = ImVec2(std::min(q.min.x, p->pos.x), std::min(q.min.y, p->pos.y));
        q.max = ImVec2(std::max(q.max.x, p->pos.x), std::max(q.max.y, p->pos.y));
        q.uv_min = ImVec2(std::min(q.uv_min.x, p->uv.x), std::min(q.uv_min.y, p->uv.y));
        q.uv_max = ImVec2(std::max(q.uv_max.x, p->uv.x), std::max(q.uv_max.y, p->uv.y));
      }
      quads.push_back(q);
    }
  }
  return quads;
}

}  // namespace corvind::ui::testing
