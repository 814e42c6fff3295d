// Every size the window sets text at, in points at UI scale 1 (the drawing
// code multiplies them by s): the plain texts, and the heights of the buttons
// that carry a label, whose label size follows from the height. The font
// atlas is baked from these lists (fonts.h), so a size drawn here is a size
// baked there; a size typed in the layout instead of taken from here would be
// drawn scaled from a neighbour, soft.
#pragma once

#include <algorithm>
#include <array>

namespace corvind::ui {

inline constexpr float kVersionText = 9;  // "Launcher v0.0.4", the disclaimer
inline constexpr float kNoteText = 10;    // status, errors, hints, the folder
inline constexpr float kDetailText = 11;  // account kind, ad title, offline prompt
inline constexpr float kLabelText = 12;   // prompts, the RAM label, the code field
inline constexpr float kFieldText = 14;   // the name field; the toolkit's default
inline constexpr float kNameText = 16;    // the player's name
inline constexpr float kTitleText = 20;   // "Opciones"
inline constexpr float kCodeText = 26;    // the device code

// kFieldText first: the first baked font is the toolkit's default (tooltips,
// text fields without a font of their own).
inline constexpr std::array kTextSizes = {kFieldText, kVersionText, kNoteText,  kDetailText,
                                          kLabelText, kNameText,    kTitleText, kCodeText};

inline constexpr float kRowHeight = 26;                        // options rows, folder buttons
inline constexpr float kDoneHeight = 1.15f * kRowHeight;       // "Listo"
inline constexpr float kButtonHeight = 30;                     // the card's ordinary buttons
inline constexpr float kEventHeight = 1.2f * kButtonHeight;    // the event row, "Usar"
inline constexpr float kPlayHeight = 1.3f * kButtonHeight;     // "Jugar"
inline constexpr float kDialogHeight = 0.85f * kButtonHeight;  // "Cancelar", "Quitar evento"

inline constexpr std::array kLabelledButtonHeights = {kRowHeight,   kDoneHeight, kButtonHeight,
                                                      kEventHeight, kPlayHeight, kDialogHeight};

// A button label's size before any shrinking to fit: 0.42 of the button's
// height, at most 22 s.
inline float button_label_size(float height, float s) {
  return std::min(0.42f * height, 22.0f * s);
}

}  // namespace corvind::ui
