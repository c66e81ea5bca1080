#include "editors/core/uTextSearch.h"

#include <QChar>
#include <algorithm>

namespace {

constexpr char32_t CR = U'\r';
constexpr char32_t LF = U'\n';
// Bytes that are not valid UTF-8 are read one by one as values outside Unicode,
// so they only ever equal themselves.
constexpr char32_t InvalidByteBase = 0x110000;

/// Decodes the code point at p; len receives its byte count (1 for an invalid byte).
char32_t DecodeUtf8(const unsigned char* p, qsizetype available, int& len) {
    const unsigned lead = p[0];
    len = 1;
    if (lead < 0x80)
        return lead;
    int trail = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
    } else {
        return InvalidByteBase + lead;
    }
    if (available <= trail)
        return InvalidByteBase + lead;
    for (int k = 1; k <= trail; ++k) {
        const unsigned next = p[k];
        if ((next & 0xC0) != 0x80)
            return InvalidByteBase + lead;
        cp = (cp << 6) | (next & 0x3F);
    }
    const bool overlong = (trail == 2 && cp < 0x800) || (trail == 3 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return InvalidByteBase + lead;
    len = trail + 1;
    return cp;
}

char32_t Decode(TTextEncoding encoding, const unsigned char* p, qsizetype available, int& len) {
    if (encoding == TTextEncoding::Latin1) {
        len = 1;
        return p[0];
    }
    return DecodeUtf8(p, available, len);
}

char32_t UpperOf(char32_t c) {
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    if (c >= InvalidByteBase)
        return c;
    return QChar::toUpper(c);
}

/// One character of the document text: a match that starts with it begins at
/// byte Begin of the editor's text, a match that ends with it ends at byte End.
struct TDocChar {
    char32_t Upper = 0;
    qsizetype Begin = 0;
    qsizetype End = 0;
};

/// Reads the document text of an editor's bytes, character by character: every
/// line break (CR LF, LF or CR) reads as CR LF.
class TDocReader {
public:
    TDocReader(std::string_view text, TTextEncoding encoding)
        : FBytes(reinterpret_cast<const unsigned char*>(text.data())), FSize(qsizetype(text.size())),
          FEncoding(encoding) {}

    bool Next(TDocChar& out) {
        if (FHasPending) {
            FHasPending = false;
            out = FPending;
            return true;
        }
        if (FPos >= FSize)
            return false;
        const unsigned char b = FBytes[FPos];
        if (b == '\r' || b == '\n') {
            const bool pair = b == '\r' && FPos + 1 < FSize && FBytes[FPos + 1] == '\n';
            out = {CR, FPos, FPos + 1};
            // A lone CR or LF is one byte for both characters of the break.
            FPending = pair ? TDocChar{LF, FPos + 1, FPos + 2} : TDocChar{LF, FPos + 1, FPos + 1};
            FHasPending = true;
            FPos += pair ? 2 : 1;
            return true;
        }
        int len = 1;
        const char32_t cp = Decode(FEncoding, FBytes + FPos, FSize - FPos, len);
        out = {UpperOf(cp), FPos, FPos + len};
        FPos += len;
        return true;
    }

    /// Skips count characters; false when the text ends first.
    bool Skip(qint64 count) {
        TDocChar ignored;
        for (qint64 i = 0; i < count; ++i)
            if (!Next(ignored))
                return false;
        return true;
    }

    /// Continues at byte pos, an LF that a CR written just before it has joined into
    /// one CR LF break: only the break's LF is still ahead.
    void ContinueAtJoinedLF(qsizetype pos) {
        FPending = {LF, pos, pos + 1};
        FHasPending = true;
        FPos = pos + 1;
    }

private:
    const unsigned char* FBytes;
    qsizetype FSize;
    TTextEncoding FEncoding;
    qsizetype FPos = 0;
    TDocChar FPending;
    bool FHasPending = false;
};

} // namespace

TTextSearch::TTextSearch(std::string_view findText, TTextEncoding encoding) : FEncoding(encoding) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(findText.data());
    const auto size = qsizetype(findText.size());
    for (qsizetype i = 0; i < size;) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            i += (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') ? 2 : 1;
            FPattern.push_back(CR);
            FPattern.push_back(LF);
            continue;
        }
        int len = 1;
        FPattern.push_back(UpperOf(DecodeUtf8(bytes + i, size - i, len)));
        i += len;
    }
    FBorder.assign(FPattern.size(), 0);
    qsizetype k = 0;
    for (qsizetype i = 1; i < qsizetype(FPattern.size()); ++i) {
        while (k > 0 && FPattern[i] != FPattern[k])
            k = FBorder[k - 1];
        if (FPattern[i] == FPattern[k])
            ++k;
        FBorder[i] = k;
    }
}

namespace {

/// Runs the matcher over reader until the pattern is complete; index counts the
/// document-text characters read so far and ends on the match's last character.
template <typename TReader>
std::optional<TByteRange> NextMatch(TReader& reader, const std::vector<char32_t>& pattern,
                                    const std::vector<qsizetype>& border, std::vector<qsizetype>& begins,
                                    qint64& index) {
    const auto n = qsizetype(pattern.size());
    qsizetype matched = 0;
    TDocChar c;
    while (reader.Next(c)) {
        while (matched > 0 && c.Upper != pattern[matched])
            matched = border[matched - 1];
        if (c.Upper == pattern[matched])
            ++matched;
        // begins is a ring of the last n characters' begin bytes.
        begins[index % n] = c.Begin;
        ++index;
        if (matched == n)
            return TByteRange{begins[index % n], c.End};
    }
    return std::nullopt;
}

} // namespace

std::optional<TTextMatch> TTextSearch::Find(std::string_view text, qint64 searchStart) const {
    if (IsEmpty())
        return std::nullopt;
    TDocReader reader(text, FEncoding);
    if (!reader.Skip(searchStart))
        return std::nullopt;
    std::vector<qsizetype> begins(FPattern.size());
    qint64 index = searchStart;
    const std::optional<TByteRange> range = NextMatch(reader, FPattern, FBorder, begins, index);
    if (!range)
        return std::nullopt;
    const auto n = qint64(FPattern.size());
    return TTextMatch{*range, index - n + 1, n};
}

std::vector<TByteRange> TTextSearch::FindAllForReplace(std::string_view text, qint64 searchStart,
                                                       std::string_view replacement) const {
    std::vector<TByteRange> ranges;
    if (IsEmpty())
        return ranges;
    TDocReader reader(text, FEncoding);
    if (!reader.Skip(searchStart))
        return ranges;
    std::vector<qsizetype> begins(FPattern.size());
    qint64 index = searchStart;
    // The last byte written into the new text so far, to see whether a replacement
    // ending in CR joins the LF behind it into one break.
    int lastByte = -1;
    qsizetype previousEnd = 0;
    while (const std::optional<TByteRange> range = NextMatch(reader, FPattern, FBorder, begins, index)) {
        ranges.push_back(*range);
        if (range->Start > previousEnd)
            lastByte = static_cast<unsigned char>(text[std::size_t(range->Start - 1)]);
        if (!replacement.empty())
            lastByte = static_cast<unsigned char>(replacement.back());
        previousEnd = range->End;
        if (lastByte == '\r' && range->End < qsizetype(text.size()) && text[std::size_t(range->End)] == '\n')
            reader.ContinueAtJoinedLF(range->End);
    }
    return ranges;
}

qint64 DocumentTextPosition(std::string_view text, qsizetype byteOffset, TTextEncoding encoding) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = std::min(byteOffset, qsizetype(text.size()));
    qint64 count = 0;
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = bytes[i];
        if (b == '\r' && i + 1 < qsizetype(text.size()) && bytes[i + 1] == '\n') {
            // An offset between CR and LF lies inside the break, after its CR.
            count += i + 1 < size ? 2 : 1;
            i += 2;
        } else if (b == '\r' || b == '\n') {
            count += 2;
            ++i;
        } else {
            int len = 1;
            Decode(encoding, bytes + i, qsizetype(text.size()) - i, len);
            ++count;
            i += len;
        }
    }
    return count;
}

std::string ReplaceRanges(std::string_view text, const std::vector<TByteRange>& ranges,
                          std::string_view replacement) {
    std::string result;
    std::size_t removed = 0;
    for (const TByteRange& range : ranges)
        removed += std::size_t(range.End - range.Start);
    result.reserve(text.size() - removed + ranges.size() * replacement.size());
    qsizetype position = 0;
    for (const TByteRange& range : ranges) {
        result.append(text.substr(std::size_t(position), std::size_t(range.Start - position)));
        result.append(replacement);
        position = range.End;
    }
    result.append(text.substr(std::size_t(position)));
    return result;
}
