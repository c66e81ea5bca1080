#pragma once

/// The characters of CSS names and of HTML tag and attribute names, in UTF-8 bytes: letters,
/// digits, '-', '_' and every byte of a non-ASCII character.
[[nodiscard]] constexpr bool IsCssNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

/// The blanks of CSS and HTML, the form feed among them.
[[nodiscard]] constexpr bool IsCssBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
