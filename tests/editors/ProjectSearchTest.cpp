/*
 * Tests project search and replace end to end. A TSearchPattern built from the options finds
 * matches in raw bytes, with 1-based lines and half-open byte spans, and ShownLineOf turns each
 * match into its decoded line and highlighted range. SearchSource and SearchSources read files or
 * editor texts, count binaries and unreadable files, and hand over batches in source order through
 * a callback that a shared atomic flag can stop. ReplaceInFile rewrites only the chosen matches of
 * a file still as it was when searched, and returns a Kept record that RestoreReplacedFile can put
 * back. The Unix-only tests check that FIFOs, devices, folders and links are never read or
 * replaced.
 */
#include "editors/core/uProjectReplace.h"
#include "editors/core/uProjectSearch.h"
#include "support/TestFiles.h"

#include <QFile>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

/// What the list shows of a match: its line, its bytes and the highlighted text.
struct TShownMatch {
    // 1-based line of the match's first line: the first line of every case is 1.
    int Line;
    // Start and End are byte offsets into the searched bytes, End exclusive: "Foo" in "a Foo b" is
    // 2..5.
    qsizetype Start;
    qsizetype End;
    // The text the list highlights, decoded from the match's line, so non-ASCII expectations are
    // given as UTF-8.
    QString Highlighted;
    // Defaulted equality compares all four fields, so whole vectors can be compared with
    // EXPECT_EQ.
    friend bool operator==(const TShownMatch&, const TShownMatch&) = default;
};

// Found by gtest through argument lookup, so a failing comparison prints {line, start..end,
// "text"} rather than raw bytes.
void PrintTo(const TShownMatch& m, std::ostream* os) {
    *os << "{" << m.Line << ", " << m.Start << ".." << m.End << ", \"" << m.Highlighted.toStdString()
        << "\"}";
}

// Arguments in the order the options hold them: text, match case, whole word, regular expression.
// The text is read as UTF-8, so non-ASCII patterns are written as UTF-8 bytes.
TProjectSearchOptions Options(const char* text, bool matchCase = false, bool wholeWord = false,
                              bool regex = false) {
    return {QString::fromUtf8(text), matchCase, wholeWord, regex};
}

/// The matches found in bytes read with encoding, as the list shows them.
std::vector<TShownMatch> Shown(std::string_view bytes, TTextEncoding encoding,
                               const std::vector<TSearchMatch>& matches) {
    std::vector<TShownMatch> shown;
    for (const TSearchMatch& m : matches) {
        // Needs the original bytes and the encoding they were decoded with. Start and Length index
        // the decoded QString, not the bytes.
        const TShownLine line = ShownLineOf(bytes, encoding, m);
        shown.push_back({m.Line, m.Bytes.Start, m.Bytes.End, line.Text.mid(line.Start, line.Length)});
    }
    return shown;
}

/// A file's matches as the list shows them, from the line pieces kept when searched.
std::vector<TShownMatch> Shown(const TFileMatches& file) {
    std::vector<TShownMatch> shown;
    for (std::size_t i = 0; i < file.Matches.size(); ++i) {
        const TSearchMatch& m = file.Matches[i];
        // Uses only the line pieces the file's matches kept when searched, so the file's bytes
        // need not be read again.
        const TShownLine line = ShownLineOf(file, i);
        shown.push_back({m.Line, m.Bytes.Start, m.Bytes.End, line.Text.mid(line.Start, line.Length)});
    }
    return shown;
}

// One row of the table below: a name for failure messages, the bytes searched, the options and
// every match expected, in order.
struct TSearchCase {
    const char* Name;
    std::string Text;
    TProjectSearchOptions Options;
    std::vector<TShownMatch> Expected;
};

} // namespace

// Whole word: in "foo food _foo foo. éfoo" only bytes 0..3 and 14..17 match. "_foo" fails because
// the underscore counts as a word character, and "éfoo" fails because é is a letter. Line ends: in
// "one\r\ntwo\rthree", $ matches before the CR at 3 and the lone CR at 8, so the spans are 2..3,
// 7..8 and 13..14. UTF-8 spans stay in bytes: after "€ " (4 bytes) "café" takes 4..9, since é is
// two bytes.
TEST(ProjectSearchTest, FindsWithEachOptionAndReportsLinesAndSpans) {
    const std::vector<TSearchCase> cases = {
        {"plain, any case", "a Foo b\nfoo", Options("foo"), {{1, 2, 5, "Foo"}, {2, 8, 11, "foo"}}},
        {"match case", "a Foo b\nfoo", Options("Foo", true), {{1, 2, 5, "Foo"}}},
        {"matches do not overlap", "aaaa", Options("aa"), {{1, 0, 2, "aa"}, {1, 2, 4, "aa"}}},
        {"whole word",
         "foo food _foo foo. \xC3\xA9"
         "foo",
         Options("foo", false, true),
         {{1, 0, 3, "foo"}, {1, 14, 17, "foo"}}},
        {"regular expression with a class",
         "x1 y22 z",
         Options("[a-z](\\d+)", false, false, true),
         {{1, 0, 2, "x1"}, {1, 3, 6, "y22"}}},
        {"regular expression, whole word",
         "ab abc",
         Options("ab?c?", false, true, true),
         {{1, 0, 2, "ab"}, {1, 3, 6, "abc"}}},
        {"regular expression anchors at each line",
         "one\ntwo\r\nthree",
         Options("^t\\w+", false, false, true),
         {{2, 4, 7, "two"}, {3, 9, 14, "three"}}},
        {"$ before CR LF and a lone CR",
         "one\r\ntwo\rthree",
         Options("[oe]$", false, false, true),
         {{1, 2, 3, "e"}, {2, 7, 8, "o"}, {3, 13, 14, "e"}}},
        {"CR LF, LF and a lone CR all end lines",
         "a\r\nb\nc\rfind\r\n",
         Options("find"),
         {{4, 7, 11, "find"}}},
        {"a match across a line break is shown on its first line",
         "end of\nline",
         Options("of\\nli", false, false, true),
         {{1, 4, 9, "of"}}},
        {"Latin-1 bytes, non-ASCII text",
         "caf\xE9 x CAF\xC9",
         Options("caf\xC3\xA9"),
         {{1, 0, 4, "caf\xC3\xA9"}, {1, 7, 11, "CAF\xC3\x89"}}},
        {"UTF-8 bytes, spans in bytes",
         "\xE2\x82\xAC caf\xC3\xA9 cafe",
         Options("caf\xC3\xA9"),
         {{1, 4, 9, "caf\xC3\xA9"}}},
        {"UTF-8 line text before an ASCII match", "\xC3\xA9\xC3\xA9 key", Options("KEY"), {{1, 5, 8, "key"}}},
        {"no match", "nothing here", Options("absent"), {}},
        // Long enough for the scan of sixteen places at a time, and matches past its end.
        {"any case, many places at a time",
         "fofoo FOO xfoo fofoofoo fOo",
         Options("foo"),
         {{1, 2, 5, "foo"},
          {1, 6, 9, "FOO"},
          {1, 11, 14, "foo"},
          {1, 17, 20, "foo"},
          {1, 20, 23, "foo"},
          {1, 24, 27, "fOo"}}},
        {"many places at a time, not overlapping",
         std::string(20, 'a'),
         Options("AAAA"),
         {{1, 0, 4, "aaaa"},
          {1, 4, 8, "aaaa"},
          {1, 8, 12, "aaaa"},
          {1, 12, 16, "aaaa"},
          {1, 16, 20, "aaaa"}}},
        {"many places at a time, whole word",
         "foo food xfoo foo_ FOO. foo",
         Options("foo", false, true),
         {{1, 0, 3, "foo"}, {1, 19, 22, "FOO"}, {1, 24, 27, "foo"}}},
    };
    // A fresh pattern for each case, so no state carries from one case to the next.
    for (const TSearchCase& c : cases) {
        const TSearchPattern pattern(c.Options);
        // Left empty so that FindAll decides the encoding from the bytes. The Latin-1 case only
        // passes if it is set to Latin-1; value_or falls back to UTF-8 if it stays empty.
        std::optional<TTextEncoding> encoding;
        const std::vector<TSearchMatch> matches = pattern.FindAll(c.Text, encoding);
        EXPECT_EQ(Shown(c.Text, encoding.value_or(TTextEncoding::Utf8), matches), c.Expected) << c.Name;
    }
}

// The line is shown without its CR LF. Start 4 counts the two spaces and "a " before "needle".
TEST(ProjectSearchTest, ShowsTheLineAroundTheMatch) {
    const TSearchPattern pattern(Options("needle"));
    const std::string text = "first\r\n  a needle here\r\nlast";
    const std::vector<TSearchMatch> matches = pattern.FindAll(text, TTextEncoding::Utf8);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(ShownLineOf(text, TTextEncoding::Utf8, matches[0]).Text, QStringLiteral("  a needle here"));
    EXPECT_EQ(ShownLineOf(text, TTextEncoding::Utf8, matches[0]).Start, 4);

    // Where an editor selects it: characters from the start of the first and the last line.
    const TSearchPattern across(Options("of\\nli", false, false, true));
    const std::vector<TSearchMatch> spanning =
        across.FindAll("x\n\xC3\xA9\xC3\xA9 of\nline", TTextEncoding::Utf8);
    ASSERT_EQ(spanning.size(), 1u);
    EXPECT_EQ(spanning[0].Line, 2);
    EXPECT_EQ(spanning[0].Column, 3);
    EXPECT_EQ(spanning[0].EndLine, 3);
    EXPECT_EQ(spanning[0].EndColumn, 2);

    // A minified page's line is cut to a piece around the match.
    const std::string longLine = std::string(5000, 'x') + "needle" + std::string(5000, 'y');
    const std::vector<TSearchMatch> inLong = pattern.FindAll(longLine, TTextEncoding::Utf8);
    ASSERT_EQ(inLong.size(), 1u);
    const TShownLine piece = ShownLineOf(longLine, TTextEncoding::Utf8, inLong[0]);
    EXPECT_LT(piece.Text.size(), 400);
    EXPECT_TRUE(piece.Text.startsWith(QStringLiteral("...")));
    EXPECT_EQ(piece.Text.mid(piece.Start, piece.Length), QStringLiteral("needle"));
}

TEST(ProjectSearchTest, KeepsEachMatchsLineAsFound) {
    // Matches sharing a line share its kept bytes; each still shows its own line and span.
    const TSearchPattern pattern(Options("needle"));
    const std::string text = "a needle\n\xC3\xA9 needle b needle\nc";
    // The source carries its own text, so this is searched from that text.
    const TFileSearchResult result = SearchSource(pattern, {"open.html", text});
    ASSERT_EQ(result.Kind, TFileSearchResult::TKind::Searched);
    const std::vector<TShownMatch> expected = {
        {1, 2, 8, "needle"}, {2, 12, 18, "needle"}, {2, 21, 27, "needle"}};
    EXPECT_EQ(Shown(result.Found), expected);
    // Index 2 is the third match. Its Start, 11, is in characters: é, a space, "needle" and " b "
    // add up to 1 + 1 + 6 + 3.
    EXPECT_EQ(ShownLineOf(result.Found, 2).Text, QStringLiteral("\u00E9 needle b needle"));
    EXPECT_EQ(ShownLineOf(result.Found, 2).Start, 11);
}

TEST(ProjectSearchTest, BadPatternsAreRefusedWithAMessage) {
    // An empty search text is refused when the pattern is built, not when it is used.
    EXPECT_THROW(TSearchPattern(Options("")), std::invalid_argument);
    try {
        // An unclosed group in regular expression mode must throw. The message is checked for its
        // fixed opening and for the position it reports.
        TSearchPattern pattern(Options("a(b", false, false, true));
        FAIL() << "no error for an unclosed group";
    } catch (const std::invalid_argument& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("The regular expression is not valid: "))
            << error.what();
        EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith("(at character 4).")) << error.what();
    }
    // Not a regular expression: the same text is a plain text.
    EXPECT_NO_THROW(TSearchPattern(Options("a(b")));
}

// page.html matches. data.bin has a NUL and logo.png is counted as a binary despite its text
// content, giving 2 binaries. missing.html cannot be read. open.html is searched from its editor
// text, not from disk, so it is searched but has no match: 2 files searched, 1 match.
TEST(ProjectSearchTest, SearchesFilesAndEditorTextsSkippingBinaries) {
    TTestDir dir;
    const std::string page = dir.Write("page.html", "<p>Hello</p>\n");
    const std::string binary = dir.Write("data.bin", std::string("Hello\0world", 11));
    const std::string image = dir.Write("logo.png", "Hello as text, still an image");
    const std::string open = dir.Write("open.html", "Hello on disk\n");
    const std::string missing = dir.Path("missing.html");
    const TSearchPattern pattern(Options("hello"));
    const std::vector<TSearchSource> sources = {
        {page, {}}, {binary, {}}, {image, {}}, {open, std::string("edited: no greeting")}, {missing, {}}};
    std::vector<TFileMatches> found;
    // Never set here, so the search runs to the end and reports not cancelled.
    const std::atomic<bool> cancel{false};
    const TSearchSummary summary =
        SearchSources(pattern, sources, cancel, [&](std::vector<TFileMatches>&& batch, int) {
            for (TFileMatches& file : batch)
                found.push_back(std::move(file));
        });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Path, page);
    EXPECT_EQ(summary.Binaries, 2);
    EXPECT_EQ(summary.Unreadable, 1);
    EXPECT_EQ(summary.FilesSearched, 2);
    EXPECT_EQ(summary.Matches, 1);
    EXPECT_FALSE(summary.Cancelled);
}

// Every i not divisible by 3 writes "match", so 400 of the 600 files match. Zero-padded names make
// sorted order the same as source order.
TEST(ProjectSearchTest, KeepsFileOrderAcrossThreadsAndStopsWhenCancelled) {
    TTestDir dir;
    std::vector<TSearchSource> sources;
    for (int i = 0; i < 600; ++i)
        sources.push_back(
            {dir.Write(QString::asprintf("p%03d.html", i).toStdString(), i % 3 ? "match\n" : "none\n"), {}});
    const TSearchPattern pattern(Options("match"));

    std::vector<std::string> paths;
    std::atomic<bool> cancel{false};
    // The last argument, 2, sets two readers, as the 1 below sets one. is_sorted then shows that
    // batches still arrive in source order.
    TSearchSummary summary = SearchSources(
        pattern, sources, cancel,
        [&](std::vector<TFileMatches>&& batch, int) {
            for (const TFileMatches& file : batch)
                paths.push_back(file.Path);
        },
        2);
    EXPECT_EQ(summary.FilesMatched, 400);
    ASSERT_EQ(paths.size(), 400u);
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));

    int batches = 0;
    // The callback sets the shared flag on the first batch. Exactly one batch and a done count
    // below 600 show that the search stops before delivering more.
    summary = SearchSources(
        pattern, sources, cancel,
        [&](std::vector<TFileMatches>&&, int done) {
            ++batches;
            EXPECT_LT(done, 600);
            cancel = true;
        },
        2);
    EXPECT_EQ(batches, 1);
    EXPECT_TRUE(summary.Cancelled);
}

TEST(ProjectSearchTest, ReadsEachFileWholeWhateverItsSizeAndTheFileBefore) {
    // One reader reuses its buffer: large files first, so bytes left over from a larger file
    // or a lost part of a grown buffer would show in the matches of the files after it.
    TTestDir dir;
    // Sizes straddle 65536 and 8192 so that reads end just before, at and after those boundaries.
    // 12 leaves no 'x' between the two needles.
    const std::vector<std::size_t> sizes = {300000, 65537, 65536, 65535, 8192, 8191, 12};
    std::vector<TSearchSource> sources;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string bytes = "needle" + std::string(sizes[i] - 12, 'x') + "needle";
        // Only files over 8192 bytes get the NUL, and it lands among the 'x's. Binaries staying 0
        // shows that a NUL past the first 8192 bytes does not make a file binary.
        if (sizes[i] > 8192)
            bytes[8192] = '\0'; // a NUL after the first block: still text
        sources.push_back({dir.Write(QString::asprintf("f%zu.txt", i).toStdString(), bytes), {}});
    }
    const TSearchPattern pattern(Options("needle"));
    std::vector<TFileMatches> found;
    const std::atomic<bool> cancel{false};
    const TSearchSummary summary = SearchSources(
        pattern, sources, cancel,
        [&](std::vector<TFileMatches>&& batch, int) {
            for (TFileMatches& file : batch)
                found.push_back(std::move(file));
        },
        1);
    EXPECT_EQ(summary.Binaries, 0);
    ASSERT_EQ(found.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto size = qsizetype(sizes[i]);
        SCOPED_TRACE(sizes[i]);
        // Each file has exactly two matches, at 0..6 and size-6..size: for 300000, the second is
        // 299994..300000.
        EXPECT_EQ(Shown(found[i]),
                  (std::vector<TShownMatch>{{1, 0, 6, "needle"}, {1, size - 6, size, "needle"}}));
    }
}

// The .git folder and .hidden.html are hidden by their leading dot. out.html links outside the
// folder and c.html links inside it, and neither is listed.
TEST(ProjectSearchTest, ListsFilesUnderAFolderWithoutHiddenOnes) {
    TTestDir dir;
    dir.Write("b.html", "");
    dir.Write("sub/a.css", "");
    dir.Write(".git/config", "");
    dir.Write(".hidden.html", "");
    // Links are not followed, to a file in the folder or out of it.
    TTestDir outside;
    std::filesystem::create_symlink(outside.Write("secret.html", "key"), dir.Path("out.html"));
    std::filesystem::create_symlink(dir.Path("b.html"), dir.Path("c.html"));
    // The paths come back in path order, with files in subfolders included.
    EXPECT_EQ(FilesUnder(dir.Path()), (std::vector<std::string>{dir.Path("b.html"), dir.Path("sub/a.css")}));
}

namespace {

/// A file's matches as a search of it finds them.
TFileMatches Searched(const TSearchPattern& pattern, const std::string& path) {
    TFileSearchResult result = SearchSource(pattern, {path, {}});
    return result.Found;
}

} // namespace

TEST(ProjectReplaceTest, ReplacesTheChosenMatchesKeepingTheFilesBytes) {
    TTestDir dir;
    // Latin-1 with CR LF and a lone CR: only the replaced bytes change.
    const std::string latin1 = dir.Write("old.html", "caf\xE9 foo\r\nfoo\rFOO end");
    const TSearchPattern pattern(Options("foo"));
    TFileMatches chosen = Searched(pattern, latin1);
    ASSERT_EQ(chosen.Matches.size(), 3u);
    EXPECT_EQ(chosen.Encoding, TTextEncoding::Latin1);
    chosen.Matches.erase(chosen.Matches.begin() + 1); // the second left unchecked
    const TReplaceOutcome outcome = ReplaceInFile(pattern, QString::fromUtf8("b\xC3\xA4r"), chosen);
    EXPECT_EQ(outcome.Kind, TReplaceOutcome::TKind::Replaced);
    EXPECT_EQ(outcome.Replacements, 2);
    EXPECT_EQ(ReadBytes(latin1), "caf\xE9 b\xE4r\r\nfoo\rb\xE4r end");
    EXPECT_EQ(ReplaceLogLine(latin1, outcome), QString::fromStdString(latin1) + " - 2 replacements");
}

// The file is rewritten after the search, so the replace must see that it changed and leave it
// untouched.
TEST(ProjectReplaceTest, LeavesFilesAloneThatChangedOrCannotHoldTheReplacement) {
    TTestDir dir;
    const TSearchPattern pattern(Options("foo"));
    const std::string changed = dir.Write("changed.html", "foo\n");
    const TFileMatches seen = Searched(pattern, changed);
    dir.Write("changed.html", "foo, edited elsewhere\n");
    EXPECT_EQ(ReplaceInFile(pattern, "bar", seen).Kind, TReplaceOutcome::TKind::ChangedSinceSearch);
    EXPECT_EQ(ReadBytes(changed), "foo, edited elsewhere\n");

    const std::string latin1 = dir.Write("latin1.html", "\xE9t\xE9 foo\n");
    // € has no Latin-1 byte, so a Latin-1 file cannot hold it and is refused whole, its bytes
    // unchanged.
    EXPECT_EQ(ReplaceInFile(pattern, QString::fromUtf8("\xE2\x82\xAC"), Searched(pattern, latin1)).Kind,
              TReplaceOutcome::TKind::Unwritable);
    EXPECT_EQ(ReadBytes(latin1), "\xE9t\xE9 foo\n");
    // The same character is written into a UTF-8 file.
    const std::string utf8 = dir.Write("utf8.html", "\xC3\xA9t\xC3\xA9 foo\n");
    EXPECT_EQ(ReplaceInFile(pattern, QString::fromUtf8("\xE2\x82\xAC"), Searched(pattern, utf8)).Kind,
              TReplaceOutcome::TKind::Replaced);
    EXPECT_EQ(ReadBytes(utf8), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n");
}

TEST(ProjectReplaceTest, RegularExpressionsReplaceWithTheirCaptures) {
    TTestDir dir;
    const std::string page = dir.Write("mail.html", "<a>ann@example</a> \xC3\xA9v\xC3\xA9@site\n");
    const TSearchPattern pattern(Options("(?<user>\\w+)@(\\w+)", false, false, true));
    const TFileMatches chosen = Searched(pattern, page);
    ASSERT_EQ(chosen.Matches.size(), 2u);
    const TReplaceOutcome outcome = ReplaceInFile(pattern, "$2 for \\1 (${user}) $$\\\\", chosen);
    EXPECT_EQ(outcome.Replacements, 2);
    EXPECT_EQ(ReadBytes(page),
              "<a>example for ann (ann) $\\</a> site for \xC3\xA9v\xC3\xA9 (\xC3\xA9v\xC3\xA9) $\\\n");
}

// What a replace wrote is put back only where it still stands.
TEST(ProjectReplaceTest, PutsBackTheFilesReplacedUnlessChangedSince) {
    TTestDir dir;
    const TSearchPattern pattern(Options("foo"));
    // Each file starts as "a foo\r\n" and is replaced with "bar". The Kept record is what
    // RestoreReplacedFile later compares with the file on disk.
    const auto replace = [&](const std::string& name) {
        const std::string path = dir.Write(name, "a foo\r\n");
        TReplaceOutcome outcome = ReplaceInFile(pattern, "bar", Searched(pattern, path));
        EXPECT_EQ(outcome.Kind, TReplaceOutcome::TKind::Replaced);
        EXPECT_EQ(outcome.Kept.Path, path);
        return outcome.Kept;
    };
    const TReplacedFile unchanged = replace("unchanged.html");
    const TReplacedFile edited = replace("edited.html");
    const TReplacedFile removed = replace("removed.html");
    // Edited after the replace, so it no longer holds what the replace wrote.
    dir.Write("edited.html", "a bar, edited\r\n");
    // A deleted file also counts as changed since, and putting back must not create it again.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(removed.Path)));

    const struct {
        const TReplacedFile* File;
        TRestoreOutcome Expected;
        const char* Line;
    } cases[] = {
        {&unchanged, TRestoreOutcome::Restored, " - Put back as it was before Replace in Project"},
        {&edited, TRestoreOutcome::ChangedSince, " - Changed since Replace in Project, left as it is"},
        {&removed, TRestoreOutcome::ChangedSince, " - Changed since Replace in Project, left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File->Path);
        QString reason;
        // reason is an output filled by the restore and passed on to the log line.
        const TRestoreOutcome outcome = RestoreReplacedFile(*c.File, reason);
        EXPECT_EQ(outcome, c.Expected);
        EXPECT_EQ(RestoreLogLine(c.File->Path, outcome, reason),
                  QString::fromStdString(c.File->Path) + c.Line);
    }
    EXPECT_EQ(ReadBytes(unchanged.Path), "a foo\r\n");
    EXPECT_EQ(ReadBytes(edited.Path), "a bar, edited\r\n");
    EXPECT_FALSE(FileExists(removed.Path)); // not made again
}

#ifdef Q_OS_UNIX
namespace {

/// Runs work, which must not block on a FIFO: if it has not returned after a while, a writer
/// opens and closes the FIFO so that a read waiting on it ends, and the test fails.
template <typename TWork> auto WithoutWaitingOn(const std::string& fifo, TWork work) {
    // Runs on its own thread so that a blocked read cannot hang the test thread itself.
    auto result = std::async(std::launch::async, work);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on the FIFO " << fifo;
        // A write-only non-blocking open succeeds only while a reader has the FIFO open. Closing
        // it at once gives that reader end of file, so the blocked work returns.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Waits for the work either way and rethrows any exception it threw.
    return result.get();
}

} // namespace

// A FIFO, a device or a folder among the files (directly or through a link) is never read:
// a FIFO without a writer blocked the search forever, /dev/zero filled the memory.
TEST(ProjectSearchTest, ReadsRegularFilesOnlyAndNeverMoreThanTheLimit) {
    TTestDir dir;
    const std::string fifo = dir.Path("pipe.html");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.Path("zero.html");
    // A link named like a page, pointing to an endless device.
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string folder = dir.Path("folder.html");
    std::filesystem::create_directory(folder);
    const TSearchPattern pattern(Options("foo"));
    // Each special path must be Unreadable to the search and NotRegular to the reader. Only the
    // FIFO can block, so the FIFO path is the one to unblock every time.
    for (const std::string& special : {fifo, zero, folder}) {
        SCOPED_TRACE(special);
        const TFileSearchResult searched = WithoutWaitingOn(fifo, [&] {
            return SearchSource(pattern, {special, {}});
        });
        EXPECT_EQ(searched.Kind, TFileSearchResult::TKind::Unreadable);
        EXPECT_EQ(WithoutWaitingOn(fifo, [&] { return ReadSearchedFile(special).Kind; }),
                  TFileRead::TKind::NotRegular);
    }

    const std::string page = dir.Write("page.html", "0123456789");
    // The second argument is a byte limit: exactly 10 bytes pass a limit of 10, while a limit of 9
    // gives TooLarge.
    EXPECT_EQ(ReadSearchedFile(page, 10).Bytes, "0123456789");
    EXPECT_EQ(ReadSearchedFile(page, 9).Kind, TFileRead::TKind::TooLarge);
}

// A file that became a FIFO or a link after the search is not replaced, and says so.
TEST(ProjectReplaceTest, SkipsAFileThatIsNoLongerARegularFile) {
    TTestDir dir;
    TTestDir outside;
    const TSearchPattern pattern(Options("foo"));
    const std::string fifo = dir.Write("fifo.html", "foo\n");
    const std::string link = dir.Write("link.html", "foo\n");
    const TFileMatches fifoSeen = Searched(pattern, fifo);
    const TFileMatches linkSeen = Searched(pattern, link);
    ASSERT_EQ(fifoSeen.Matches.size(), 1u);
    // Searched while a regular file, then turned into a FIFO at the same path. link.html below is
    // likewise turned into a link to a file outside the folder.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(fifo)));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string target = outside.Write("target.html", "foo\n");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(link)));
    std::filesystem::create_symlink(target, link);

    for (const TFileMatches* seen : {&fifoSeen, &linkSeen}) {
        SCOPED_TRACE(seen->Path);
        const TReplaceOutcome outcome =
            WithoutWaitingOn(fifo, [&] { return ReplaceInFile(pattern, "bar", *seen); });
        // Both must be refused as not regular, with no read of the FIFO and no write through the
        // link.
        EXPECT_EQ(outcome.Kind, TReplaceOutcome::TKind::NotRegular);
        EXPECT_EQ(ReplaceLogLine(seen->Path, outcome),
                  QString::fromStdString(seen->Path) +
                      " - Not a regular file (a link, a FIFO or a device), not "
                      "replaced");
    }
    // The FIFO is still a FIFO and the link's target still reads "foo\n".
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(ReadBytes(target), "foo\n");
}
#endif
