/*
 * Parses a version block from raw section bytes into TParsed. It checks the magic and the fixed
 * header, then reads the optional fixed record, the translations and the strings in layout order.
 * TReader holds the single cursor: each read that succeeds advances it, and ParseBlock returns
 * none at the first read that fails, so a partial block never yields a result.
 */
#include "dialogs/core/VersionBlock.h"

#include <algorithm>

namespace VersionBlock {

namespace {

/// Reads forward through the bytes; every read fails once one ran past the end.
class TReader {
public:
    explicit TReader(std::span<const std::byte> bytes) : FBytes(bytes) {}

    std::optional<std::uint32_t> Number(std::size_t width) {
        // FAt never exceeds the span's size, so this subtraction cannot wrap. A read that does not
        // fit returns none and leaves the cursor where it was.
        if (FBytes.size() - FAt < width)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= std::to_integer<std::uint32_t>(FBytes[FAt + i]) << (8 * i);
        FAt += width;
        return value;
    }

    std::optional<std::string> Text() {
        const auto rest = FBytes.subspan(FAt);
        const auto end = std::find(rest.begin(), rest.end(), std::byte{0});
        if (end == rest.end())
            return std::nullopt;
        std::string text(reinterpret_cast<const char*>(rest.data()),
                         static_cast<std::size_t>(end - rest.begin()));
        // The extra one steps over the zero terminator, so the next Text starts at the following
        // string.
        FAt += text.size() + 1;
        return text;
    }

    [[nodiscard]] std::size_t Left() const { return FBytes.size() - FAt; }

private:
    std::span<const std::byte> FBytes;
    std::size_t FAt = 0;
};

} // namespace

std::optional<TParsed> ParseBlock(std::span<const std::byte> bytes) {
    if (bytes.size() < kHeaderSize ||
        !std::equal(kMagic.begin(), kMagic.end(), bytes.begin(),
                    [](char c, std::byte b) { return static_cast<std::byte>(c) == b; }))
        return std::nullopt;
    TReader reader(bytes.subspan(kMagic.size()));
    const auto fixedSize = reader.Number(4);
    const auto translationCount = reader.Number(4);
    const auto stringCount = reader.Number(4);
    // The fixed record size may only be 0 (no record) or 8; any other value rejects the block.
    if (!fixedSize || (*fixedSize != 0 && *fixedSize != kFixedRecordSize) || !translationCount ||
        !stringCount)
        return std::nullopt;
    // Counts come from the file: check them against its size before reserving anything.
    if (*translationCount > reader.Left() / 4 || *stringCount > reader.Left() / 3)
        return std::nullopt;

    TParsed parsed;
    if (*fixedSize == kFixedRecordSize) {
        const auto ms = reader.Number(4);
        const auto ls = reader.Number(4);
        if (!ms || !ls)
            return std::nullopt;
        parsed.FixedRecord = std::pair{*ms, *ls};
    }
    // This reserve is bounded by the check above, which uses the bytes left after the header: each
    // translation takes 4 bytes and each string at least 3 (its terminators). With 100 bytes left,
    // at most 25 translations and 33 strings pass the check.
    parsed.Translations.reserve(*translationCount);
    for (std::uint32_t i = 0; i < *translationCount; ++i) {
        const auto language = reader.Number(2);
        const auto codePage = reader.Number(2);
        if (!language || !codePage)
            return std::nullopt;
        parsed.Translations.push_back(
            {static_cast<std::uint16_t>(*language), static_cast<std::uint16_t>(*codePage)});
    }
    parsed.Strings.reserve(*stringCount);
    for (std::uint32_t i = 0; i < *stringCount; ++i) {
        auto key = reader.Text();
        auto name = reader.Text();
        auto value = reader.Text();
        if (!key || !name || !value)
            return std::nullopt;
        parsed.Strings.push_back({std::move(*key), std::move(*name), std::move(*value)});
    }
    return parsed;
}

} // namespace VersionBlock
