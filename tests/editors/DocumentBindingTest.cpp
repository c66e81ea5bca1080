/*
 * Checks that the TTextDocument bound to an HTML editor frame stays equal to what the editor
 * widget shows, through every kind of edit, an encoding change and a save. The fixture keeps a
 * mirror string rebuilt only from each Changed signal's position and removed and inserted counts.
 * A wrongly reported range therefore shows up as a mirror that differs from the widget's text.
 * ExpectInStep compares the document, the mirror, a snapshot and the widget, and checks the
 * counters the listener fills.
 */
#include "HTMLFrameFixture.h"
#include "editors/core/uTextDocument.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uHTMLPreview.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

/// An HTML editor frame and a listener that rebuilds the text from the document's change ranges
/// alone: it equals the editor's text only while every range is told right.
class DocumentBindingTest : public THTMLFrameFixture {
protected:
    TSourceEditor& Editor = *Frame.synEdit;
    TTextDocument& Document = Frame.Document();
    // Members are initialised in declaration order, so Document is already bound when the mirror
    // copies its starting text.
    std::string Mirror{Document.Text()};
    std::uint64_t LastRevision = Document.Revision();
    // Counts changes whose revision was not exactly one past the previous one, or did not equal
    // the document's revision by the time the signal fired.
    int RevisionGaps = 0;
    int ModifiedFlagsApart = 0;

    DocumentBindingTest() {
        // The connection has Frame as its context, so it ends when the frame is destroyed.
        QObject::connect(&Document, &TTextDocument::Changed, &Frame, [this](const TTextChange& change) {
            const std::string_view now = Document.Text();
            // Replays the change: Removed bytes at Position give way to the Inserted bytes now
            // found at the same place in the new text. For example, typing "ab" at 0 arrives as
            // Position 0, Removed 0, Inserted 2, and copies "ab" from the front of the new text.
            Mirror.replace(size_t(change.Position), size_t(change.Removed),
                           now.substr(size_t(change.Position), size_t(change.Inserted)));
            RevisionGaps += change.Revision != LastRevision + 1 || change.Revision != Document.Revision();
            LastRevision = change.Revision;
            // Counted rather than asserted, so a mismatch seen in the middle of a change is
            // reported at the next ExpectInStep.
            ModifiedFlagsApart += Document.IsModified() != Editor.isModified();
        });
    }

    // The editor's text as it shows it, asked of the widget itself.
    [[nodiscard]] std::string EditorText() const {
        // SCI_GETLENGTH counts bytes. The std::string already has room for a terminator at
        // data()[size()], which takes the NUL that SCI_GETTEXT writes within the length plus one
        // it is given.
        std::string text(size_t(Editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)), '\0');
        Editor.SendScintilla(QsciScintillaBase::SCI_GETTEXT, text.size() + 1, text.data());
        return text;
    }

    void ExpectInStep() {
        const std::string shown = EditorText();
        EXPECT_EQ(Document.Text(), shown);
        EXPECT_EQ(Mirror, shown);
        EXPECT_EQ(Document.Snapshot().Text(), shown);
        EXPECT_EQ(Document.Snapshot().Revision(), Document.Revision());
        EXPECT_EQ(Document.IsModified(), Editor.isModified());
        EXPECT_EQ(RevisionGaps, 0);
        EXPECT_EQ(ModifiedFlagsApart, 0);
    }

    void Type(const QString& text) {
        for (const QChar c : text) {
            // A key press that carries the character as text with no key code goes through the
            // editor's typing path, one insertion per character.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&Editor, &press);
        }
    }
};

struct TStep {
    const char* Name;
    std::function<void()> Run;
};

} // namespace

TEST_F(DocumentBindingTest, TheDocumentFollowsTypingUndoRedoAndEveryWayOfPuttingText) {
    // The file has CR LF breaks and ends in one. The last checks show that the trailing break does
    // not become an empty last line.
    const std::string page = Dir.Write("page.html", "<p>one</p>\r\n<p>two</p>\r\n");
    const TStep steps[] = {
        {"open", [&] { Frame.OpenFile(QString::fromStdString(page)); }},
        {"type", [&] { Type(QString::fromUtf8("ab\xc3\xa9")); }},
        {"return", [&] { QTest::keyClick(&Editor, Qt::Key_Return); }},
        {"backspace", [&] { QTest::keyClick(&Editor, Qt::Key_Backspace); }},
        {"select and type over",
         [&] {
             // Selects the first five bytes so that typing X replaces a range, which must be
             // reported with both its removed and inserted counts right.
             Editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0, 5);
             Type("X");
         }},
        {"undo", [&] { Editor.undo(); }},
        {"undo to the file",
         [&] {
             while (Editor.isUndoAvailable())
                 Editor.undo();
         }},
        {"redo", [&] { Editor.redo(); }},
        {"setText", [&] { Editor.setText("new\r\ntext"); }},
        {"insert", [&] { Frame.InsertText("<b>\n</b>"); }},
        {"replace all bytes", [&] { Editor.ReplaceAllBytes(std::string("a\0b", 3)); }},
        {"reload",
         [&] {
             // Rewriting the file before reloading makes the reload replace the whole text with
             // what is on disk.
             Dir.Write("page.html", "<p>changed on disk</p>\r\n");
             Frame.ReloadFromDisk();
         }},
    };
    // Checks after every step, so a divergence is traced to the step that caused it.
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Run();
        ExpectInStep();
    }
    EXPECT_EQ(Document.Path(), QString::fromStdString(page));
    EXPECT_EQ(Document.Text(), "<p>changed on disk</p>"); // a file opens no line after its last
    EXPECT_FALSE(Document.IsModified());
}

TEST_F(DocumentBindingTest, ALatin1FileIsHeldAsUtf8AndWrittenBackByteForByte) {
    // These lone high bytes are not valid UTF-8, so the file is read as Latin-1. Its text is held
    // as UTF-8, while FileBytes converts back.
    const std::string bytes = "<p>caf\xe9 cr\xe8me</p>\r\n";
    const std::string path = Dir.Write("latin1.html", bytes);
    QSignalSpy encoding(&Document, &TTextDocument::EncodingChanged);
    Frame.OpenFile(QString::fromStdString(path));
    ExpectInStep();
    EXPECT_FALSE(Document.IsUtf8());
    EXPECT_EQ(encoding.size(), 1);
    // Each high byte is held as two bytes, and the trailing CR LF is not part of the text.
    EXPECT_EQ(Document.Text(), "<p>caf\xc3\xa9 cr\xc3\xa8me</p>");
    EXPECT_EQ(Document.Snapshot().FileBytes(), bytes);

    Type(QString::fromUtf8("\xc3\xbc"));
    ExpectInStep();
    // The typed character comes back as a single byte in front of the original bytes, CR LF
    // included.
    EXPECT_EQ(Document.Snapshot().FileBytes(), "\xfc" + bytes);
}

TEST_F(DocumentBindingTest, ListenersSeeTheTextPathAndModifiedStateWithoutTheEditor) {
    const std::string path = Dir.Write("page.html", "<p>old</p>");
    Frame.OpenFile(QString::fromStdString(path));
    // A snapshot taken before typing keeps the old text afterwards.
    const TTextSnapshot opened = Document.Snapshot();
    QSignalSpy modified(&Document, &TTextDocument::ModifiedChanged);
    QSignalSpy renamed(&Document, &TTextDocument::PathChanged);

    Type("new");
    EXPECT_EQ(opened.Text(), "<p>old</p>");
    EXPECT_EQ(Document.Snapshot().Text(), "new<p>old</p>");
    EXPECT_TRUE(Frame.IsModified());
    ASSERT_EQ(modified.size(), 1);
    // The signal's first argument carries the new modified state.
    EXPECT_TRUE(modified.at(0).at(0).toBool());

    // The preview renders the document as it now is.
    ASSERT_TRUE(Frame.htmPreview->ShowPreview());
    // simplified() collapses the whitespace between the two rendered paragraphs into one blank.
    EXPECT_EQ(Frame.htmPreview->toPlainText().simplified(), "new old");

    const QString other = QString::fromStdString(Dir.Path("other.html"));
    ASSERT_TRUE(Frame.SaveFile(other));
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), other);
    EXPECT_EQ(Document.Snapshot().Path(), other);
    EXPECT_FALSE(Document.IsModified());
    // The second ModifiedChanged comes from the save clearing the flag.
    EXPECT_EQ(modified.size(), 2);
}
