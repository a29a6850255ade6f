#pragma once

class QWidget;

// With KORVELA_REPORT_SHOWN set in the environment, prints the line "shown"
// on standard output the first time `window` is exposed on the screen (on
// X11, once it is mapped), so that a benchmark can time the start from the
// program's exec to its window. Does nothing otherwise.
void reportWhenShown(QWidget &window);
