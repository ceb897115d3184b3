#pragma once

// Named colours used across screens. The system colours come from the
// application palette, so they follow the light or dark appearance.

#include <QColor>

namespace velmora::Color {

QColor textBackground();
QColor separatorColor();
QColor controlBackground();
// The voice-input window's background; the same colour as textBackground().
QColor panelBackground();
// The background of the user's messages.
QColor askMessage();

} // namespace velmora::Color
