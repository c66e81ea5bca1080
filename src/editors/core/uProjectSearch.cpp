#include "editors/core/uProjectSearch.h"

#include "project/core/uFileKinds.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"

#include <QChar>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kBinaryProbeSize = 8192;
// A long line (minified pages) is shown as a piece around its match.
constexpr qsizetype kLongLine = 400;
constexpr qsizetype kContextBefore = 80;
constexpr qsizetype kContextAfter = 240;
constexpr std::size_t kBatchSize = 128;
// Any seed but 0 lets Qt hash with the processor's AES instructions where it has them.
constexpr std::size_t kDigestSeed = 0x5eed;

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

const std::array<unsigned char, 256>& FoldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[std::size_t(c)] = FoldAscii(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

const std::array<unsigned char, 256>& IdentityTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[std::size_t(c)] = static_cast<unsigned char>(c);
        return t;
    }();
    return table;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool IsWordChar(char32_t c) {
    return c == U'_' || QChar::isLetterOrNumber(c);
}

/// The character that ends right before byte pos; nullopt at the start.
std::optional<char32_t> CharBefore(std::string_view bytes, qsizetype pos, TTextEncoding encoding) {
    if (pos <= 0)
        return std::nullopt;
    const auto b = static_cast<unsigned char>(bytes[std::size_t(pos - 1)]);
    if (b < 0x80 || encoding == TTextEncoding::Latin1)
        return b;
    qsizetype lead = pos - 1;
    while (lead > 0 && pos - lead < 4 && IsContinuation(static_cast<unsigned char>(bytes[std::size_t(lead)])))
        --lead;
    const QString c = QString::fromUtf8(bytes.data() + lead, pos - lead);
    return c.isEmpty() ? char32_t(0) : c.toUcs4().value(0);
}

/// The character that begins at byte pos; nullopt at the end.
std::optional<char32_t> CharAt(std::string_view bytes, qsizetype pos, TTextEncoding encoding) {
    if (pos >= qsizetype(bytes.size()))
        return std::nullopt;
    const auto b = static_cast<unsigned char>(bytes[std::size_t(pos)]);
    if (b < 0x80 || encoding == TTextEncoding::Latin1)
        return b;
    const qsizetype length = std::min<qsizetype>(4, qsizetype(bytes.size()) - pos);
    const QString c = QString::fromUtf8(bytes.data() + pos, length);
    return c.isEmpty() ? char32_t(0) : c.toUcs4().value(0);
}

/// encoding, worked out from bytes the first time it is needed.
TTextEncoding EncodingOf(std::string_view bytes, std::optional<TTextEncoding>& encoding) {
    if (!encoding)
        encoding = EditorEncodingOf(bytes);
    return *encoding;
}

bool IsWholeWord(std::string_view bytes, TByteRange range, TTextEncoding encoding) {
    const std::optional<char32_t> before = CharBefore(bytes, range.Start, encoding);
    const std::optional<char32_t> after = CharAt(bytes, range.End, encoding);
    return !(before && IsWordChar(*before)) && !(after && IsWordChar(*after));
}

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

/// Bytes in UTF-8 of the UTF-16 unit u (a surrogate counts half of its pair's four).
qsizetype Utf8Length(char16_t u) {
    if (u < 0x80)
        return 1;
    if (u < 0x800 || QChar::isSurrogate(u))
        return 2;
    return 3;
}

/// The length of bytes' ASCII start, 32 bytes at a time, then eight.
std::size_t AsciiPrefix(std::string_view bytes) {
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (std::uint64_t words[4]; i + sizeof words <= bytes.size(); i += sizeof words) {
        std::memcpy(words, bytes.data() + i, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & highs)
            break;
    }
    for (std::uint64_t word = 0; i + sizeof word <= bytes.size(); i += sizeof word) {
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & highs)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

/// The characters (code points) of bytes from..to.
qsizetype CodePoints(std::string_view bytes, qsizetype from, qsizetype to, TTextEncoding encoding) {
    if (encoding == TTextEncoding::Latin1)
        return to - from;
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i)
        count += IsContinuation(static_cast<unsigned char>(bytes[std::size_t(i)])) ? 0 : 1;
    return count;
}

/// Fills in line numbers and the shown pieces of lines of matches found at ranges, walking the
/// text once.
/// ASCII bytes may come as Latin-1, which reads the same and needs no decoding to measure.
std::vector<TSearchMatch> DescribeMatches(std::string_view bytes, TTextEncoding encoding,
                                          const std::vector<TByteRange>& ranges,
                                          const std::vector<qsizetype>& decodedStarts) {
    std::vector<TSearchMatch> matches;
    matches.reserve(ranges.size());
    const auto size = qsizetype(bytes.size());
    qsizetype pos = 0;
    qsizetype lineStart = 0;
    int line = 1;
    // Without a CR every break is an LF, which memchr finds many bytes at a time.
    const bool onlyLF = bytes.find('\r') == std::string_view::npos;
    // Then the first LF from lineStart on (size for none), found once for each line, which
    // ends the line of every match on it.
    qsizetype nextLF = -1;
    const auto findLF = [&](qsizetype from) {
        const void* lf = std::memchr(bytes.data() + from, '\n', std::size_t(size - from));
        return lf ? qsizetype(static_cast<const char*>(lf) - bytes.data()) : size;
    };
    const auto walkTo = [&](qsizetype target) {
        if (onlyLF) {
            if (nextLF < lineStart)
                nextLF = findLF(lineStart);
            while (nextLF < target) {
                ++line;
                lineStart = nextLF + 1;
                nextLF = findLF(lineStart);
            }
            pos = target;
            return;
        }
        for (; pos < target; ++pos) {
            const char c = bytes[std::size_t(pos)];
            if (c == '\n' || (c == '\r' && (pos + 1 >= size || bytes[std::size_t(pos + 1)] != '\n'))) {
                ++line;
                lineStart = pos + 1;
            }
        }
    };
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const TByteRange range = ranges[i];
        walkTo(range.Start);
        const int startLine = line;
        const qsizetype startLineStart = lineStart;
        qsizetype lineEnd = onlyLF ? nextLF : range.Start;
        while (lineEnd < size && !IsBreak(bytes[std::size_t(lineEnd)]))
            ++lineEnd;
        qsizetype shownStart = lineStart;
        qsizetype shownEnd = lineEnd;
        if (lineEnd - lineStart > kLongLine) {
            shownStart = std::max(lineStart, range.Start - kContextBefore);
            shownEnd = std::min(lineEnd, std::max(range.End, range.Start + kContextAfter));
            if (encoding == TTextEncoding::Utf8) {
                while (shownStart < range.Start &&
                       IsContinuation(static_cast<unsigned char>(bytes[std::size_t(shownStart)])))
                    ++shownStart;
                while (shownEnd < lineEnd &&
                       IsContinuation(static_cast<unsigned char>(bytes[std::size_t(shownEnd)])))
                    ++shownEnd;
            }
        }
        TSearchMatch match;
        match.Bytes = range;
        match.Line = line;
        match.ShownStart = shownStart;
        match.ShownEnd = shownEnd;
        match.Clipped = shownStart > lineStart;
        if (i < decodedStarts.size())
            match.DecodedStart = decodedStarts[i];
        match.Column = CodePoints(bytes, startLineStart, range.Start, encoding);
        walkTo(range.End);
        match.EndLine = line;
        match.EndColumn = CodePoints(bytes, lineStart, range.End, encoding);
        // A match that ends between the CR and LF of a break ends at its line's end.
        if (line == startLine)
            match.EndColumn = std::max(match.EndColumn, match.Column);
        matches.push_back(std::move(match));
    }
    return matches;
}

/// The match from..to of piece, the shown bytes of its line, read with encoding.
TShownLine ShownPiece(std::string_view piece, TTextEncoding encoding, qsizetype from, qsizetype to,
                      bool clipped) {
    const auto size = qsizetype(piece.size());
    from = std::clamp<qsizetype>(from, 0, size);
    to = std::clamp<qsizetype>(to, from, size);
    const auto decodedLength = [&](qsizetype a, qsizetype b) {
        return encoding == TTextEncoding::Latin1
                   ? b - a
                   : DecodeText(piece.substr(std::size_t(a), std::size_t(b - a)), encoding).size();
    };
    TShownLine shown;
    shown.Text = DecodeText(piece, encoding);
    shown.Start = decodedLength(0, from);
    shown.Length = decodedLength(from, to);
    if (clipped) {
        shown.Text.prepend(QStringLiteral("..."));
        shown.Start += 3;
    }
    return shown;
}

QString QuotedPattern(const TProjectSearchOptions& options) {
    QString pattern = options.RegularExpression ? options.Text : QRegularExpression::escape(options.Text);
    if (options.WholeWord)
        pattern = QStringLiteral("(?<!\\w)(?:%1)(?!\\w)").arg(pattern);
    // ^ and $ at every kind of line end the editors know.
    return QStringLiteral("(*ANYCRLF)") + pattern;
}

bool IsAsciiText(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x80 && c.unicode() != 0; });
}

} // namespace

TShownLine ShownLineOf(std::string_view bytes, TTextEncoding encoding, const TSearchMatch& match) {
    const auto size = qsizetype(bytes.size());
    const qsizetype from = std::clamp<qsizetype>(match.ShownStart, 0, size);
    const qsizetype to = std::clamp<qsizetype>(match.ShownEnd, from, size);
    return ShownPiece(bytes.substr(std::size_t(from), std::size_t(to - from)), encoding,
                      match.Bytes.Start - from, std::min(match.Bytes.End, to) - from, match.Clipped);
}

TShownLine ShownLineOf(const TFileMatches& file, std::size_t index) {
    if (index >= file.Matches.size())
        return {};
    const TSearchMatch& match = file.Matches[index];
    const std::string_view kept = file.Excerpts;
    const qsizetype length = match.ShownEnd - match.ShownStart;
    if (match.Excerpt < 0 || length < 0 || match.Excerpt + length > qsizetype(kept.size()))
        return {};
    return ShownPiece(kept.substr(std::size_t(match.Excerpt), std::size_t(length)), file.Encoding,
                      match.Bytes.Start - match.ShownStart,
                      std::min(match.Bytes.End, match.ShownEnd) - match.ShownStart, match.Clipped);
}

TTextEncoding EditorEncodingOf(std::string_view bytes) {
    // Most pages are ASCII, which is UTF-8 without decoding anything.
    bytes.remove_prefix(AsciiPrefix(bytes));
    if (bytes.empty())
        return TTextEncoding::Utf8;
    return IsValidUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Latin1;
}

QString DecodeText(std::string_view bytes, TTextEncoding encoding) {
    return encoding == TTextEncoding::Latin1 ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                                             : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

bool LooksBinary(std::string_view bytes) {
    return bytes.substr(0, kBinaryProbeSize).find('\0') != std::string_view::npos;
}

QByteArray SearchDigest(std::string_view bytes) {
    // It tells a file changed since the search from the same bytes; no one is forging files,
    // so a fast hash and the size serve, where a cryptographic hash would double a search.
    const std::uint64_t parts[2] = {qHashBits(bytes.data(), bytes.size(), kDigestSeed), bytes.size()};
    return QByteArray(reinterpret_cast<const char*>(parts), sizeof parts);
}

TSearchPattern::TSearchPattern(const TProjectSearchOptions& options) : FOptions(options) {
    if (options.Text.isEmpty())
        throw std::invalid_argument("Nothing to search for.");
    FExpression.setPattern(QuotedPattern(options));
    auto flags = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;
    if (!options.MatchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    FExpression.setPatternOptions(flags);
    if (!FExpression.isValid())
        throw std::invalid_argument(
            QStringLiteral("The regular expression is not valid: %1 (at character %2).")
                .arg(FExpression.errorString())
                .arg(std::max<qsizetype>(0, FExpression.patternErrorOffset() -
                                                FExpression.pattern().indexOf(options.Text)) +
                     1)
                .toStdString());
    FExpression.optimize();
    FByteSearch = !options.RegularExpression && IsAsciiText(options.Text);
    if (!FByteSearch)
        return;
    FNeedle = options.Text.toStdString();
    if (!options.MatchCase)
        std::transform(FNeedle.begin(), FNeedle.end(), FNeedle.begin(),
                       [](char c) { return char(FoldAscii(static_cast<unsigned char>(c))); });
    const auto n = qsizetype(FNeedle.size());
    // An anchor for memchr: a byte that is no letter, or with case matched, an upper-case letter
    // (rarer than lower case) or the last byte.
    for (qsizetype i = 0; i < n && FAnchor < 0; ++i)
        if (!IsAsciiLetter(static_cast<unsigned char>(FNeedle[std::size_t(i)])))
            FAnchor = i;
    for (qsizetype i = 0; i < n && FAnchor < 0 && options.MatchCase; ++i)
        if (std::isupper(static_cast<unsigned char>(FNeedle[std::size_t(i)])))
            FAnchor = i;
    if (FAnchor < 0 && options.MatchCase)
        FAnchor = n - 1;
    FSkip.fill(n);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const auto c = static_cast<unsigned char>(FNeedle[std::size_t(i)]);
        FSkip[c] = n - 1 - i;
        // The folded skip table serves both letter cases of the text.
        if (!options.MatchCase && IsAsciiLetter(c))
            FSkip[c - 32] = n - 1 - i;
    }
}

std::vector<TByteRange> TSearchPattern::FindBytes(std::string_view bytes,
                                                  std::optional<TTextEncoding>& encoding) const {
    std::vector<TByteRange> ranges;
    const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(FNeedle.data());
    const auto size = qsizetype(bytes.size());
    const auto n = qsizetype(FNeedle.size());
    const unsigned char lastOfNeedle = needle[n - 1];
    const std::array<unsigned char, 256>& fold = FOptions.MatchCase ? IdentityTable() : FoldTable();
    const auto isMatchAt = [&](qsizetype start) {
        for (qsizetype k = 0; k < n; ++k)
            if (fold[text[start + k]] != needle[k])
                return false;
        return !FOptions.WholeWord || IsWholeWord(bytes, {start, start + n}, EncodingOf(bytes, encoding));
    };
    if (FAnchor >= 0) {
        // memchr finds the anchor byte, the same in either case, many bytes at a time.
        const unsigned char anchor = needle[FAnchor];
        qsizetype pos = 0;
        while (pos + n <= size) {
            const void* hit = std::memchr(text + pos + FAnchor, anchor, std::size_t(size - n - pos + 1));
            if (!hit)
                break;
            const qsizetype start = static_cast<const unsigned char*>(hit) - text - FAnchor;
            if (isMatchAt(start)) {
                ranges.push_back({start, start + n});
                pos = start + n;
            } else {
                pos = start + 1;
            }
        }
        return ranges;
    }
    qsizetype pos = 0;
#if defined(__SSE2__)
    // A text of letters, case ignored: sixteen places at a time, those where its two rarest
    // letters (by their frequency in English) stand in either case are checked in full; the
    // rest goes on below.
    const auto rarity = [&](qsizetype i) {
        return std::string_view("etaoinsrhldcumfpgwybvkxjqz").find(char(needle[i]));
    };
    qsizetype a = 0;
    for (qsizetype i = 1; i < n; ++i)
        if (rarity(i) > rarity(a))
            a = i;
    qsizetype b = a == 0 ? n - 1 : 0;
    for (qsizetype i = 0; i < n; ++i)
        if (i != a && rarity(i) > rarity(b))
            b = i;
    const auto both = [](unsigned char c) {
        return std::pair{_mm_set1_epi8(char(c)), _mm_set1_epi8(char(IsAsciiLetter(c) ? c - 32 : c))};
    };
    const auto [aLow, aUp] = both(needle[a]);
    const auto [bLow, bUp] = both(needle[b]);
    qsizetype from = 0; // no match starts before the end of the one before
    for (; pos + n - 1 + 16 <= size; pos = std::max(pos + 16, from)) {
        const __m128i atA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + a));
        const __m128i atB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + b));
        auto places = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(atA, aLow), _mm_cmpeq_epi8(atA, aUp)),
                          _mm_or_si128(_mm_cmpeq_epi8(atB, bLow), _mm_cmpeq_epi8(atB, bUp)))));
        for (; places; places &= places - 1) {
            const qsizetype start = pos + std::countr_zero(places);
            if (start >= from && isMatchAt(start)) {
                ranges.push_back({start, start + n});
                from = start + n;
            }
        }
    }
    pos = std::max(pos, from);
#endif
    while (pos + n <= size) {
        const unsigned char last = text[pos + n - 1];
        if (fold[last] == lastOfNeedle) {
            qsizetype k = n - 2;
            while (k >= 0 && fold[text[pos + k]] == needle[k])
                --k;
            if (k < 0 &&
                (!FOptions.WholeWord || IsWholeWord(bytes, {pos, pos + n}, EncodingOf(bytes, encoding)))) {
                ranges.push_back({pos, pos + n});
                pos += n;
                continue;
            }
        }
        pos += FSkip[last];
    }
    return ranges;
}

std::vector<TSearchMatch> TSearchPattern::FindDecoded(std::string_view bytes, TTextEncoding encoding) const {
    const QString decoded = DecodeText(bytes, encoding);
    std::vector<TByteRange> ranges;
    std::vector<qsizetype> starts;
    // Offsets in decoded turn into byte offsets walking forward once.
    qsizetype unit = 0;
    qsizetype byte = 0;
    const auto toByte = [&](qsizetype target) {
        if (encoding == TTextEncoding::Latin1)
            return target;
        for (; unit < target; ++unit)
            byte += Utf8Length(decoded[unit].unicode());
        return byte;
    };
    QRegularExpressionMatchIterator it = FExpression.globalMatch(decoded);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() == 0)
            continue;
        const qsizetype start = toByte(match.capturedStart());
        const qsizetype end = toByte(match.capturedEnd());
        ranges.push_back({start, end});
        starts.push_back(match.capturedStart());
    }
    return DescribeMatches(bytes, AsciiPrefix(bytes) == bytes.size() ? TTextEncoding::Latin1 : encoding,
                           ranges, starts);
}

std::vector<TSearchMatch> TSearchPattern::FindAll(std::string_view bytes,
                                                  std::optional<TTextEncoding>& encoding) const {
    if (!FByteSearch) {
        if (!encoding)
            encoding = EditorEncodingOf(bytes);
        return FindDecoded(bytes, *encoding);
    }
    const std::vector<TByteRange> ranges = FindBytes(bytes, encoding);
    if (ranges.empty())
        return {};
    const bool ascii = AsciiPrefix(bytes) == bytes.size();
    if (!encoding)
        encoding = ascii ? TTextEncoding::Utf8 : EditorEncodingOf(bytes);
    return DescribeMatches(bytes, ascii ? TTextEncoding::Latin1 : *encoding, ranges, {});
}

QString TSearchPattern::Replacement(const QString& replaceText, const QString& decoded,
                                    const TSearchMatch& match) const {
    if (!FOptions.RegularExpression)
        return replaceText;
    const QRegularExpressionMatch found =
        FExpression.match(decoded, match.DecodedStart, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption);
    QString result;
    for (qsizetype i = 0; i < replaceText.size(); ++i) {
        const QChar c = replaceText[i];
        const QChar next = i + 1 < replaceText.size() ? replaceText[i + 1] : QChar();
        if ((c == u'\\' && next == u'\\') || (c == u'$' && next == u'$')) {
            result += c;
            ++i;
        } else if ((c == u'\\' || c == u'$') && next.isDigit()) {
            int group = next.digitValue();
            ++i;
            if (i + 1 < replaceText.size() && replaceText[i + 1].isDigit() &&
                group * 10 + replaceText[i + 1].digitValue() <= FExpression.captureCount()) {
                group = group * 10 + replaceText[i + 1].digitValue();
                ++i;
            }
            result += found.captured(group);
        } else if (c == u'$' && next == u'{') {
            const qsizetype close = replaceText.indexOf(u'}', i + 2);
            if (close < 0) {
                result += c;
                continue;
            }
            result += found.captured(replaceText.mid(i + 2, close - i - 2));
            i = close;
        } else {
            result += c;
        }
    }
    return result;
}

namespace {

/// A file open for reading, opened only as a regular file. The open never waits: a FIFO put
/// in place of the file would block an ordinary open forever.
class TRegularFile {
public:
    TRegularFile() = default;
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;
    ~TRegularFile() { Close(); }

    TFileRead::TKind Open(const std::string& path) {
#ifdef Q_OS_UNIX
        // Checked before the open, as opening some devices acts on them, and again on the open
        // file, which may have been put in place in between.
        struct stat status {};
        if (::stat(FsPath(path).c_str(), &status) != 0)
            return Failed();
        if (!S_ISREG(status.st_mode))
            return TFileRead::TKind::NotRegular;
        FHandle = ::open(FsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (FHandle < 0)
            return Failed();
        if (::fstat(FHandle, &status) != 0)
            return Failed();
        if (!S_ISREG(status.st_mode))
            return TFileRead::TKind::NotRegular;
        FSize = std::size_t(status.st_size);
#else
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(FsPath(path), error);
        if (error) {
            FError = QString::fromStdString(error.message());
            return TFileRead::TKind::Failed;
        }
        if (!std::filesystem::is_regular_file(status))
            return TFileRead::TKind::NotRegular;
        FFile = std::fopen(FsPath(path).string().c_str(), "rb");
        if (!FFile) {
            FError = QStringLiteral("Cannot open the file");
            return TFileRead::TKind::Failed;
        }
        std::setvbuf(FFile, nullptr, _IONBF, 0);
        FSize = std::size_t(std::filesystem::file_size(FsPath(path), error));
#endif
        return TFileRead::TKind::Read;
    }

    /// The size the file had when opened.
    [[nodiscard]] std::size_t Size() const {
        return FSize;
    }

    /// Up to want bytes; fewer only at the end of the file, none after it; false on an error.
    bool Read(char* into, std::size_t want, std::size_t& got) {
        got = 0;
#ifdef Q_OS_UNIX
        // One read: a regular file gives fewer bytes than asked for only at its end, so the
        // read that would find nothing more is saved.
        for (;;) {
            const ssize_t n = ::read(FHandle, into, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                Failed();
                return false;
            }
            got = std::size_t(n);
            return true;
        }
#else
        got = std::fread(into, 1, want, FFile);
        if (got < want && std::ferror(FFile)) {
            FError = QStringLiteral("Read error");
            return false;
        }
        return true;
#endif
    }

    [[nodiscard]] const QString& Error() const {
        return FError;
    }

private:
#ifdef Q_OS_UNIX
    TFileRead::TKind Failed() {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return TFileRead::TKind::Failed;
    }
#endif

    void Close() {
#ifdef Q_OS_UNIX
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
#else
        if (FFile)
            std::fclose(FFile);
        FFile = nullptr;
#endif
    }

#ifdef Q_OS_UNIX
    int FHandle = -1;
#else
    std::FILE* FFile = nullptr;
#endif
    std::size_t FSize = 0;
    QString FError;
};

/// One reader thread's buffer: it grows to the largest file read and is kept for the next,
/// so reading a file costs an open, a stat, its reads and a close.
class TReadBuffer {
public:
    enum class TRead { Text, Binary, NotRegular, TooLarge, Unreadable };

    /// Reads a regular file of at most maxBytes; with stopAtBinary, only the first block of a
    /// binary file.
    TRead Read(const std::string& path, std::size_t maxBytes, bool stopAtBinary) {
        FSize = 0;
        FError.clear();
        TRegularFile file;
        switch (file.Open(path)) {
        case TFileRead::TKind::Read:
            break;
        case TFileRead::TKind::NotRegular:
            return TRead::NotRegular;
        case TFileRead::TKind::TooLarge:
            return TRead::TooLarge;
        case TFileRead::TKind::Failed:
            FError = file.Error();
            return TRead::Unreadable;
        }
        for (;;) {
            if (FSize == FCapacity)
                Grow();
            // One byte more than allowed tells a file that is too large, or has grown so.
            const std::size_t want = std::min(FCapacity, maxBytes + 1) - FSize;
            std::size_t got = 0;
            if (!file.Read(FData.get() + FSize, want, got)) {
                FError = file.Error();
                return TRead::Unreadable;
            }
            FSize += got;
            // The first block tells a binary file before the rest is read.
            if (FSize == got && stopAtBinary && LooksBinary(Bytes()))
                return TRead::Binary;
            if (FSize > maxBytes || file.Size() > maxBytes)
                return TRead::TooLarge;
            if (got < want)
                return TRead::Text;
        }
    }

    [[nodiscard]] std::string_view Bytes() const { return {FData.get(), FSize}; }
    [[nodiscard]] const QString& Error() const { return FError; }

private:
    void Grow() {
        const std::size_t capacity = std::max<std::size_t>(FCapacity * 2, 1 << 16);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (FSize > 0)
            std::memcpy(data.get(), FData.get(), FSize);
        FData = std::move(data);
        FCapacity = capacity;
    }

    std::unique_ptr<char[]> FData;
    std::size_t FCapacity = 0;
    std::size_t FSize = 0;
    QString FError;
};

/// Keeps the shown bytes of file's matches' lines, once for the matches sharing a line, so
/// the list can show them as found however the file changes since.
void KeepExcerpts(TFileMatches& file, std::string_view bytes) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < file.Matches.size(); ++i)
        if (i == 0 || file.Matches[i].ShownStart != file.Matches[i - 1].ShownStart ||
            file.Matches[i].ShownEnd != file.Matches[i - 1].ShownEnd)
            total += std::size_t(file.Matches[i].ShownEnd - file.Matches[i].ShownStart);
    file.Excerpts.reserve(total);
    const TSearchMatch* previous = nullptr;
    for (TSearchMatch& match : file.Matches) {
        if (previous && previous->ShownStart == match.ShownStart && previous->ShownEnd == match.ShownEnd) {
            match.Excerpt = previous->Excerpt;
        } else {
            match.Excerpt = qsizetype(file.Excerpts.size());
            file.Excerpts.append(
                bytes.substr(std::size_t(match.ShownStart), std::size_t(match.ShownEnd - match.ShownStart)));
        }
        previous = &match;
    }
}

TFileSearchResult SearchWith(const TSearchPattern& pattern, const TSearchSource& source,
                             TReadBuffer& buffer) {
    TFileSearchResult result;
    result.Found.Path = source.Path;
    if (source.EditorText) {
        result.Found.FromEditor = true;
        result.Found.Encoding = TTextEncoding::Utf8;
        result.Found.Matches = pattern.FindAll(*source.EditorText, TTextEncoding::Utf8);
        if (!result.Found.Matches.empty()) {
            result.Found.Digest = SearchDigest(*source.EditorText);
            KeepExcerpts(result.Found, *source.EditorText);
        }
        return result;
    }
    if (FileKindOf(source.Path).Kind == EFileKind::Image) {
        result.Kind = TFileSearchResult::TKind::Binary;
        return result;
    }
    switch (buffer.Read(source.Path, MaxSearchedFileBytes, true)) {
    case TReadBuffer::TRead::Binary:
        result.Kind = TFileSearchResult::TKind::Binary;
        return result;
    case TReadBuffer::TRead::NotRegular:
    case TReadBuffer::TRead::TooLarge:
    case TReadBuffer::TRead::Unreadable:
        result.Kind = TFileSearchResult::TKind::Unreadable;
        return result;
    case TReadBuffer::TRead::Text:
        break;
    }
    const std::string_view bytes = buffer.Bytes();
    std::optional<TTextEncoding> encoding;
    result.Found.Matches = pattern.FindAll(bytes, encoding);
    result.Found.Encoding = encoding.value_or(TTextEncoding::Utf8);
    if (!result.Found.Matches.empty()) {
        result.Found.Digest = SearchDigest(bytes);
        KeepExcerpts(result.Found, bytes);
    }
    return result;
}

} // namespace

TFileRead ReadSearchedFile(const std::string& path, std::size_t maxBytes) {
    TReadBuffer buffer;
    TFileRead read;
    switch (buffer.Read(path, maxBytes, false)) {
    case TReadBuffer::TRead::Text:
    case TReadBuffer::TRead::Binary:
        read.Bytes = buffer.Bytes();
        break;
    case TReadBuffer::TRead::NotRegular:
        read.Kind = TFileRead::TKind::NotRegular;
        break;
    case TReadBuffer::TRead::TooLarge:
        read.Kind = TFileRead::TKind::TooLarge;
        break;
    case TReadBuffer::TRead::Unreadable:
        read.Kind = TFileRead::TKind::Failed;
        read.Reason = buffer.Error();
        break;
    }
    return read;
}

TFileSearchResult SearchSource(const TSearchPattern& pattern, const TSearchSource& source) {
    TReadBuffer buffer;
    return SearchWith(pattern, source, buffer);
}

TSearchSummary SearchSources(const TSearchPattern& pattern, const std::vector<TSearchSource>& sources,
                             const std::atomic<bool>& cancel,
                             const std::function<void(std::vector<TFileMatches>&&, int done)>& onBatch,
                             int threads) {
    // Each thread takes the next source from a counter and leaves its result in that source's
    // slot; this thread also hands the finished slots on in order, a batch at a time, so one
    // slow file holds back the list but not the other readers.
    const std::size_t count = sources.size();
    std::vector<TFileSearchResult> results(count);
    const auto finished = std::make_unique<std::atomic<bool>[]>(count);
    std::atomic<std::size_t> next{0};
    const auto searchNext = [&](TReadBuffer& buffer) {
        const std::size_t i = next++;
        if (i >= count || cancel)
            return false;
        results[i] = SearchWith(pattern, sources[i], buffer);
        finished[i].store(true, std::memory_order_release);
        return true;
    };

    TSearchSummary summary;
    std::size_t handed = 0;
    std::size_t finishedUpTo = 0; // every slot before it is finished
    // Hands on finished results in batches; at the end (all finished) a last, smaller one.
    const auto handOn = [&](bool all) {
        while (finishedUpTo < count && finished[finishedUpTo].load(std::memory_order_acquire))
            ++finishedUpTo;
        while (!cancel && finishedUpTo > handed && (all || finishedUpTo - handed >= kBatchSize)) {
            const std::size_t end = std::min(finishedUpTo, handed + kBatchSize);
            std::vector<TFileMatches> batch;
            for (; handed < end; ++handed) {
                TFileSearchResult& result = results[handed];
                switch (result.Kind) {
                case TFileSearchResult::TKind::Binary:
                    ++summary.Binaries;
                    break;
                case TFileSearchResult::TKind::Unreadable:
                    ++summary.Unreadable;
                    break;
                case TFileSearchResult::TKind::Searched:
                    ++summary.FilesSearched;
                    if (!result.Found.Matches.empty()) {
                        ++summary.FilesMatched;
                        summary.Matches += qint64(result.Found.Matches.size());
                        batch.push_back(std::move(result.Found));
                    }
                    break;
                }
                result = {};
            }
            onBatch(std::move(batch), int(handed));
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads && std::size_t(t) < count; ++t)
            helpers.emplace_back([&] {
                TReadBuffer buffer;
                while (searchNext(buffer)) {
                }
            });
        TReadBuffer buffer;
        while (searchNext(buffer))
            handOn(false);
    }
    handOn(true);
    summary.Cancelled = handed < count;
    return summary;
}

std::vector<std::string> FilesUnder(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    fs::recursive_directory_iterator it(FsPath(root), fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = CorePath(it->path().filename());
        if (name.starts_with('.')) {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        // A link is never followed: it may lead out of the folder, to a FIFO or a device.
        if (it->is_regular_file(error) && !it->is_symlink(error))
            files.push_back(CorePath(it->path()));
    }
    std::sort(files.begin(), files.end());
    return files;
}
