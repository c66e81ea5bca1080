// The recovery files: their format, the ordered writer thread, the instance locks and the
// debounce that decides when unsaved text is kept.
#include "editors/core/uDebounce.h"
#include "editors/core/uRecoveryStore.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

QStringList Entries(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(RecoveryFileTest, KeepsEveryFieldAndByteThroughARoundTrip) {
    struct TCase {
        const char* Name;
        TRecoveryDocument Document;
    };
    const TCase cases[] = {
        {"untitled HTML", {"", "Untitled", TRecoveryDocument::TKind::HTML, true, "", "", "<p>hi</p>\r\n"}},
        {"Latin-1 script",
         {"/s/a.js", "a.js", TRecoveryDocument::TKind::Script, false, "", "", "caf\xC3\xA9"}},
        // A header line break or "%" in a path, an empty line and a NUL in the text.
        {"awkward bytes",
         {"/s/odd\nname%20: x.html", "odd\nname%20: x.html", TRecoveryDocument::TKind::HTML, true,
          "2026-01-02T03:04:05Z", "instance-1-a", "a\n\nb\0c\r\n\r\n"s}},
    };
    for (const TCase& c : cases) {
        const std::optional<TRecoveryDocument> back = ParseRecoveryFile(FormatRecoveryFile(c.Document));
        ASSERT_TRUE(back) << c.Name;
        EXPECT_EQ(back->Path, c.Document.Path) << c.Name;
        EXPECT_EQ(back->Caption, c.Document.Caption) << c.Name;
        EXPECT_EQ(back->Kind, c.Document.Kind) << c.Name;
        EXPECT_EQ(back->Utf8, c.Document.Utf8) << c.Name;
        EXPECT_EQ(back->Time, c.Document.Time) << c.Name;
        EXPECT_EQ(back->Instance, c.Document.Instance) << c.Name;
        EXPECT_EQ(back->Text, c.Document.Text) << c.Name;
    }
    // Not a recovery file; a newer version's; one cut short (its text shorter than its header says).
    const std::string whole = FormatRecoveryFile(cases[0].Document);
    for (const std::string& junk :
         {""s, "<html>\n\n"s, "Quorvel recovery 1\nPath: x\n"s, "Quorvel recovery 1\nno colon\n\n"s,
          "Quorvel recovery 2\nPath: \n\ntext"s, whole.substr(0, whole.size() - 1),
          "Quorvel recovery 1\nLength: x\n\n"s})
        EXPECT_FALSE(ParseRecoveryFile(junk)) << junk;

    // The files of earlier versions, without a length, are still read.
    const std::optional<TRecoveryDocument> earlier =
        ParseRecoveryFile("Quorvel recovery 1\nPath: %2Fs%2Fa.html\nKind: HTML\n\n<p>a</p>");
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->Path, "/s/a.html");
    EXPECT_EQ(earlier->Text, "<p>a</p>");
}

TEST(RecoveryStoreTest, WritesInOrderAndARemovalComesAfterTheWritesBeforeIt) {
    TTestDir dir;
    TRecoveryStore store(dir.Path("Recovery"));
    const std::string kept = store.NewDocumentFile();
    const std::string removed = store.NewDocumentFile();
    ASSERT_NE(kept, removed);
    TRecoveryDocument document;
    for (int i = 0; i < 50; ++i) {
        document.Text = std::string(size_t(20000 - i * 100), 'x') + std::to_string(i);
        store.Write(kept, document);
        store.Write(removed, document);
    }
    store.Remove(removed);
    store.WaitForWrites();
    const std::optional<TRecoveryDocument> last = ParseRecoveryFile(ReadBytes(kept));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Text, std::string(20000 - 49 * 100, 'x') + "49");
    EXPECT_EQ(last->Instance, store.Instance());
    EXPECT_FALSE(FileExists(removed));
}

TEST(RecoveryStoreTest, ACleanEndLeavesNothingAndAFolderWithTextIsKept) {
    TTestDir dir;
    const std::string root = dir.Path("Recovery");
    {
        TRecoveryStore store(root);
        EXPECT_EQ(Entries(root), Sorted({QString::fromStdString(store.Instance()),
                                         QString::fromStdString(store.Instance() + ".lock")}));
        const std::string file = store.NewDocumentFile();
        store.Write(file, {});
        store.Remove(file);
    }
    EXPECT_TRUE(Entries(root).isEmpty()) << Entries(root).join(' ').toStdString();

    // The user's alone: nothing for the group or others.
    EXPECT_EQ(int(QFileInfo(QString::fromStdString(root)).permissions()) & 0x0077, 0);

    std::string left;
    {
        TRecoveryStore store(root);
        left = store.NewDocumentFile();
        store.Write(left, {});
    }
    EXPECT_TRUE(FileExists(left));
}

// Two stores in one process stand for two running instances: each holds its lock.
TEST(RecoveryStoreTest, ARunningInstanceIsNeverTakenAndAnEndedOneIsTakenOnce) {
    TTestDir dir;
    const std::string root = dir.Path("Recovery");
    TRecoveryStore mine(root);
    auto other = std::make_unique<TRecoveryStore>(root);
    TRecoveryDocument document;
    document.Text = "other's text";
    const std::string file = other->NewDocumentFile();
    other->Write(file, document);
    other->WaitForWrites();

    EXPECT_TRUE(TOrphanedRecovery(root, mine.Instance()).Documents().empty());
    EXPECT_TRUE(FileExists(file));

    other.reset(); // ends without removing its file, its lock released
    TOrphanedRecovery orphans(root, mine.Instance());
    ASSERT_EQ(orphans.Documents().size(), 1u);
    EXPECT_EQ(orphans.Documents()[0].File, file);
    EXPECT_EQ(orphans.Documents()[0].Document.Text, "other's text");
    // Taken: a third instance starting now does not see them too.
    TRecoveryStore third(root);
    EXPECT_TRUE(TOrphanedRecovery(root, third.Instance()).Documents().empty());

    orphans.DeleteAll();
    EXPECT_EQ(Entries(root), Sorted({QString::fromStdString(mine.Instance()),
                                     QString::fromStdString(mine.Instance() + ".lock"),
                                     QString::fromStdString(third.Instance()),
                                     QString::fromStdString(third.Instance() + ".lock")}));
}

// A link named like an instance, and in an ended instance's folder a link, files it cannot offer
// and files not its own: only the offered recovery files are deleted, and nothing is read or
// deleted through a link.
TEST(RecoveryStoreTest, AnEndedInstanceLosesOnlyItsOfferedFilesAndNoLinkIsFollowed) {
    namespace fs = std::filesystem;
    TTestDir dir;
    const std::string root = dir.Path("Recovery");
    TRecoveryStore mine(root);
    TRecoveryDocument document;
    document.Text = "a text to offer";
    const std::string offerable = FormatRecoveryFile(document);

    // The user's folder, holding a page and a file that reads as a recovery file.
    const std::string userPage = dir.Write("user/page.html", "<p>the user's page</p>");
    const std::string userLookalike = dir.Write("user/document-1.recovery", offerable);
    fs::create_directory_symlink(dir.Path("user"), root + "/instance-9-link");
    // A folder whose lock is a link is no instance of ours either.
    const std::string lockLinked = dir.Write("Recovery/instance-8-locklink/document-1.recovery", offerable);
    fs::create_symlink(userPage, root + "/instance-8-locklink.lock");

    const std::string gone = root + "/instance-1-gone";
    const std::string offered = dir.Write("Recovery/instance-1-gone/document-1.recovery", offerable);
    const std::string newer = dir.Write("Recovery/instance-1-gone/document-2.recovery",
                                        "Quorvel recovery 2\nPath: \n\nnewer format");
    const std::string cutShort =
        dir.Write("Recovery/instance-1-gone/document-3.recovery", offerable.substr(0, offerable.size() - 3));
    const std::string link = gone + "/document-4.recovery";
    fs::create_symlink(userLookalike, link);
    const std::string notOurs = dir.Write("Recovery/instance-1-gone/notes.txt", "notes");
    const std::string nested = dir.Write("Recovery/instance-1-gone/sub/document-5.recovery", offerable);

    TOrphanedRecovery orphans(root, mine.Instance());
    std::vector<std::string> offeredFiles;
    for (const TOrphanedRecovery::TEntry& entry : orphans.Documents())
        offeredFiles.push_back(entry.File);
    EXPECT_EQ(offeredFiles, std::vector<std::string>({offered}));
    EXPECT_EQ(orphans.Kept(), std::vector<std::string>({newer, cutShort, link}));

    orphans.DeleteAll();
    EXPECT_FALSE(FileExists(offered));
    for (const std::string& file : {newer, cutShort, notOurs, nested, lockLinked, userPage, userLookalike})
        EXPECT_TRUE(FileExists(file)) << file;
    EXPECT_EQ(ReadBytes(userPage), "<p>the user's page</p>");
    for (const std::string& kept : {link, root + "/instance-9-link", root + "/instance-8-locklink.lock"})
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kept))) << kept;
    EXPECT_EQ(Entries(dir.Path("user")), QStringList({"document-1.recovery", "page.html"}));

    // Emptied of what it cannot offer, the folder goes at the next start.
    for (const std::string& file : {newer, cutShort, link, notOurs, nested})
        fs::remove(file);
    fs::remove(gone + "/sub");
    TOrphanedRecovery empty(root, mine.Instance());
    EXPECT_TRUE(empty.Documents().empty());
    EXPECT_TRUE(empty.Kept().empty());
    empty.DeleteAll();
    EXPECT_FALSE(fs::exists(gone));
}

TEST(DebounceTest, FiresOnceAfterAPauseAndAtTheLatestAfterTheLongestDelay) {
    // A pause: one Due for many changes.
    TDebounce pause(30, 60000);
    QSignalSpy pauseDue(&pause, &TDebounce::Due);
    for (int i = 0; i < 5; ++i)
        pause.Touch();
    ASSERT_TRUE(pauseDue.wait(5000));
    EXPECT_FALSE(pauseDue.wait(100));
    EXPECT_EQ(pauseDue.count(), 1);

    // Changes that never pause: Due all the same, while they go on.
    TDebounce busy(60000, 80);
    QSignalSpy busyDue(&busy, &TDebounce::Due);
    QTimer typing;
    typing.setInterval(10);
    QObject::connect(&typing, &QTimer::timeout, &busy, &TDebounce::Touch);
    typing.start();
    ASSERT_TRUE(busyDue.wait(5000));
    ASSERT_TRUE(busyDue.wait(5000)); // and again for the changes after the first
    EXPECT_EQ(busyDue.count(), 2);

    // Cancelled: nothing.
    TDebounce cancelled(10, 20);
    QSignalSpy cancelledDue(&cancelled, &TDebounce::Due);
    cancelled.Touch();
    cancelled.Cancel();
    EXPECT_FALSE(cancelledDue.wait(100));
}

} // namespace
