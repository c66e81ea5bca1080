#pragma once

#include <QIcon>
#include <QString>

/// The icon of the icon theme named `name`, looked up in the theme when it is first drawn or
/// asked about rather than when it is made. A window makes an icon for every command, page and
/// tab while it is built, and a theme lookup probes the theme's folders for each name; most of
/// those icons sit in menus and pages that are not shown at start. Once looked up, it is the
/// same as QIcon::fromTheme(name) (which keeps one lookup per name).
[[nodiscard]] QIcon ThemeIcon(const QString& name);
