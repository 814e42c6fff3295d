// corvind-pieces: opens a real window and draws the window's pieces (pixel
// frames, the three button styles at rest, hovered and disabled, frosted panels
// over the blurred background, shadowed texts, the 3-D preview of a generated
// skin) over the first picture of the built-in video, then writes what the
// window shows to a PNG. With --compare it also checks that picture against a
// reference, for the screenshot test that runs it under Xvfb.
//
//   corvind-pieces OUT.png [--compare REFERENCE.png]
//
// Exit code 0 when the picture was written (and matches), 1 otherwise.
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_read.h"
#include "core/text.h"
#include "ui/assets.h"
#include "ui/fonts.h"
#include "ui/palette.h"
#include "ui/skin_preview.h"
#include "ui/textures.h"
#include "ui/widgets.h"
#include "ui/window.h"
#include "video/blur.h"
#include "video/stream.h"
#include "video/testing/first_picture.h"

namespace {

using namespace corvind;
using namespace corvind::ui;

constexpr int kWidth = 960, kHeight = 600;

// A 64 x 64 skin of our own: skin-toned head with hair and eyes, a teal shirt,
// blue trousers, grey shoes, and a band on the overlay layer of the head.
Texture generated_skin() {
  Texture t;
  t.name = "skin";
  t.width = 64;
  t.height = 64;
  t.filter = TextureFilter::Nearest;
  t.rgba.assign(64 * 64 * 4, 0);
  auto fill = [&](int x0, int y0, int x1, int y1, Rgba8 c) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * 64 + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
      }
    }
  };
  fill(0, 0, 32, 16, {214, 164, 124});   // head
  fill(8, 0, 16, 8, {82, 52, 30});       // hair on top
  fill(0, 8, 32, 10, {82, 52, 30});      // hair line all round
  fill(24, 8, 32, 16, {82, 52, 30});     // back of the head
  fill(9, 12, 11, 13, {250, 250, 250});  // eyes
  fill(10, 12, 11, 13, {40, 70, 160});
  fill(13, 12, 15, 13, {250, 250, 250});
  fill(13, 12, 14, 13, {40, 70, 160});
  fill(11, 14, 13, 15, {150, 90, 70});    // mouth
  fill(16, 16, 40, 32, {40, 150, 140});   // body
  fill(40, 16, 56, 32, {40, 150, 140});   // right arm: sleeve
  fill(40, 28, 56, 32, {214, 164, 124});  // hand
  fill(32, 48, 48, 64, {40, 150, 140});   // left arm
  fill(32, 60, 48, 64, {214, 164, 124});
  fill(0, 16, 16, 32, {50, 60, 150});  // right leg
  fill(0, 29, 16, 32, {90, 90, 90});
  fill(16, 48, 32, 64, {50, 60, 150});  // left leg
  fill(16, 61, 32, 64, {90, 90, 90});
  fill(32, 10, 64, 11, {220, 60, 50});  // head overlay: a red band
  return t;
}

struct Scene {
  TextureHandle bg, bg_blur, logo, skin;
  std::vector<TextureHandle> icons;
};

void draw(TextureStore& store, const Scene& scene) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImRect window(0, 0, kWidth, kHeight);
  const float s = 1.0f, u = art_unit(s);
  const Palette dark = palette(true), light = palette(false);

  // The background covers the window, cropped at the sides.
  const float aspect = static_cast<float>(scene.bg->width) / static_cast<float>(scene.bg->height);
  const float keep = (static_cast<float>(kWidth) / kHeight) / aspect;
  const ImRect crop((1 - keep) / 2, 0, (1 + keep) / 2, 1);
  const Shape background[] = {{window.Min, window.Max, opaque(255, 255, 255),
                               texture_id(store, scene.bg), crop.Min, crop.Max},
                              {window.Min, window.Max, dark.overlay}};
  paint(list, background);

  // Logo over the left column.
  const float logo_w = 294 * s, logo_h = logo_w * scene.logo->height / scene.logo->width;
  list->AddImage(texture_id(store, scene.logo), ImVec2(240 - logo_w / 2, 12),
                 ImVec2(240 + logo_w / 2, 12 + logo_h));

  // Left: the dark theme's frosted panel with the card's pieces.
  const ImRect left(113, 120, 367, 560);
  paint(list, framed_image(dark, left, texture_id(store, scene.bg_blur), window, crop, u));
  ImGui::SetCursorScreenPos(ImVec2(125, 132));
  ImGui::BeginChild("card", ImVec2(230, 420));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 2 * s));
  const float k = std::round(4 * s);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect preview(at, at + ImVec2(230, 36 * k));
  ImGui::ItemSize(preview.GetSize());
  draw_skin_preview(ImGui::GetWindowDrawList(), preview, texture_id(store, scene.skin),
                    ImVec2(64, 64), false, 0.45f, s);
  shadow_text(dark.text_shadow, "Vandrelle", 16 * s, dark.text, u);
  shadow_text(dark.text_shadow, "Cuenta offline", 11 * s, dark.text_dim, u);
  ImGui::Dummy(ImVec2(0, 6 * s));
  const char* labels[] = {"Jugar", "Opciones", "Cerrar sesión"};
  const int styles[] = {kGreen, kGrey, kDark};
  for (int i = 0; i < 3; ++i) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImRect r(p, p + ImVec2(230, 30 * s));
    ImGui::ItemSize(r.GetSize());
    pixel_button(ImGui::GetWindowDrawList(), r, labels[i], styles[i], true, i == 1, s);
  }
  ImGui::Dummy(ImVec2(0, 6 * s));
  shadow_text(dark.text_shadow, "Descargando librerías... ñandú", 10 * s, dark.text_dim, u);
  shadow_text(dark.text_shadow, "No se pudo conectar", 10 * s, dark.error, u);
  ImGui::PopStyleVar();
  ImGui::EndChild();

  // Right: the light theme's panel with every style at rest, hovered, disabled.
  const ImRect right(520, 120, 900, 400);
  paint(list, framed_image(light, right, texture_id(store, scene.bg_blur), window, crop, u));
  ImGui::SetCursorScreenPos(ImVec2(532, 132));
  ImGui::BeginChild("styles", ImVec2(356, 256));
  shadow_text(light.text_shadow, "Estilos de botón", 20 * s, light.text, u);
  const char* states[] = {"Normal", "Encima", "Inactivo"};
  for (int style = 0; style < 3; ++style) {
    const ImVec2 row = ImGui::GetCursorScreenPos() + ImVec2(0, 8);
    for (int state = 0; state < 3; ++state) {
      const ImRect r(row + ImVec2(state * 120.0f, 0), row + ImVec2(state * 120.0f + 112, 26 * s));
      pixel_button(ImGui::GetWindowDrawList(), r, states[state], style, state != 2, state == 1, s);
    }
    ImGui::Dummy(ImVec2(356, 26 * s + 8));
  }
  ImGui::Dummy(ImVec2(0, 10));
  shadow_text(light.text_shadow, "Un texto largo que se parte en dos líneas al llegar al borde",
              12 * s, light.text_dim, u);
  ImGui::EndChild();

  // A bare pixel frame and a squeezed label.
  paint(list, pixel_frame(ImRect(520, 420, 900, 446), u, opaque(30, 30, 30), opaque(20, 20, 20),
                          opaque(50, 50, 50), opaque(0, 0, 0)));
  pixel_button(list, ImRect(680, 420, 760, 446), "Etiqueta demasiado larga", kGrey, true, false, s);

  // Footer with the social icons on dark buttons.
  const Shape strip[] = {
      {ImVec2(0, kHeight - 30 * s), ImVec2(kWidth, kHeight), screen_colour({0, 0, 0, 150})}};
  paint(list, strip);
  const float yf = kHeight - 15 * s;
  for (int i = 0; i < 3; ++i) {
    const ImVec2 p(8 * s + i * 28 * s, yf - 11 * s);
    const ImRect button(p, p + ImVec2(22 * s, 22 * s));
    pixel_button(list, button, "", kDark, true, i == 1, s);
    const ImVec2 half(6.6f * s, 6.6f * s);
    list->AddImage(texture_id(store, scene.icons[i]), button.GetCenter() - half,
                   button.GetCenter() + half, ImVec2(0, 0), ImVec2(1, 1),
                   i == 1 ? IM_COL32(255, 255, 160, 255) : IM_COL32_WHITE);
  }
  const char* note = "No afiliado a Mojang Studios ni a Microsoft.";
  const auto [font, points] = text_font(9 * s);
  const ImVec2 size = font->CalcTextSizeA(points, FLT_MAX, 0, note);
  const ImVec2 anchor(kWidth - 10 * s - size.x, yf - size.y / 2);
  list->AddText(font, points, anchor + ImVec2(u / 2, u / 2), IM_COL32(55, 55, 55, 255), note);
  list->AddText(font, points, anchor, IM_COL32(220, 220, 220, 255), note);
}

// Differences a driver may make in rounding stay small and rare.
bool matches(const std::vector<std::uint8_t>& got, const video::RgbaImage& want, int width,
             int height) {
  if (want.width != width || want.height != height) {
    std::fprintf(stderr, "reference is %dx%d, picture %dx%d\n", want.width, want.height, width,
                 height);
    return false;
  }
  std::size_t off = 0;
  int worst = 0;
  for (std::size_t i = 0; i < got.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(got[i + c]) - int(want.rgba[i + c])));
    worst = std::max(worst, d);
    off += d > 12;
  }
  const std::size_t allowed = got.size() / 4 / 500;  // 0.2 % of the pixels
  std::fprintf(stderr, "%zu pixels differ by more than 12 (allowed %zu), largest difference %d\n",
               off, allowed, worst);
  return off <= allowed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--compare")) {
    std::fprintf(stderr, "usage: corvind-pieces OUT.png [--compare REFERENCE.png]\n");
    return 1;
  }
  if (!glfwInit()) return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "Corvind pieces", nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "no window (is there a display?)\n");
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(0);

  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  bake_fonts(*ImGui::GetIO().Fonts, 1.0f);
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  ImGui_ImplOpenGL3_Init("#version 130");

  auto store = make_texture_store();
  const auto create = gui_texture_creator();
  // As the window starts: the still picture and its blur first, then the first
  // video picture replaces both in place.
  Scene scene;
  const auto still = decode_picture(still_background_jpeg());
  if (!still) return 1;
  scene.bg_blur = create(texture_of("bg-blur", video::blur_background(*still)));
  scene.bg = create(texture_of("bg", *still));
  texture_id(*store, scene.bg);
  texture_id(*store, scene.bg_blur);
  video::VideoFrame picture = video::testing::first_picture(video::background_stream());
  replace_picture(*store, scene.bg, texture_of("bg", std::move(picture.sharp)));
  replace_picture(*store, scene.bg_blur, texture_of("bg-blur", std::move(picture.blurred)));
  scene.logo = create(texture_of("logo", *decode_picture(logo_png())));
  scene.skin = create(generated_skin());
  for (const auto& icon : social_icons())
    scene.icons.push_back(create(texture_of(icon.name, *decode_picture(icon.png))));

  int fb_w = 0, fb_h = 0;
  std::vector<std::uint8_t> shot;
  for (int frame = 0; frame < 3; ++frame) {
    glfwPollEvents();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##pieces", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar(2);
    draw(*store, scene);
    ImGui::End();
    ImGui::Render();
    glfwGetFramebufferSize(window, &fb_w, &fb_h);
    glViewport(0, 0, fb_w, fb_h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (frame == 2) shot = read_framebuffer(fb_w, fb_h).rgba;
    glfwSwapBuffers(window);
  }

  close_window(window, *store);

  if (!stbi_write_png(argv[1], fb_w, fb_h, 4, shot.data(), fb_w * 4)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 4) {
    const std::string bytes = corvind::read_file(argv[3]).value_or("");
    const auto reference = decode_picture(
        AssetBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    if (!reference) {
      std::fprintf(stderr, "cannot read the reference %s\n", argv[3]);
      return 1;
    }
    return matches(shot, *reference, fb_w, fb_h) ? 0 : 1;
  }
  return 0;
}
