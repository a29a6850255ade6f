#pragma once

class QFont;

// The look every window of the program shares: frames drawn the classic way
// (the designed rectangle is the border, the caption sits on its top line),
// indicators that fit the options' designed heights, push-button captions
// that wrap when they do not fit, one 9-point Japanese Gothic font, and the
// toolkit's file chooser with room in its columns for their texts.
// Installed on the application once, before any window is built.
void installClassicLook();

// The interface font: a proportional Gothic with its own Latin glyphs and a
// 12-pixel line at 96 dpi, so the captions fit the controls as designed.
QFont interfaceFont();
