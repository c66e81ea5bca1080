#include "editors/core/uProjectReplace.h"

#include "storage/uFileIO.h"

#include <algorithm>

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
            if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; }))
                return std::nullopt;
            encoded = text.toLatin1().toStdString();
        } else {
            encoded = text.toStdString();
        }
        edits.push_back({match.Bytes, std::move(encoded)});
    }
    return edits;
}

std::string ApplyEdits(std::string_view bytes, const std::vector<TByteEdit>& edits) {
    std::string result;
    result.reserve(bytes.size());
    qsizetype done = 0;
    for (const TByteEdit& edit : edits) {
        result.append(bytes.substr(std::size_t(done), std::size_t(edit.Range.Start - done)));
        result.append(edit.Bytes);
        done = edit.Range.End;
    }
    result.append(bytes.substr(std::size_t(done)));
    return result;
}

TReplaceOutcome ReplaceInFile(const TSearchPattern& pattern, const QString& replaceText,
                              const TFileMatches& chosen) {
    TReplaceOutcome outcome;
    try {
        const std::string bytes = ReadFileBytes(chosen.Path);
        if (SearchDigest(bytes) != chosen.Digest) {
            outcome.Kind = TReplaceOutcome::TKind::ChangedSinceSearch;
            return outcome;
        }
        const std::optional<std::vector<TByteEdit>> edits =
            ReplacementEdits(pattern, replaceText, bytes, chosen.Encoding, chosen.Matches);
        if (!edits) {
            outcome.Kind = TReplaceOutcome::TKind::Unwritable;
            return outcome;
        }
        SaveFileAtomically(chosen.Path, ApplyEdits(bytes, *edits));
        outcome.Replacements = int(edits->size());
    } catch (const EFileError& error) {
        outcome.Kind = TReplaceOutcome::TKind::Failed;
        outcome.Reason = QString::fromStdString(error.what());
    }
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
    case TReplaceOutcome::TKind::Failed:
        return QStringLiteral("%1 - Not replaced (%2)").arg(file, outcome.Reason);
    }
    return file;
}
