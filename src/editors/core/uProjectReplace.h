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

/// A file as Replace in Project wrote it: its bytes before, and the digest (SearchDigest) of
/// the bytes written, which tells whether it has changed since.
struct TReplacedFile {
    std::string Path;
    std::string Original;
    QByteArray Written;
};

/// How a replace in one file ended.
struct TReplaceOutcome {
    enum class TKind { Replaced, ChangedSinceSearch, Unwritable, NotRegular, Failed } Kind = TKind::Replaced;
    int Replacements = 0;
    QString Reason;     // for Failed: the system's message
    TReplacedFile Kept; // for Replaced: what puts the file back
};

/// Replaces the chosen matches (a subset of a search's matches of the file, in order) in a
/// file that is not open, writing it atomically. A file whose bytes are no longer those
/// the search saw is left alone (ChangedSinceSearch), as is one whose encoding cannot hold
/// a replacement (Unwritable) and one that is not a regular file, or is a link (NotRegular):
/// it is only read as ReadSearchedFile reads, and never written through a link.
[[nodiscard]] TReplaceOutcome ReplaceInFile(const TSearchPattern& pattern, const QString& replaceText,
                                            const TFileMatches& chosen);

/// The log line of a replace in one file: "path - N replacements" or why it was skipped.
[[nodiscard]] QString ReplaceLogLine(const std::string& path, const TReplaceOutcome& outcome);

/// How putting back one file of a Replace in Project ended.
enum class TRestoreOutcome { Restored, ChangedSince, NotRegular, Failed };

/// Writes a replaced file's original bytes back (atomically) when the file still holds what
/// the replace wrote; a file changed since, or no longer a regular file, is left as it is.
/// reason receives the system's message of a failure.
[[nodiscard]] TRestoreOutcome RestoreReplacedFile(const TReplacedFile& file, QString& reason);

/// The log line of putting back one file.
[[nodiscard]] QString RestoreLogLine(const std::string& path, TRestoreOutcome outcome, const QString& reason);
