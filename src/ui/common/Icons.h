// The program's toolbar and window icons: flat pictures drawn in code, so
// they look the same on every desktop, with or without an icon theme.
#pragma once

#include <QIcon>

namespace quarvane::ui {

enum class IconId {
    App,
    Open,
    Extract,
    View,
    Dump,
    Sound,
    Strings,
    Import,
    Delete,
    Anim,
    PlayMidi,
    PUDView,
    ViewGfx,
    Help,
    ViewTerrain,
    ViewPalette,
    Play,
    Pause,
    Stop,
    Find,
    GoTo,
};

// The icon for id. It is painted on demand at whatever size is asked for
// (designed on a 32×32 grid), so it stays sharp at 16, 24, 48 pixels and
// on high-density screens; the disabled form is a faded grey.
QIcon quarvaneIcon(IconId id);

} // namespace quarvane::ui
