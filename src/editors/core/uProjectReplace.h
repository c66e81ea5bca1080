#pragma once

#include "editors/core/uProjectSearch.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One change of a text: the bytes of Range give way to Bytes.
struct TByteEdit {
    TByteRange Range;
    std::string Bytes;
};

/// The edits that replace the chosen matches of a text (in order) in its encoding; nullopt
/// when a replacement holds a character that the encoding cannot hold.
[[nodiscard]] std::optional<std::vector<TByteEdit>>
ReplacementEdits(const TSearchPattern& pattern, const QString& replaceText, std::string_view bytes,
                 TTextEncoding encoding, const std::vector<TSearchMatch>& chosen);

/// bytes with the edits (in order, not overlapping) made; the bytes between them untouched.
[[nodiscard]] std::string ApplyEdits(std::string_view bytes, const std::vector<TByteEdit>& edits);

/// How a replace in one file ended.
struct TReplaceOutcome {
    enum class TKind { Replaced, ChangedSinceSearch, Unwritable, Failed } Kind = TKind::Replaced;
    int Replacements = 0;
    QString Reason; // for Failed: the system's message
};

/// Replaces the chosen matches (a subset of a search's matches of the file, in order) in a
/// file that is not open, writing it atomically. A file whose bytes are no longer those
/// the search saw is left alone (ChangedSinceSearch), as is one whose encoding cannot hold
/// a replacement (Unwritable).
[[nodiscard]] TReplaceOutcome ReplaceInFile(const TSearchPattern& pattern, const QString& replaceText,
                                            const TFileMatches& chosen);

/// The log line of a replace in one file: "path - N replacements" or why it was skipped.
[[nodiscard]] QString ReplaceLogLine(const std::string& path, const TReplaceOutcome& outcome);
