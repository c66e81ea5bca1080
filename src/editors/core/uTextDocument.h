#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// One change of a document's text: at Position, Removed bytes gave way to Inserted bytes; the
/// text is now at Revision.
struct TTextChange {
    std::int64_t Position = 0;
    std::int64_t Removed = 0;
    std::int64_t Inserted = 0;
    std::uint64_t Revision = 0;

    friend bool operator==(const TTextChange&, const TTextChange&) = default;
};

/// A document's text, path and encoding at one revision. It never changes: copies are cheap and
/// may be handed to and read on any thread.
class TTextSnapshot {
public:
    TTextSnapshot();
    TTextSnapshot(std::string text, std::uint64_t revision, QString path, bool utf8);

    /// The text as the editor holds it: UTF-8, line breaks as they are, NULs included.
    [[nodiscard]] const std::string& Text() const { return FData->Text; }
    [[nodiscard]] std::uint64_t Revision() const { return FData->Revision; }
    [[nodiscard]] const QString& Path() const { return FData->Path; }
    [[nodiscard]] bool IsUtf8() const { return FData->Utf8; }
    /// The text as written to disk (TTextDocument::FileBytes).
    [[nodiscard]] std::string FileBytes(bool utf8 = false) const;

private:
    struct TData {
        std::string Text;
        std::uint64_t Revision = 0;
        QString Path;
        bool Utf8 = true;
    };
    std::shared_ptr<const TData> FData;
};

/// A text document apart from any window: its text (UTF-8, as the editor holds it), its file's
/// path, the encoding the file is written in, whether it differs from the file, and a revision
/// that every change of the text counts up. Changed tells each change's range, so that a
/// listener (recovery, the preview, a checker) never needs the editor widget.
///
/// The text lives in the document itself, or in an editor's buffer that an adapter attaches
/// (then the adapter reports each change with TextChanged). The document belongs to one thread;
/// work on another thread takes a Snapshot, which is copied at most once per revision.
class TTextDocument : public QObject {
    Q_OBJECT
public:
    explicit TTextDocument(QObject* parent = nullptr);

    /// The current text, without a copy; valid until the next change.
    [[nodiscard]] std::string_view Text() const;
    /// The text at this revision, shareable with other threads.
    [[nodiscard]] TTextSnapshot Snapshot() const;
    [[nodiscard]] std::uint64_t Revision() const { return FRevision; }

    [[nodiscard]] const QString& Path() const { return FPath; }
    void SetPath(const QString& path);
    /// The encoding the file is read from and written in: UTF-8, or else Latin-1.
    [[nodiscard]] bool IsUtf8() const { return FUtf8; }
    void SetUtf8(bool utf8);
    /// True while the text differs from what was last loaded or saved.
    [[nodiscard]] bool IsModified() const { return FModified; }
    void SetModified(bool modified);

    /// Edits the document's own text (not while a buffer is attached).
    void Replace(std::int64_t position, std::int64_t removed, std::string_view inserted);
    void SetText(std::string_view text) { Replace(0, std::int64_t(Text().size()), text); }

    /// The text as written to disk: each line followed by CR LF, the last included, in the file's
    /// encoding or in UTF-8. Characters Latin-1 cannot hold are written as character references
    /// ("&#8364;").
    [[nodiscard]] static std::string FileBytes(std::string_view text, bool utf8);
    /// The characters of text that Latin-1 cannot hold, each once, in order.
    [[nodiscard]] static QString NonLatin1Characters(std::string_view text);

    /// For the adapter of an editor: the text is read from buffer from now on.
    void AttachBuffer(std::function<std::string_view()> buffer);
    /// The buffer goes away: the document keeps a copy of its last text, or none.
    void DetachBuffer(bool keepText = true);
    /// For the adapter of an editor: its buffer changed so.
    void TextChanged(std::int64_t position, std::int64_t removed, std::int64_t inserted);

signals:
    /// The text changed; change.Revision is the new Revision().
    void Changed(const TTextChange& change);
    void PathChanged(const QString& path);
    void EncodingChanged(bool utf8);
    void ModifiedChanged(bool modified);

private:
    std::string FOwnText;
    std::function<std::string_view()> FBuffer;
    std::uint64_t FRevision = 0;
    QString FPath;
    bool FUtf8 = true;
    bool FModified = false;
    /// The last snapshot handed out; taken again only when the text, path or encoding changed.
    mutable std::optional<TTextSnapshot> FSnapshot;
};
