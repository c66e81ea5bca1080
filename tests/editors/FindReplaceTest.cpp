/*
 * Tests the text search behind Find and Replace, and the dialogs that drive it on an editor. The
 * first part checks TTextSearch against a slow reference that spells the document out as
 * upper-cased code points, with every line break of any form counted as CR LF. It also checks the
 * one-pass Replace All against search and replace repeated one match at a time. The second part
 * drives TFindReplace through its Find and Replace dialogs on a bare editor bound to a document,
 * with a scripted platform collecting the message boxes. Then it does the same on full editor
 * frames sharing one fake host.
 */
#include "FakeEditorHost.h"
#include "QtPrinters.h"
#include "editors/core/uTextDocument.h"
#include "editors/core/uTextSearch.h"
#include "editors/uDocumentBinding.h"
#include "editors/uFindDialog.h"
#include "editors/uFindReplace.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uFrameScriptEditor.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>

// ---------------------------------------------------------------------------
// The search over the document text.

namespace {

// Passes the literal's bytes through as they are, as a std::string.
std::string Utf8(const char* text) {
    return text;
}

/// The document text spelled out: every character with the bytes a match starting
/// or ending on it covers; every line break as CR LF; no break after the last line.
struct TSpelledText {
    // One upper-cased code point per character, with the two characters CR and LF for every break,
    // whatever its form in the bytes.
    std::u32string Upper;
    // These are byte offsets. A match starting at spelled character i begins at Begin[i], and one
    // ending on it ends at End[i].
    std::vector<qsizetype> Begin, End;
};

TSpelledText Spell(const std::string& bytes) {
    TSpelledText t;
    const QString text = QString::fromUtf8(bytes);
    qsizetype offset = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // Each break is spelled as two characters. For a lone CR or LF both halves share its one
        // byte: an LF at offset 2 gives Begin 2, 3 and End 3, 3, so a match ending on either half
        // ends after the LF. A CR LF at 2 gives Begin 2, 3 and End 3, 4.
        if (c == u'\r' || c == u'\n') {
            const bool pair = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
            t.Upper += U"\r\n";
            t.Begin.insert(t.Begin.end(), {offset, offset + 1});
            t.End.insert(t.End.end(), {offset + 1, offset + (pair ? 2 : 1)});
            offset += pair ? 2 : 1;
            i += pair ? 2 : 1;
            continue;
        }
        // Joins a surrogate pair into one code point, taking the low half from the unit right
        // after the high one.
        const char32_t cp =
            text.at(i).isHighSurrogate() ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        const qsizetype units = cp > 0xFFFF ? 2 : 1;
        // Re-encodes just this character to learn how many document bytes it took. That is 2 for a
        // two-byte UTF-8 character, or 4 for one outside the BMP, which also spans two UTF-16
        // units.
        const qsizetype length = text.mid(i, units).toUtf8().size();
        // QChar::toUpper maps one code point to one, so no character grows into two when
        // upper-cased.
        t.Upper += QChar::toUpper(cp);
        t.Begin.push_back(offset);
        t.End.push_back(offset + length);
        offset += length;
        i += units;
    }
    return t;
}

/// The plain search: upper-case both, find the text from searchStart on.
std::optional<TTextMatch> PlainFind(const std::string& doc, const std::string& find, qint64 searchStart) {
    const TSpelledText t = Spell(doc);
    const TSpelledText f = Spell(find);
    // An empty find text is never found, and a start past the last spelled character leaves
    // nothing to search.
    if (f.Upper.empty() || searchStart > qint64(t.Upper.size()))
        return std::nullopt;
    // searchStart is a zero-based index into the spelled text, while the Position returned is
    // one-based.
    const std::size_t at = t.Upper.find(f.Upper, std::size_t(searchStart));
    if (at == std::u32string::npos)
        return std::nullopt;
    const auto n = qint64(f.Upper.size());
    // The range runs from the first matched character's Begin to the last one's End. For example,
    // "c" in "ab\r\ncd" is at index 4, giving Position 5 and bytes 4 to 5, as in the first case
    // below.
    return TTextMatch{{t.Begin[at], t.End[at + std::size_t(n) - 1]}, qint64(at) + 1, n};
}

struct TReplaceResult {
    std::string Text;
    qsizetype Count = 0;
};

/// Replace All as one search and one replacement after the other, each search
/// starting right behind the previous replacement.
TReplaceResult RepeatedReplace(std::string doc, const std::string& find, const std::string& replacement,
                               qint64 searchStart) {
    qsizetype count = 0;
    // Each round searches the text as it now is, after the earlier replacements.
    while (const std::optional<TTextMatch> match = PlainFind(doc, find, searchStart)) {
        doc.replace(std::size_t(match->Bytes.Start), std::size_t(match->Bytes.End - match->Bytes.Start),
                    replacement);
        // The next search starts at the text position just past the inserted replacement,
        // converted from its byte offset, so a replacement is never searched within.
        searchStart = DocumentTextPosition(doc, match->Bytes.Start + qsizetype(replacement.size()),
                                           TTextEncoding::Utf8);
        // Caps the rounds above any number of matches the text could hold, so a search that keeps
        // finding ends with a count the comparison rejects instead of looping forever.
        if (++count > qsizetype(doc.size()) + 10)
            break; // endless: the comparison below fails
    }
    return {doc, count};
}

TReplaceResult LinearReplace(const std::string& doc, const std::string& find, const std::string& replacement,
                             qint64 searchStart) {
    // The one-pass search also gets the replacement text. The tests below show that a replacement
    // can change which later breaks still match, and ReplaceRanges then applies all the ranges at
    // once.
    const std::vector<TByteRange> ranges =
        TTextSearch(find, TTextEncoding::Utf8).FindAllForReplace(doc, searchStart, replacement);
    return {ReplaceRanges(doc, ranges, replacement), qsizetype(ranges.size())};
}

} // namespace

TEST(TextSearchTest, PositionsCountCharactersAndTwoForEveryLineBreak) {
    struct TCase {
        const char* Doc;
        const char* Find;
        qint64 SearchStart;
        qint64 Position; // 0: not found
        TByteRange Bytes;
    };
    // Positions count characters with every break as two. For example, "x" after "é中😀\n" is at 6:
    // three characters, two for the break, then x. Its bytes start at 10, because those characters
    // take 2, 3 and 4 bytes, and the LF takes one more.
    const TCase cases[] = {
        {"ab\r\ncd", "c", 0, 5, {4, 5}},
        {"ab\ncd", "c", 0, 5, {3, 4}},
        {"ab\rcd", "c", 0, 5, {3, 4}},
        {"ab\n\ncd", "C", 0, 7, {4, 5}},
        {"Cat cat CAT", "cat", 3, 5, {4, 7}},
        {"Cat cat CAT", "cat", 11, 0, {}},
        {"é中😀\nxÉ", "x", 0, 6, {10, 11}},
        {"é中😀\nxÉ", "é", 1, 7, {11, 13}},
        {"é中😀\nxÉ", "😀", 0, 3, {5, 9}},
        {"ÿ straße", "Ÿ STRASSE", 0, 0, {}}, // one character for one: no "SS" for "ß"
        {"ab\ncd", "b\r\nc", 0, 2, {1, 4}},  // a line break in the find text is the document's break
        {"ab\ncd", "b\nc", 0, 2, {1, 4}},
        {"ab\ncd", "d\r\n", 0, 0, {}}, // the break after the last line is not the editor's
        {"abc", "", 0, 0, {}},
        {"aaab", "aab", 0, 2, {1, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Doc) + " / " + c.Find);
        const std::optional<TTextMatch> match =
            TTextSearch(c.Find, TTextEncoding::Utf8).Find(c.Doc, c.SearchStart);
        ASSERT_EQ(match.has_value(), c.Position != 0);
        if (!match)
            continue;
        EXPECT_EQ(match->Position, c.Position);
        EXPECT_EQ(match->Bytes, c.Bytes);
        // NextSearchStart is Position plus Length minus one, which equals the zero-based index
        // just past the match. For "c" at Position 5 that is 5.
        EXPECT_EQ(match->NextSearchStart(), c.Position + match->Length - 1);
    }
}

TEST(TextSearchTest, Latin1EditorsHoldOneByteForEachCharacter) {
    // In a Latin-1 editor each byte is a whole character, so a match on a high byte covers exactly
    // that one byte.
    const std::string doc = "caf\xE9\nCAF\xC9";
    const TTextSearch search(Utf8("É"), TTextEncoding::Latin1);
    const std::optional<TTextMatch> first = search.Find(doc, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Position, 4);
    EXPECT_EQ(first->Bytes, (TByteRange{3, 4}));
    // Resuming from the first match's NextSearchStart finds the second match, after the break,
    // with case ignored.
    EXPECT_EQ(search.Find(doc, first->NextSearchStart())->Bytes, (TByteRange{8, 9}));
    // The result is the number of characters before the offset. All 9 bytes come before offset 9,
    // with the LF counted twice, giving 10.
    EXPECT_EQ(DocumentTextPosition(doc, 9, TTextEncoding::Latin1), 10);
}

TEST(TextSearchTest, DocumentTextPositionCountsBreaksAsTwo) {
    const std::string doc = "é\r\nb\nc\rd";
    // The two bytes of é are one character.
    EXPECT_EQ(DocumentTextPosition(doc, 2, TTextEncoding::Utf8), 1);
    EXPECT_EQ(DocumentTextPosition(doc, 3, TTextEncoding::Utf8), 2); // between CR and LF
    EXPECT_EQ(DocumentTextPosition(doc, 4, TTextEncoding::Utf8), 3);
    // Offset 6 comes after é, CR LF, b and LF: 1 + 2 + 1 + 2.
    EXPECT_EQ(DocumentTextPosition(doc, 6, TTextEncoding::Utf8), 6);
    EXPECT_EQ(DocumentTextPosition(doc, 8, TTextEncoding::Utf8), 9);
    // An offset past the end gives the count for the whole text.
    EXPECT_EQ(DocumentTextPosition(doc, 100, TTextEncoding::Utf8), 10);
}

// The one-pass Replace All against searches and replacements one after the other,
// and the search against the plain search over the spelled-out document text.
TEST(TextSearchTest, OnePassReplaceAllEqualsRepeatedSearchAndReplace) {
    // The pieces mix case, multi-byte characters and all three break forms. Pieces that meet can
    // therefore form new breaks, as when a CR piece is followed by an LF piece.
    const std::vector<std::string> docPieces = {"a", "A", "b", "é", "É", "中", "😀", "\r", "\n", "\r\n", " "};
    const std::vector<std::string> findPieces = {"a", "A", "b", "é", "中", "\r\n", "\n", "😀"};
    const std::vector<std::string> replacePieces = {"a", "x", "é", "\r", "\n", "\r\n"};
    // A fixed seed keeps every run on the same cases, so a failure can be repeated.
    std::mt19937 random(20240611);
    auto pick = [&](const std::vector<std::string>& pieces, int most, int least) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(least, most)(random);
        for (int i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        return text;
    };
    for (int round = 0; round < 4000; ++round) {
        const std::string doc = pick(docPieces, 14, 0);
        const std::string find = pick(findPieces, 3, 1);
        const std::string replacement = pick(replacePieces, 2, 0);
        // searchStart may lie past the document's end, where both searches must find nothing.
        const qint64 searchStart = std::uniform_int_distribution<qint64>(0, 6)(random);
        SCOPED_TRACE(testing::Message() << "doc \"" << doc << "\" find \"" << find << "\" replace \""
                                        << replacement << "\" from " << searchStart);

        // The real search must agree with the reference on both the one-based position and the
        // byte range.
        const std::optional<TTextMatch> found = TTextSearch(find, TTextEncoding::Utf8).Find(doc, searchStart);
        const std::optional<TTextMatch> plain = PlainFind(doc, find, searchStart);
        ASSERT_EQ(found.has_value(), plain.has_value());
        if (found) {
            ASSERT_EQ(found->Position, plain->Position);
            ASSERT_EQ(found->Bytes, plain->Bytes);
        }

        // Both forms of Replace All must leave the same text and count the same replacements.
        const TReplaceResult repeated = RepeatedReplace(doc, find, replacement, searchStart);
        const TReplaceResult linear = LinearReplace(doc, find, replacement, searchStart);
        ASSERT_EQ(linear.Text, repeated.Text);
        ASSERT_EQ(linear.Count, repeated.Count);
    }
}

TEST(TextSearchTest, ReplaceAllDoesNotMatchInsideItsOwnReplacements) {
    // The inserted a's are not searched again, so only the two original ones are replaced.
    EXPECT_EQ(LinearReplace("aXa", "a", "aa", 0).Text, "aaXaa");
    EXPECT_EQ(LinearReplace("aXa", "a", "aa", 0).Count, 2);
    // Case is ignored, and removing both matches leaves nothing.
    EXPECT_EQ(LinearReplace("abcabc", "ABC", "", 0).Text, "");
    // A CR put before a lone LF joins it into one break, which "\n" + "b" no longer starts.
    EXPECT_EQ(LinearReplace("a\nb", "a", "\r", 0).Count, 1);
    // The first a becomes a lone CR, and the second becomes a CR that joins the following LF into
    // one break.
    EXPECT_EQ(LinearReplace("aa\nb", "a", "\r", 0).Text, "\r\r\nb");
    // Putting a CR right before a break must leave the same text whichever way Replace All runs.
    EXPECT_EQ(LinearReplace("xa\nb", "x", "\r", 0).Text, RepeatedReplace("xa\nb", "x", "\r", 0).Text);
    // Each LF-then-b is matched, giving two replacements.
    EXPECT_EQ(LinearReplace("x\nbx\nb", "\nb", "y", 0).Count, 2);
    EXPECT_EQ(RepeatedReplace("x\nb\nb", "x", "\r", 0).Count, LinearReplace("x\nb\nb", "x", "\r", 0).Count);
    // The first "x\nb" is replaced by a CR, and the "\nb" left after it does not match again.
    EXPECT_EQ(LinearReplace("x\nb\nb", "x\nb", "\r", 0).Count, 1);
}

// ---------------------------------------------------------------------------
// The dialogs on an editor.

namespace {

class FindReplaceTest : public testing::Test {
protected:
    // New breaks the editor makes are CR LF.
    FindReplaceTest() {
        Editor->setUtf8(true);
        Editor->setEolMode(QsciScintilla::EolWindows);
    }

    // Each case starts unmodified, with no undo history and no messages left from earlier cases.
    void SetDocument(const QString& text) {
        Editor->setText(text);
        Editor->setModified(false);
        Editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        Platform.Shown.clear();
        Platform.MessageBoxes.clear();
    }

    void FindNext(TFindDialog* dialog, const QString& text) {
        dialog->SetFindText(text);
        dialog->FindNextButton()->click();
    }

    void Replace(const QString& find, const QString& replacement) {
        FR->dlgReplace()->SetFindText(find);
        FR->dlgReplace()->SetReplaceText(replacement);
        FR->dlgReplace()->ReplaceButton()->click();
    }

    void ReplaceAll(const QString& find, const QString& replacement) {
        FR->dlgReplace()->SetFindText(find);
        FR->dlgReplace()->SetReplaceText(replacement);
        FR->dlgReplace()->ReplaceAllButton()->click();
    }

    [[nodiscard]] long Caret() const { return Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS); }

    // Hands over the collected message boxes and leaves the list empty, so each check sees only
    // the messages since the last call.
    std::vector<TScriptedPlatform::TMessageBox> TakeMessages() {
        std::vector<TScriptedPlatform::TMessageBox> shown = std::move(Platform.MessageBoxes);
        Platform.MessageBoxes.clear();
        return shown;
    }

    // Members are built in this order: the platform and its scope first, so dialogs report through
    // them, then the document, before the binding and the find-and-replace object that use it.
    // Editor and FR are children of Frame, which deletes them.
    TScriptedPlatform Platform;
    TScopedPlatform Scope{Platform};
    TTextDocument Document;
    QWidget Frame;
    QsciScintilla* Editor = new QsciScintilla(&Frame);
    TDocumentBinding Binding{*Editor, Document};
    TFindReplace* FR = new TFindReplace(Editor, Document, &Frame);
};

// Exactly one message box must have been shown.
void ExpectMessage(const std::vector<TScriptedPlatform::TMessageBox>& shown, const QString& text,
                   const QString& caption, TMessageIcon icon) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, text);
    EXPECT_EQ(shown[0].Caption, caption);
    EXPECT_EQ(shown[0].Icon, icon);
}

} // namespace

TEST_F(FindReplaceTest, FindNextWalksDownAnnouncesTheEndOnceAndStartsAgainAtTheTop) {
    SetDocument("Cat cat CAT");
    FR->actEditFindExecute();
    EXPECT_TRUE(FR->dlgFind()->isVisible());
    EXPECT_FALSE(FR->dlgFind()->isModal());

    const QString expected[] = {"Cat", "cat", "CAT"};
    // After each find, SearchStart is the match's last one-based position: 3, 7, then 11.
    for (int i = 0; i < 3; ++i) {
        FindNext(FR->dlgFind(), "cat");
        EXPECT_EQ(Editor->selectedText(), expected[i]);
        EXPECT_EQ(FR->SearchStart(), 3 + 4 * i);
        EXPECT_TRUE(FR->Found());
    }
    EXPECT_TRUE(TakeMessages().empty());

    FindNext(FR->dlgFind(), "cat");
    // A search past the last match announces it once, resets SearchStart to 0 and clears Found.
    ExpectMessage(TakeMessages(), "Text was not found!", "Find", TMessageIcon::Warning);
    EXPECT_FALSE(FR->Found());
    EXPECT_EQ(FR->SearchStart(), 0);
    EXPECT_EQ(Editor->selectedText(), "CAT"); // the selection stays

    // The next press starts at the top again and selects the first word, columns 0 to 3.
    FindNext(FR->dlgFind(), "cat");
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    Editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    EXPECT_EQ(indexFrom, 0);
    EXPECT_EQ(indexTo, 3);
}

TEST_F(FindReplaceTest, MatchesOnLaterLinesCountTwoForEachLineBreak) {
    for (const QString& doc : {QString("ab\r\ncd"), QString("ab\ncd"), QString("é中😀\r\n😀\ncD")}) {
        SCOPED_TRACE(doc.toStdString());
        SetDocument(doc);
        FR->actEditFindExecute();
        FindNext(FR->dlgFind(), "Cd");
        EXPECT_EQ(Editor->selectedText().toUpper(), "CD");
        // In the third text, the characters before "cD" are é, 中, 😀, a break counted as 2, 😀 and
        // another break as 2, which gives 8. SearchStart then adds the two matched characters.
        const qint64 charactersBefore = doc.startsWith("ab") ? 4 : 3 + 2 + 1 + 2;
        EXPECT_EQ(FR->SearchStart(), charactersBefore + 2);
    }
}

TEST_F(FindReplaceTest, OpeningFindOrReplaceAgainStartsAtTheTopWithoutForgettingFound) {
    SetDocument("x1 x2 x3");
    FR->actEditFindExecute();
    FindNext(FR->dlgFind(), "x");
    FindNext(FR->dlgFind(), "x");
    FR->actEditFindExecute();
    // Reopening Find resets the start to the top but keeps Found.
    EXPECT_EQ(FR->SearchStart(), 0);
    EXPECT_TRUE(FR->Found());
    FindNext(FR->dlgFind(), "x");
    EXPECT_EQ(Editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 0);

    // Both dialogs share the position: Find Next in Replace continues from Find's match.
    FindNext(FR->dlgReplace(), "X");
    // Find Next in Replace continues from Find's match at 0, so it selects the x at byte 3.
    EXPECT_EQ(Editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 3);
    FR->actEditReplaceExecute();
    EXPECT_TRUE(FR->dlgReplace()->isVisible());
    EXPECT_EQ(FR->SearchStart(), 0);
}

TEST_F(FindReplaceTest, ReplaceAllCases) {
    struct TCase {
        QString Doc;
        QString Find;
        QString Replacement;
        int FindsBefore; // Find Next presses in the Replace dialog first
        QString Result;
        QString Message;
        long CaretAfter; // bytes; -1: not checked
    };
    // CaretAfter is the byte offset just past the last replacement. In "e中😀e\r\nex" that is 12: 1
    // + 3 + 4 + 1 + 2 + 1 bytes before the x. Earlier Find Next presses move the start: after two
    // presses, the selected second x and the one after it are replaced.
    const TCase cases[] = {
        {"aXa", "a", "aa", 0, "aaXaa", "2  replacements made.", 5},
        {"abcabc", "abc", "", 0, "", "2  replacements made.", 0},
        {"x1 x2 x3", "x", "y", 2, "x1 y2 y3", "2  replacements made.", 7},
        {"x1 x2 x3", "x", "y", 3, "x1 x2 y3", "1  replacements made.", 7},
        {"x1 x2 x3", "x", "y", 4, "y1 y2 y3", "3  replacements made.", 7}, // the fourth found nothing
        {"one x", "X", "y", 0, "one y", "1  replacements made.", 5},
        {"none", "x", "y", 0, "none", "0  replacements made.", -1},
        {"none", "", "y", 0, "none", "0  replacements made.", -1},
        {"é中😀É\r\néx", "É", "e", 0, "e中😀e\r\nex", "3  replacements made.", 12},
        {"a\nA\r\na", "A", "bé", 0, "bé\nbé\r\nbé", "3  replacements made.", 12},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Doc + " / " + c.Find).toStdString());
        SetDocument(c.Doc);
        FR->actEditReplaceExecute();
        for (int i = 0; i < c.FindsBefore; ++i)
            FindNext(FR->dlgReplace(), c.Find);
        TakeMessages();
        ReplaceAll(c.Find, c.Replacement);
        EXPECT_EQ(Editor->text(), c.Result);
        ExpectMessage(TakeMessages(), c.Message, "Replace", TMessageIcon::Information);
        // The editor counts as modified only when the text really changed.
        EXPECT_EQ(Editor->isModified(), c.Doc != c.Result);
        EXPECT_FALSE(Editor->hasSelectedText());
        EXPECT_FALSE(FR->Found());
        // Replace All always ends with nothing selected, Found cleared and the search back at the
        // top.
        EXPECT_EQ(FR->SearchStart(), 0);
        if (c.CaretAfter >= 0) {
            EXPECT_EQ(Caret(), c.CaretAfter);
        }
    }
}

TEST_F(FindReplaceTest, ReplaceReplacesTheSelectedMatchOrTheNextOneAndNeverShowsTheFollowing) {
    SetDocument("a-a-a");
    FR->actEditReplaceExecute();
    FindNext(FR->dlgReplace(), "a");
    FindNext(FR->dlgReplace(), "a");
    Replace("a", "bb"); // the selected second "a"
    EXPECT_EQ(Editor->text(), "a-bb-a");
    EXPECT_FALSE(Editor->hasSelectedText());
    EXPECT_FALSE(FR->Found());
    // The bb replaced bytes 1 to 2, so the search resumes after it: four characters come before
    // the caret.
    EXPECT_EQ(FR->SearchStart(), 4);
    EXPECT_EQ(Caret(), 4);

    // With the start at 4, the next a found is the last one.
    Replace("a", "c"); // nothing selected: finds the next and replaces it at once
    EXPECT_EQ(Editor->text(), "a-bb-c");
    EXPECT_FALSE(Editor->hasSelectedText());
    EXPECT_TRUE(TakeMessages().empty());

    Replace("a", "c"); // none left below: the message, and nothing changes
    EXPECT_EQ(Editor->text(), "a-bb-c");
    ExpectMessage(TakeMessages(), "Text was not found!", "Replace", TMessageIcon::Warning);
    // The failed Replace sends the search back to the top, so the next Replace finds the first a.
    EXPECT_EQ(FR->SearchStart(), 0);

    Replace("a", "c"); // from the top again
    EXPECT_EQ(Editor->text(), "c-bb-c");
}

TEST_F(FindReplaceTest, ReplaceWithNothingLeftShowsTheMessageAndChangesNothing) {
    SetDocument("abc");
    FR->actEditReplaceExecute();
    Replace("x", "y");
    ExpectMessage(TakeMessages(), "Text was not found!", "Replace", TMessageIcon::Warning);
    EXPECT_EQ(Editor->text(), "abc");
    EXPECT_FALSE(Editor->isModified());

    FR->actEditFindExecute();
    FindNext(FR->dlgFind(), ""); // an empty find text is never found
    ExpectMessage(TakeMessages(), "Text was not found!", "Find", TMessageIcon::Warning);
}

TEST_F(FindReplaceTest, ReplaceAndReplaceAllAreOneUndoStepEach) {
    SetDocument("cat cat cat cat");
    FR->actEditReplaceExecute();
    // With nothing selected, Replace finds the first cat and replaces it as a single undo step.
    Replace("cat", "dog");
    EXPECT_EQ(Editor->text(), "dog cat cat cat");
    Editor->undo();
    EXPECT_EQ(Editor->text(), "cat cat cat cat");
    Editor->redo();

    // The second cat is selected, so Replace All replaces it and the two after it.
    FindNext(FR->dlgReplace(), "cat");
    ReplaceAll("cat", "bird");
    EXPECT_EQ(Editor->text(), "dog bird bird bird");
    Editor->undo(); // the selected match and the replacements behind it together
    EXPECT_EQ(Editor->text(), "dog cat cat cat");
    Editor->redo();
    EXPECT_EQ(Editor->text(), "dog bird bird bird");
}

TEST_F(FindReplaceTest, ReplaceAllKeepsMarkersOnTheirLines) {
    SetDocument("a1\r\nb2\r\na3\r\nb4\r\na5\r\n");
    Editor->markerDefine(QsciScintilla::Circle, 1);
    Editor->markerAdd(1, 1);
    Editor->markerAdd(3, 1);
    FR->actEditReplaceExecute();
    ReplaceAll("a", "xyz");
    EXPECT_EQ(Editor->text(), "xyz1\r\nb2\r\nxyz3\r\nb4\r\nxyz5\r\n");
    EXPECT_EQ(Editor->markersAtLine(0), 0u);
    // markersAtLine returns a bit mask, so marker number 1 shows as 2.
    EXPECT_EQ(Editor->markersAtLine(1), 2u);
    EXPECT_EQ(Editor->markersAtLine(3), 2u);
}

TEST_F(FindReplaceTest, Latin1EditorsAreSearchedAndReplacedByCharacter) {
    Editor->setUtf8(false);
    SetDocument(QString::fromUtf8("café\nCAFÉ"));
    FR->actEditReplaceExecute();
    FindNext(FR->dlgReplace(), "é");
    EXPECT_EQ(Editor->selectedText(), QString::fromUtf8("é"));
    // SearchStart counts characters, so é is one here even though it would take two bytes in
    // UTF-8.
    EXPECT_EQ(FR->SearchStart(), 4);
    // The match ignores case, and each replacement is written back as one Latin-1 byte.
    ReplaceAll("É", "ë");
    EXPECT_EQ(Editor->text(), QString::fromUtf8("cafë\nCAFë"));
    ExpectMessage(TakeMessages(), "2  replacements made.", "Replace", TMessageIcon::Information);
}

TEST(FindReplaceFrameTest, EachEditorFrameHasItsOwnFindAndReplace) {
    TScriptedPlatform platform;
    TScopedPlatform scope(platform);
    TFakeEditorHost host;
    TframeHTMLEditor html(host);
    TframeScriptEditor script(host);
    for (TSourceDocumentFrame* frame :
         {static_cast<TSourceDocumentFrame*>(&html), static_cast<TSourceDocumentFrame*>(&script)}) {
        // The lone LF in the loaded bytes comes out as CR LF, as DocumentBytes shows after the
        // replacement.
        frame->synEdit->LoadDocument("one cat\r\ntwo CAT\n");
        frame->synEdit->markerAdd(1, TSourceEditor::BookmarkMarker);
        frame->actEditReplaceExecute();
        EXPECT_TRUE(frame->FindReplace->dlgReplace()->isVisible());
        frame->FindReplace->dlgReplace()->SetFindText("cat");
        frame->FindReplace->dlgReplace()->SetReplaceText("dog");
        frame->FindReplace->dlgReplace()->ReplaceAllButton()->click();
        EXPECT_EQ(frame->synEdit->DocumentBytes(), "one dog\r\ntwo dog\r\n");
        EXPECT_TRUE(frame->IsModified());
        EXPECT_TRUE(frame->synEdit->markersAtLine(1) & (1u << TSourceEditor::BookmarkMarker));
    }
    // Each frame's Replace All shows its own message.
    EXPECT_EQ(platform.Messages(), QStringList({"2  replacements made.", "2  replacements made."}));

    html.actFrameFind->trigger();
    EXPECT_TRUE(html.FindReplace->dlgFind()->isVisible());
    // Triggering Find on one frame leaves the other frame's dialog hidden and its search start at
    // 0.
    EXPECT_FALSE(script.FindReplace->dlgFind()->isVisible());
    html.FindReplace->dlgFind()->SetFindText("DOG");
    html.FindReplace->dlgFind()->FindNextButton()->click();
    EXPECT_EQ(html.synEdit->selectedText(), "dog");
    EXPECT_EQ(script.FindReplace->SearchStart(), 0);
}

// The user edits between Find Next and Replace: only the match that is still selected is
// replaced; otherwise the next match is searched for, never the caret or another selection.
TEST(FindReplaceFrameTest, ReplaceActsOnTheEditorsRealSelection) {
    struct TCase {
        const char* Name;
        QString Doc;
        std::function<void(TframeHTMLEditor&)> Edit; // after Find Next "a" in the named dialog
        bool ReplaceAll;
        QString Result;
        QStringList Messages;
    };
    // Builds an edit step that clicks one key, with any modifiers, in the frame's editor.
    const auto keys = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=](TframeHTMLEditor& f) { QTest::keyClick(f.synEdit, key, modifiers); };
    };
    // Typing b over the selected a leaves no match selected, so Replace finds and replaces the
    // next a. Shift+Right widens the selection to text that is not a match, so the later a is
    // replaced instead.
    const TCase cases[] = {
        {"caret moved to the end, Replace All from a reopened dialog",
         "aXa",
         keys(Qt::Key_End),
         true,
         "aaXaa",
         {"2  replacements made."}},
        {"match typed over", "aXa", [](auto& f) { QTest::keyClicks(f.synEdit, "b"); }, false, "bXaa", {}},
        {"match typed over, Replace All",
         "aXa",
         [](auto& f) { QTest::keyClicks(f.synEdit, "a"); },
         true,
         "aaXaa",
         {"2  replacements made."}},
        {"another text selected", "a b a", keys(Qt::Key_Right, Qt::ShiftModifier), false, "a b aa", {}},
        {"the match itself still selected", "a b a", [](auto&) {}, false, "aa b a", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedPlatform platform;
        TScopedPlatform scope(platform);
        TFakeEditorHost host;
        TframeHTMLEditor frame(host);
        frame.synEdit->setText(c.Doc);
        frame.actFrameFind->trigger();
        frame.FindReplace->dlgFind()->SetFindText("a");
        frame.FindReplace->dlgFind()->FindNextButton()->click();
        // Every case starts with the first a selected by Find Next from the Find dialog.
        ASSERT_EQ(frame.synEdit->selectedText(), "a");
        c.Edit(frame);
        if (c.ReplaceAll)
            frame.actFrameReplace->trigger(); // the next search starts at the top
        TFindDialog* dialog = frame.FindReplace->dlgReplace();
        dialog->SetFindText("a");
        dialog->SetReplaceText("aa");
        (c.ReplaceAll ? dialog->ReplaceAllButton() : dialog->ReplaceButton())->click();
        EXPECT_EQ(frame.synEdit->text(), c.Result);
        // A Replace that finds its match shows no message, so only the Replace All cases list one.
        EXPECT_EQ(platform.Messages(), c.Messages);
    }
}
