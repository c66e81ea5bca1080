/*
 * Checks the text document's behaviour. SetText sets the revision to 1 and each Replace counts it
 * up, with a Changed signal carrying the edited range. Path, encoding and modified properties
 * signal only on a real change. Snapshots keep their revision's text, path and encoding after
 * later edits and can be read on another thread. The file checks cover file bytes and an outside
 * buffer that is read in place.
 */
#include "editors/core/uTextDocument.h"

#include <QSignalSpy>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TEditCase {
    const char* Name;
    std::int64_t Position;
    std::int64_t Removed;
    const char* Inserted;
    const char* Expected;
};

// Collects, in order, the first argument of every Changed emission the spy recorded.
std::vector<TTextChange> Changes(const QSignalSpy& spy) {
    std::vector<TTextChange> changes;
    for (const QList<QVariant>& arguments : spy)
        changes.push_back(arguments.at(0).value<TTextChange>());
    return changes;
}

} // namespace

TEST(TextDocumentTest, EachEditCountsUpTheRevisionAndTellsItsRange) {
    // Each edit starts from the 11 characters of Hello world. For example, position 6 removing 5
    // and inserting "there, you" replaces world and is told as {6, 5, 10, 2}: position, removed,
    // inserted length and new revision.
    const TEditCase cases[] = {
        {"insert in the middle", 5, 0, ",", "Hello, world"},
        {"insert at the end", 11, 0, "!", "Hello world!"},
        {"delete", 0, 6, "", "world"},
        {"replace by something longer", 6, 5, "there, you", "Hello there, you"},
        {"replace by something shorter", 0, 11, "Hi", "Hi"},
        {"replace all by nothing", 0, 11, "", ""},
    };
    for (const TEditCase& edit : cases) {
        SCOPED_TRACE(edit.Name);
        TTextDocument document;
        document.SetText("Hello world");
        ASSERT_EQ(document.Revision(), 1u);
        QSignalSpy changed(&document, &TTextDocument::Changed);
        document.Replace(edit.Position, edit.Removed, edit.Inserted);
        EXPECT_EQ(document.Text(), edit.Expected);
        EXPECT_EQ(document.Revision(), 2u);
        const std::vector<TTextChange> expected = {
            {edit.Position, edit.Removed, std::int64_t(std::string_view(edit.Inserted).size()), 2}};
        EXPECT_EQ(Changes(changed), expected);
    }
}

// An edit may reach the end of the text but not pass it. On abc, removing 2 from 2 would end at 4,
// position 4 starts past the end, and -1 lies before the start. Each throws out_of_range with no
// change and no signal.
TEST(TextDocumentTest, AnEditBeyondTheTextIsRefusedAndChangesNothing) {
    TTextDocument document;
    document.SetText("abc");
    QSignalSpy changed(&document, &TTextDocument::Changed);
    EXPECT_THROW(document.Replace(2, 2, "x"), std::out_of_range);
    EXPECT_THROW(document.Replace(4, 0, "x"), std::out_of_range);
    EXPECT_THROW(document.Replace(-1, 0, "x"), std::out_of_range);
    EXPECT_EQ(document.Text(), "abc");
    EXPECT_EQ(document.Revision(), 1u);
    EXPECT_TRUE(changed.isEmpty());
}

TEST(TextDocumentTest, PathEncodingAndModifiedFlagTellTheirChangesOnce) {
    TTextDocument document;
    // Setting a value the document already holds emits nothing, so each spy sees only the first of
    // two equal calls.
    QSignalSpy path(&document, &TTextDocument::PathChanged);
    QSignalSpy encoding(&document, &TTextDocument::EncodingChanged);
    QSignalSpy modified(&document, &TTextDocument::ModifiedChanged);
    document.SetPath("/site/index.html");
    document.SetPath("/site/index.html");
    document.SetUtf8(false);
    document.SetUtf8(false);
    document.SetModified(true);
    document.SetModified(true);
    EXPECT_EQ(path.size(), 1);
    EXPECT_EQ(encoding.size(), 1);
    EXPECT_EQ(modified.size(), 1);
    EXPECT_EQ(document.Revision(), 0u); // the text itself did not change
}

TEST(TextDocumentTest, ASnapshotKeepsItsRevisionThroughLaterEditsAndIsTakenOncePerRevision) {
    TTextDocument document;
    document.SetPath("/site/a.html");
    document.SetText("first");
    // This snapshot is taken at revision 1. The later rename and encoding change leave the
    // revision at 2 but still give new snapshots with their own path and flag.
    const TTextSnapshot before = document.Snapshot();
    // Asked again without a change: the same text, not another copy.
    EXPECT_EQ(&document.Snapshot().Text(), &before.Text());

    document.Replace(0, 5, "second");
    const TTextSnapshot edited = document.Snapshot();
    document.SetPath("/site/b.html");
    const TTextSnapshot renamed = document.Snapshot();
    document.SetUtf8(false);
    const TTextSnapshot recoded = document.Snapshot();

    EXPECT_EQ(before.Text(), "first");
    EXPECT_EQ(before.Revision(), 1u);
    EXPECT_EQ(before.Path(), "/site/a.html");
    EXPECT_TRUE(before.IsUtf8());
    EXPECT_EQ(edited.Text(), "second");
    EXPECT_EQ(edited.Revision(), 2u);
    EXPECT_EQ(edited.Path(), "/site/a.html");
    EXPECT_EQ(renamed.Path(), "/site/b.html");
    EXPECT_TRUE(renamed.IsUtf8());
    EXPECT_EQ(recoded.Text(), "second");
    EXPECT_EQ(recoded.Revision(), 2u);
    EXPECT_EQ(recoded.Path(), "/site/b.html");
    EXPECT_FALSE(recoded.IsUtf8());
}

TEST(TextDocumentTest, SnapshotsAreReadOnAnotherThreadAfterTheDocumentWentOn) {
    TTextDocument document;
    document.SetPath("/site/big.html");
    // 1 << 20 is 1,048,576 bytes. The worker's snapshot must still give all of them after 200
    // edits, with revision 1 against the document's 201 = 1 + 200.
    const std::string text(1 << 20, 'a');
    document.SetText(text);
    std::promise<void> edited;
    std::string seen;
    QString seenPath;
    std::uint64_t seenRevision = 0;
    // The worker holds the only reference to the snapshot once the document has moved on.
    std::thread worker([snapshot = document.Snapshot(), done = edited.get_future(), &seen, &seenPath,
                        &seenRevision]() mutable {
        done.wait();
        seen = snapshot.Text();
        seenPath = snapshot.Path();
        seenRevision = snapshot.Revision();
    });
    for (int i = 0; i < 200; ++i) {
        document.Replace(0, 1, "b");
        (void)document.Snapshot();
    }
    document.SetPath("/site/other.html");
    edited.set_value();
    worker.join();
    EXPECT_EQ(seen, text);
    EXPECT_EQ(seenPath, "/site/big.html");
    EXPECT_EQ(seenRevision, 1u);
    EXPECT_EQ(document.Revision(), 201u);
}

TEST(TextDocumentTest, FileBytesEndEveryLineWithCrLfInTheFilesEncoding) {
    const std::string text = "caf\xc3\xa9\nline\r\n\xe2\x82\xac";
    // A lone LF becomes CR LF, an existing CR LF stays, and the last line, which has none, gets
    // one. Without UTF-8, a character Latin-1 can hold becomes one byte and one it cannot becomes
    // a numeric character reference.
    EXPECT_EQ(TTextDocument::FileBytes(text, true), "caf\xc3\xa9\r\nline\r\n\xe2\x82\xac\r\n");
    EXPECT_EQ(TTextDocument::FileBytes(text, false), "caf\xe9\r\nline\r\n&#8364;\r\n");
    EXPECT_EQ(TTextDocument::NonLatin1Characters(text), QString::fromUtf8("\xe2\x82\xac"));
    EXPECT_EQ(TTextDocument::NonLatin1Characters("caf\xc3\xa9"), QString());

    TTextDocument document;
    document.SetText(text);
    document.SetUtf8(false);
    // A snapshot's FileBytes follows the document's encoding unless told otherwise; passing true
    // writes UTF-8.
    EXPECT_EQ(document.Snapshot().FileBytes(), "caf\xe9\r\nline\r\n&#8364;\r\n");
    EXPECT_EQ(document.Snapshot().FileBytes(true), "caf\xc3\xa9\r\nline\r\n\xe2\x82\xac\r\n");
}

TEST(TextDocumentTest, AnAttachedBufferIsReadInPlaceAndCopiedWhenItGoes) {
    TTextDocument document;
    std::string buffer = "one";
    // While a buffer is attached, Text points into it and Replace throws logic_error. The owner
    // reports its own edits with TextChanged, here four characters inserted at 3. DetachBuffer
    // keeps a copy, so later changes to the buffer no longer show.
    document.AttachBuffer([&buffer] { return std::string_view(buffer); });
    EXPECT_EQ(document.Text().data(), buffer.data());
    EXPECT_THROW(document.Replace(0, 0, "x"), std::logic_error);

    buffer = "one two";
    document.TextChanged(3, 0, 4);
    EXPECT_EQ(document.Snapshot().Text(), "one two");
    document.DetachBuffer();
    buffer = "gone";
    EXPECT_EQ(document.Text(), "one two");
}
