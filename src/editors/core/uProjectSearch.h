#pragma once

#include "editors/core/uTextSearch.h"

#include <QRegularExpression>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What to look for in the project's files.
struct TProjectSearchOptions {
    QString Text;
    bool MatchCase = false;
    bool WholeWord = false;
    bool RegularExpression = false;
};

/// One file to search: its path and, for a document open in an editor, the editor's
/// current text (UTF-8), which is searched instead of the disk's bytes.
struct TSearchSource {
    std::string Path;
    std::optional<std::string> EditorText;
};

/// One match: where it lies in the bytes searched and how the list shows it.
struct TSearchMatch {
    TByteRange Bytes; // in the text searched (the file's bytes or the editor's UTF-8)
    int Line = 0;     // 1-based; line breaks are CR LF, LF or a CR alone
    // The bytes the list shows of the line holding the match's start (a piece of a long
    // one, Clipped when it begins after the line's start), and where a file's Excerpts keep
    // them; the text is only decoded when shown (ShownLineOf).
    qsizetype ShownStart = 0;
    qsizetype ShownEnd = 0;
    qsizetype Excerpt = 0;
    bool Clipped = false;
    qsizetype DecodedStart = -1; // the match in the whole decoded text (regular expressions)
    // Where an editor selects the match: characters (code points) from the start of Line
    // to the start, and from the start of EndLine to the end.
    qsizetype Column = 0;
    int EndLine = 0;
    qsizetype EndColumn = 0;
};

/// The matches of one file, in order.
struct TFileMatches {
    std::string Path;
    bool FromEditor = false;
    TTextEncoding Encoding = TTextEncoding::Utf8;
    QByteArray Digest; // of the bytes searched, so a replace can tell they are unchanged
    std::vector<TSearchMatch> Matches;
    std::string Excerpts; // the shown bytes of the matches' lines, as they were when searched
};

/// A match as the list shows it: the line's text and the match in it.
struct TShownLine {
    QString Text;
    qsizetype Start = 0; // clipped to Text
    qsizetype Length = 0;
    friend bool operator==(const TShownLine&, const TShownLine&) = default;
};

/// What a file gave when searched.
struct TFileSearchResult {
    enum class TKind { Searched, Binary, Unreadable } Kind = TKind::Searched;
    TFileMatches Found; // Matches empty when nothing was found
};

/// A find text or pattern ready to run over many texts. Plain texts of ASCII letters are
/// searched as bytes (case folded with a skip table); anything else is decoded (UTF-8, or
/// Latin-1 for bytes that are not UTF-8, as the editors read them) and searched with
/// QRegularExpression. Whole word means no letter, digit or "_" right before or after.
class TSearchPattern {
public:
    /// Throws std::invalid_argument with QRegularExpression's message for a bad pattern
    /// or an empty text.
    explicit TSearchPattern(const TProjectSearchOptions& options);

    [[nodiscard]] const TProjectSearchOptions& Options() const { return FOptions; }
    [[nodiscard]] const QRegularExpression& Expression() const { return FExpression; }

    /// Every match in bytes, in order, not overlapping. Without an encoding the bytes are
    /// read as the editors read them; encoding then receives the one used, which is only
    /// worked out (a pass over the bytes) when a match needs it.
    [[nodiscard]] std::vector<TSearchMatch> FindAll(std::string_view bytes,
                                                    std::optional<TTextEncoding>& encoding) const;
    [[nodiscard]] std::vector<TSearchMatch> FindAll(std::string_view bytes, TTextEncoding encoding) const {
        std::optional<TTextEncoding> known = encoding;
        return FindAll(bytes, known);
    }
    /// True when the search runs over bytes rather than decoded text.
    [[nodiscard]] bool SearchesBytes() const { return FByteSearch; }

    /// The replacement of one match, in the text's characters: the replace text as typed
    /// for a plain search; for a regular expression \N and $N (N = 0..99) stand for captured
    /// groups, ${name} for a named one, \\ and $$ for a backslash and a dollar.
    [[nodiscard]] QString Replacement(const QString& replaceText, const QString& decoded,
                                      const TSearchMatch& match) const;

private:
    [[nodiscard]] std::vector<TByteRange> FindBytes(std::string_view bytes,
                                                    std::optional<TTextEncoding>& encoding) const;
    [[nodiscard]] std::vector<TSearchMatch> FindDecoded(std::string_view bytes, TTextEncoding encoding) const;

    TProjectSearchOptions FOptions;
    QRegularExpression FExpression;
    bool FByteSearch = false;
    std::string FNeedle;                // the byte search's text, folded when case is ignored
    std::array<qsizetype, 256> FSkip{}; // its skip table
    qsizetype FAnchor = -1;             // a byte of it that memchr can look for
};

/// The encoding the editors read bytes with.
[[nodiscard]] TTextEncoding EditorEncodingOf(std::string_view bytes);
/// bytes decoded as the editors do.
[[nodiscard]] QString DecodeText(std::string_view bytes, TTextEncoding encoding);
/// True for bytes that are no text: a NUL byte in their first block.
[[nodiscard]] bool LooksBinary(std::string_view bytes);
/// The digest TFileMatches keeps of searched bytes.
[[nodiscard]] QByteArray SearchDigest(std::string_view bytes);

/// How the list shows match, found in bytes read with encoding.
[[nodiscard]] TShownLine ShownLineOf(std::string_view bytes, TTextEncoding encoding,
                                     const TSearchMatch& match);
/// How the list shows a file's match number index, from the bytes kept when it was searched.
[[nodiscard]] TShownLine ShownLineOf(const TFileMatches& file, std::size_t index);

/// The most bytes a file may have to be searched or replaced in.
inline constexpr std::size_t MaxSearchedFileBytes = std::size_t(128) << 20;

/// A file read for Find/Replace in Project.
struct TFileRead {
    enum class TKind { Read, NotRegular, TooLarge, Failed } Kind = TKind::Read;
    std::string Bytes;
    QString Reason; // for Failed: the system's message
};

/// Reads a file whole, but only a regular file (a FIFO, a device or a folder, also through a
/// link, is NotRegular; its open never waits for a writer) of at most maxBytes (else TooLarge).
[[nodiscard]] TFileRead ReadSearchedFile(const std::string& path,
                                         std::size_t maxBytes = MaxSearchedFileBytes);

/// Searches one source: its editor text, or the file read whole. A file that cannot be read
/// (also one that is not a regular file, or larger than MaxSearchedFileBytes) is Unreadable,
/// one that is not text Binary.
[[nodiscard]] TFileSearchResult SearchSource(const TSearchPattern& pattern, const TSearchSource& source);

/// The running totals of a search.
struct TSearchSummary {
    int FilesSearched = 0;
    int FilesMatched = 0;
    qint64 Matches = 0;
    int Binaries = 0;
    int Unreadable = 0;
    bool Cancelled = false;
};

/// Searches sources with a few threads, handing results to onBatch in the order of
/// sources (files with matches only) as each run of sources in order is done, with the
/// number of sources done. Once cancel is set, no thread starts another file and onBatch
/// is not called again.
TSearchSummary SearchSources(const TSearchPattern& pattern, const std::vector<TSearchSource>& sources,
                             const std::atomic<bool>& cancel,
                             const std::function<void(std::vector<TFileMatches>&&, int done)>& onBatch,
                             int threads = 2);

/// Every regular file under root (hidden folders and files, and links, left out), sorted by path.
[[nodiscard]] std::vector<std::string> FilesUnder(const std::string& root);
