/*
 * Carries out Replace in Project on files that are not open, and can undo it. ReplaceInFile reads
 * the file again and compares its digest with the one the search recorded. It then builds byte
 * edits for the chosen matches, splices them in and saves atomically, keeping the original bytes
 * and the digest of what it wrote. RestoreReplacedFile uses these to write the original back only
 * while the file still holds exactly the bytes written. Both check again that the path is a plain
 * regular file just before writing.
 */
#include "editors/core/uProjectReplace.h"

#include "storage/uFileIO.h"

#include <algorithm>
#include <filesystem>

std::optional<std::vector<TByteEdit>> ReplacementEdits(const TSearchPattern& pattern,
                                                       const QString& replaceText, std::string_view bytes,
                                                       TTextEncoding encoding,
                                                       const std::vector<TSearchMatch>& chosen) {
    // Captured groups are taken from the decoded text; a plain replace needs none.
    const QString decoded = pattern.Options().RegularExpression ? DecodeText(bytes, encoding) : QString();
    std::vector<TByteEdit> edits;
    edits.reserve(chosen.size());
    for (const TSearchMatch& match : chosen) {
        const QString text = pattern.Replacement(replaceText, decoded, match);
        std::string encoded;
        if (encoding == TTextEncoding::Latin1) {
            // Latin-1 holds only U+0000 to U+00FF; a single character above that, for example
            // U+20AC, makes the whole file unwritable instead of giving a lossy replacement.
            if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; }))
                return std::nullopt;
            encoded = text.toLatin1().toStdString();
        } else {
            encoded = text.toStdString();
        }
        // Each edit keeps its match's byte range in the original bytes, so the edits follow the
        // order of chosen and ApplyEdits can splice them in one pass.
        edits.push_back({match.Bytes, std::move(encoded)});
    }
    return edits;
}

std::string ApplyEdits(std::string_view bytes, const std::vector<TByteEdit>& edits) {
    std::string result;
    result.reserve(bytes.size());
    qsizetype done = 0;
    for (const TByteEdit& edit : edits) {
        // Copies the untouched bytes from the previous edit's end up to this edit's start, which
        // requires sorted, non-overlapping edits. Example: "abcdef" with edit {2,4} to "XY"
        // appends "ab", then "XY", sets done to 4, and the tail adds "ef", giving "abXYef". With
        // no edits the result is a copy of bytes.
        result.append(bytes.substr(std::size_t(done), std::size_t(edit.Range.Start - done)));
        result.append(edit.Bytes);
        done = edit.Range.End;
    }
    result.append(bytes.substr(std::size_t(done)));
    return result;
}

namespace {

/// True when path is a regular file itself, not a link to one.
bool IsPlainRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(FsPath(path), error));
}

} // namespace

TReplaceOutcome ReplaceInFile(const TSearchPattern& pattern, const QString& replaceText,
                              const TFileMatches& chosen) {
    TReplaceOutcome outcome;
    // symlink_status does not follow links, so a link is rejected here even when it points at a
    // regular file.
    if (!IsPlainRegularFile(chosen.Path)) {
        outcome.Kind = TReplaceOutcome::TKind::NotRegular;
        return outcome;
    }
    // The bytes are read from disk again rather than taken from the search, so the digest check
    // below sees the file as it is now.
    TFileRead read = ReadSearchedFile(chosen.Path);
    switch (read.Kind) {
    case TFileRead::TKind::Read:
        break;
    case TFileRead::TKind::NotRegular:
        outcome.Kind = TReplaceOutcome::TKind::NotRegular;
        return outcome;
    case TFileRead::TKind::TooLarge: // it has grown since the search
        outcome.Kind = TReplaceOutcome::TKind::ChangedSinceSearch;
        return outcome;
    case TFileRead::TKind::Failed:
        outcome.Kind = TReplaceOutcome::TKind::Failed;
        outcome.Reason = read.Reason;
        return outcome;
    }
    // The digest covers the hash and size of the whole file, so any change since the search skips
    // the file, even one far from the matches; the recorded byte ranges fit only those exact
    // bytes.
    if (SearchDigest(read.Bytes) != chosen.Digest) {
        outcome.Kind = TReplaceOutcome::TKind::ChangedSinceSearch;
        return outcome;
    }
    const std::optional<std::vector<TByteEdit>> edits =
        ReplacementEdits(pattern, replaceText, read.Bytes, chosen.Encoding, chosen.Matches);
    if (!edits) {
        outcome.Kind = TReplaceOutcome::TKind::Unwritable;
        return outcome;
    }
    std::string replaced = ApplyEdits(read.Bytes, *edits);
    // A link or a FIFO put in its place while it was read is not written through.
    if (!IsPlainRegularFile(chosen.Path)) {
        outcome.Kind = TReplaceOutcome::TKind::NotRegular;
        return outcome;
    }
    try {
        SaveFileAtomically(chosen.Path, replaced);
    } catch (const EFileError& error) {
        outcome.Kind = TReplaceOutcome::TKind::Failed;
        outcome.Reason = QString::fromStdString(error.what());
        return outcome;
    }
    outcome.Replacements = int(edits->size());
    // Kept pairs the bytes from before the replace with the digest of the bytes written;
    // RestoreReplacedFile checks the file against that digest before putting the original back.
    outcome.Kept = {chosen.Path, std::move(read.Bytes), SearchDigest(replaced)};
    return outcome;
}

QString ReplaceLogLine(const std::string& path, const TReplaceOutcome& outcome) {
    const QString file = QString::fromStdString(path);
    switch (outcome.Kind) {
    case TReplaceOutcome::TKind::Replaced:
        return QStringLiteral("%1 - %2 replacement%3")
            .arg(file)
            .arg(outcome.Replacements)
            .arg(outcome.Replacements == 1 ? "" : "s");
    case TReplaceOutcome::TKind::ChangedSinceSearch:
        return QStringLiteral("%1 - Changed since the search, not replaced").arg(file);
    case TReplaceOutcome::TKind::Unwritable:
        return QStringLiteral(
                   "%1 - The replacement has characters the file's encoding cannot hold, not replaced")
            .arg(file);
    case TReplaceOutcome::TKind::NotRegular:
        return QStringLiteral("%1 - Not a regular file (a link, a FIFO or a device), not replaced").arg(file);
    case TReplaceOutcome::TKind::Failed:
        return QStringLiteral("%1 - Not replaced (%2)").arg(file, outcome.Reason);
    }
    return file;
}

TRestoreOutcome RestoreReplacedFile(const TReplacedFile& file, QString& reason) {
    if (!IsPlainRegularFile(file.Path)) {
        std::error_code error;
        // A file deleted since is not made again.
        return std::filesystem::exists(std::filesystem::symlink_status(FsPath(file.Path), error))
                   ? TRestoreOutcome::NotRegular
                   : TRestoreOutcome::ChangedSince;
    }
    const TFileRead read = ReadSearchedFile(file.Path);
    switch (read.Kind) {
    case TFileRead::TKind::Read:
        break;
    case TFileRead::TKind::NotRegular:
        return TRestoreOutcome::NotRegular;
    case TFileRead::TKind::TooLarge:
        return TRestoreOutcome::ChangedSince;
    case TFileRead::TKind::Failed:
        reason = read.Reason;
        return TRestoreOutcome::Failed;
    }
    // A file edited after the replace no longer matches Written and is left alone, so putting it
    // back never overwrites later work.
    if (SearchDigest(read.Bytes) != file.Written)
        return TRestoreOutcome::ChangedSince;
    // Checked again after the read, as in ReplaceInFile, so a link or FIFO swapped in meanwhile is
    // not written through.
    if (!IsPlainRegularFile(file.Path))
        return TRestoreOutcome::NotRegular;
    try {
        SaveFileAtomically(file.Path, file.Original);
    } catch (const EFileError& error) {
        reason = QString::fromStdString(error.what());
        return TRestoreOutcome::Failed;
    }
    return TRestoreOutcome::Restored;
}

QString RestoreLogLine(const std::string& path, TRestoreOutcome outcome, const QString& reason) {
    const QString file = QString::fromStdString(path);
    switch (outcome) {
    case TRestoreOutcome::Restored:
        return QStringLiteral("%1 - Put back as it was before Replace in Project").arg(file);
    case TRestoreOutcome::ChangedSince:
        return QStringLiteral("%1 - Changed since Replace in Project, left as it is").arg(file);
    case TRestoreOutcome::NotRegular:
        return QStringLiteral("%1 - No longer a regular file, left as it is").arg(file);
    case TRestoreOutcome::Failed:
        return QStringLiteral("%1 - Not put back (%2)").arg(file, reason);
    }
    return file;
}
