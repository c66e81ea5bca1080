/*
 * Keeps a document's text either in its own string or read through an attached editor buffer,
 * counts up a revision on each text change, and caches one immutable snapshot. Any change to text,
 * path or encoding drops that snapshot, so the next Snapshot call copies afresh. Replace edits
 * only the own text and reports through TextChanged, the same route an editor adapter uses.
 * FileBytes turns text into disk bytes with CR LF line ends and, for Latin-1, character
 * references.
 */
#include "editors/core/uTextDocument.h"

#include "editors/core/uLineBreaks.h"
#include "publish/core/uTextLines.h"

#include <algorithm>
#include <stdexcept>

TTextSnapshot::TTextSnapshot() : FData(std::make_shared<const TData>()) {}

TTextSnapshot::TTextSnapshot(std::string text, std::uint64_t revision, QString path, bool utf8)
    : FData(std::make_shared<const TData>(TData{std::move(text), revision, std::move(path), utf8})) {}

std::string TTextSnapshot::FileBytes(bool utf8) const {
    // A snapshot of a Latin-1 document still yields UTF-8 when utf8 is passed; for a UTF-8
    // document the argument changes nothing.
    return TTextDocument::FileBytes(Text(), utf8 || IsUtf8());
}

TTextDocument::TTextDocument(QObject* parent) : QObject(parent) {}

std::string_view TTextDocument::Text() const {
    return FBuffer ? FBuffer() : std::string_view(FOwnText);
}

TTextSnapshot TTextDocument::Snapshot() const {
    // The text is copied only when no snapshot is cached; returned copies share the cached data.
    if (!FSnapshot)
        FSnapshot.emplace(std::string(Text()), FRevision, FPath, FUtf8);
    return *FSnapshot;
}

void TTextDocument::SetPath(const QString& path) {
    if (path == FPath)
        return;
    FPath = path;
    // The snapshot carries the path, so it must be taken again.
    FSnapshot.reset();
    emit PathChanged(FPath);
}

void TTextDocument::SetUtf8(bool utf8) {
    if (utf8 == FUtf8)
        return;
    FUtf8 = utf8;
    FSnapshot.reset();
    emit EncodingChanged(FUtf8);
}

void TTextDocument::SetModified(bool modified) {
    if (modified == FModified)
        return;
    FModified = modified;
    // The snapshot holds no modified flag, so it is kept.
    emit ModifiedChanged(FModified);
}

void TTextDocument::Replace(std::int64_t position, std::int64_t removed, std::string_view inserted) {
    if (FBuffer)
        throw std::logic_error("TTextDocument::Replace: the text is an editor's");
    // Summed in unsigned 64 bits so position plus removed cannot overflow; a range ending exactly
    // at the text's end is allowed.
    if (position < 0 || removed < 0 || std::uint64_t(position) + std::uint64_t(removed) > FOwnText.size())
        throw std::out_of_range("TTextDocument::Replace: range beyond the text");
    FOwnText.replace(std::size_t(position), std::size_t(removed), inserted);
    // Own edits count up the revision and emit Changed exactly as an adapter's reports do.
    TextChanged(position, removed, std::int64_t(inserted.size()));
}

void TTextDocument::AttachBuffer(std::function<std::string_view()> buffer) {
    FBuffer = std::move(buffer);
    // The own text is freed, since Text now reads only the buffer.
    FOwnText.clear();
    FOwnText.shrink_to_fit();
    FSnapshot.reset();
}

void TTextDocument::DetachBuffer(bool keepText) {
    if (!FBuffer)
        return;
    // The buffer is copied before it is dropped, because Text afterwards reads FOwnText.
    FOwnText = keepText ? std::string(FBuffer()) : std::string();
    FBuffer = nullptr;
    FSnapshot.reset();
}

void TTextDocument::TextChanged(std::int64_t position, std::int64_t removed, std::int64_t inserted) {
    ++FRevision;
    FSnapshot.reset();
    emit Changed(TTextChange{position, removed, inserted, FRevision});
}

std::string TTextDocument::FileBytes(std::string_view text, bool utf8) {
    std::string bytes = JoinLinesCrLf(SplitEditorLines(text));
    if (utf8)
        return bytes;
    std::string latin1;
    latin1.reserve(bytes.size());
    // The UTF-8 bytes are decoded to code points: U+00E9 becomes the single byte 0xE9, U+20AC
    // becomes "&#8364;".
    for (const char32_t c : QString::fromStdString(bytes).toUcs4()) {
        if (c <= 0xFF)
            latin1 += char(c);
        else
            latin1 += "&#" + std::to_string(c) + ';';
    }
    return latin1;
}

QString TTextDocument::NonLatin1Characters(std::string_view text) {
    QString found;
    // Only bytes from 0xC4 on start a character beyond U+00FF.
    if (std::none_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0xC4; }))
        return found;
    // Each character above U+00FF is added once, in first-seen order, by checking the growing
    // result.
    for (const char32_t c : QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (c > 0xFF && !found.contains(character))
            found += character;
    }
    return found;
}
