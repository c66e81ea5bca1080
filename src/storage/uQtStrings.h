#pragma once

#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>

/// The core keeps texts as UTF-8 bytes in std::string; Qt wants QString.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

/// True when bytes are well-formed UTF-8.
[[nodiscard]] inline bool IsValidUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded =
        decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}
