// What the program's viewer windows (the palette, picture and sprite
// windows) share: Escape closes them, and they are never too narrow for
// their title.
#pragma once

class QString;
class QWidget;

namespace quarvane::ui {

// Escape, pressed anywhere in window, closes it.
void closeOnEscape(QWidget& window);

// The width a title bar needs to show title whole, with the window's icon
// and buttons beside it.
int titleBarWidth(const QWidget& window, const QString& title);

// Keeps window at least as wide as its title needs, whenever the title
// changes. A window laid out in a column (its layout a QBoxLayout, the usual
// case) gets the width through its layout, whatever size constraint that
// layout keeps; call it once the layout is in place.
void keepTitleVisible(QWidget& window);

} // namespace quarvane::ui
