#pragma once

#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How an editor holds its text: UTF-8, or one byte per character (Latin-1).
enum class TTextEncoding { Utf8, Latin1 };

/// A range of an editor's text, in bytes.
struct TByteRange {
    qsizetype Start = 0;
    qsizetype End = 0;
    friend bool operator==(const TByteRange&, const TByteRange&) = default;
};

/// A match of a search over the document text.
struct TTextMatch {
    TByteRange Bytes;    // what the editor selects
    qint64 Position = 0; // 1-based position of the match in the document text
    qint64 Length = 0;   // characters of the find text
    /// Where the next search begins: right behind the match.
    [[nodiscard]] qint64 NextSearchStart() const { return Position + Length - 1; }
};

/// Forward, case-insensitive search over the *document text* of an editor whose
/// text is given as its bytes (UTF-8 or Latin-1) with any line ends (CR LF, LF or
/// CR). The document text is the editor's lines, each followed by CR LF: positions
/// count one for each character (code point) and two for each line break, whatever
/// its bytes. Letters are compared
/// by their simple upper-case forms. Line breaks in the find text stand for line
/// breaks of the document. A match never reaches into the line break that the
/// document text adds after the last line, which is not part of the editor's text.
class TTextSearch {
public:
    /// findText is UTF-8 whatever the editor's encoding.
    TTextSearch(std::string_view findText, TTextEncoding encoding);

    /// True for an empty find text, which is never found.
    [[nodiscard]] bool IsEmpty() const { return FPattern.empty(); }

    /// The first match that begins after the first searchStart characters of the
    /// document text, if any.
    [[nodiscard]] std::optional<TTextMatch> Find(std::string_view text, qint64 searchStart) const;

    /// The matches that a repeated search-and-replace from searchStart replaces,
    /// each search starting right behind the previous replacement, until a search
    /// finds nothing; in one pass over text. Matches never overlap and come in order.
    /// replacement is in the editor's encoding.
    [[nodiscard]] std::vector<TByteRange> FindAllForReplace(std::string_view text, qint64 searchStart,
                                                            std::string_view replacement) const;

private:
    TTextEncoding FEncoding;
    std::vector<char32_t> FPattern; // upper-cased code points, line breaks as CR LF
    std::vector<qsizetype> FBorder; // prefix function of FPattern
};

/// The number of document-text characters before byteOffset of text.
[[nodiscard]] qint64 DocumentTextPosition(std::string_view text, qsizetype byteOffset,
                                          TTextEncoding encoding);

/// text with every range (in order, not overlapping) replaced by replacement.
[[nodiscard]] std::string ReplaceRanges(std::string_view text, const std::vector<TByteRange>& ranges,
                                        std::string_view replacement);
