#pragma once

#include <QString>
#include <string>

/// The core keeps texts as UTF-8 bytes in std::string; Qt wants QString.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
