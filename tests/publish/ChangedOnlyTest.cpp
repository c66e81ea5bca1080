/*
 * Tests for publishing with only changed files. A record file in the output folder remembers each
 * output so that later runs skip entries whose inputs and outputs still match. The cases check
 * which outputs a given change makes again, such as an edited source, a tag text, a global tag, a
 * header field, an option, or a deleted or edited output. They also check that a run of only
 * changed files leaves the same tree as a plain run, that pages using run tokens are made every
 * run, and that a missing or damaged record means a full run. Cancelled and dry runs are covered
 * as well. Made reads the run's log to tell which outputs were written.
 */
#include "PublisherFixture.h"
#include "publish/core/uPublishManifest.h"
#include "storage/uFileIO.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The length is given explicitly so the embedded zero byte is kept in the string.
const std::string kBinary("\x89PNG\r\n\x1a\n\0\x01\xff", 11);

// Project tags: OUTER's text names INNER, so a page using OUTER uses INNER too.
std::string ProjectTags(const std::string& inner) {
    return "[BrioTags]\nCount=2\n1=OUTER\n2=INNER\n"
           "[OUTER_Define]\nCount=1\n1=<#INNER#>\n"
           "[INNER_Define]\nCount=1\n1=" +
           inner + "\n";
}

// With withLater, a LATER tag is defined as well, so the placeholder in later.html starts to name
// something.
std::string GlobalTags(const std::string& sign, bool withLater = false) {
    return std::string("[GlobalBrioTags]\nCount=") + (withLater ? "2" : "1") + "\n1=SIGN\n" +
           (withLater ? "2=LATER\n[LATER_GlobalDefine]\nCount=1\n1=now defined\n" : "") +
           "[SIGN_GlobalDefine]\nCount=1\n1=" + sign + "\n";
}

// Gives a file back an earlier modification time, to the nanosecond.
void SetModifiedNs(const std::string& path, int64_t ns) {
    // UTIME_OMIT leaves the access time alone. The modification time is split into seconds and
    // nanoseconds, so 1'600'000'000'000'000'000 gives 1600000000 s and 0 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

using TTags = std::vector<std::pair<std::string, std::string>>; // name, text

// The name list section and one text section per tag, as project (or global) tags.
std::string TagSections(const TTags& tags, bool global) {
    // The name list carries Count and a numbered name for each tag, and each tag gets a one-line
    // text section.
    std::string text = std::string(global ? "[GlobalBrioTags]" : "[BrioTags]") +
                       "\nCount=" + std::to_string(tags.size()) + "\n";
    for (size_t i = 0; i < tags.size(); ++i)
        text += std::to_string(i + 1) + "=" + tags[i].first + "\n";
    for (const auto& [name, tagText] : tags)
        text += "[" + name + (global ? "_GlobalDefine" : "_Define") + "]\nCount=1\n1=" + tagText + "\n";
    return text;
}

// The left side is taken by value, so the sum is a new list and neither operand changes.
TTags operator+(TTags tags, const TTags& more) {
    tags.insert(tags.end(), more.begin(), more.end());
    return tags;
}

// Every file under folder but the record of the last run, by its path there.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    // The record file is left out, so the tree of a changed run can be compared with that of a
    // plain run; keys are paths relative to the folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != TPublishManifest::FileName)
            tree[entry.path().lexically_relative(folder).string()] = ReadBytes(entry.path().string());
    return tree;
}

class ChangedOnlyTest : public PublisherFixture {
protected:
    // Every test in this fixture runs with only changed files unless it switches the option off.
    ChangedOnlyTest() { OnlyChanged = true; }

    // The outputs the last run made, by name under Out, in log order.
    [[nodiscard]] TLines Made(size_t fromLine) const {
        TLines made;
        // A made output is a log line that starts with Out and carries a created or copied marker;
        // the name is the text between the two, so Out + "img/logo.png - Copied to Output" gives
        // "img/logo.png".
        for (size_t i = fromLine; i < Log.size(); ++i) {
            const std::string& line = Log[i];
            for (const char* end : {" - Created in Output", " - Copied to Output"})
                if (line.starts_with(Out) && line.find(end) != std::string::npos)
                    made.push_back(line.substr(Out.size(), line.find(end) - Out.size()));
        }
        return made;
    }

    // Runs once and returns the names of the outputs that run made.
    TLines PublishAndListMade() {
        const size_t from = Log.size();
        EXPECT_EQ(Publish().Failed, 0);
        return Made(from);
    }

    void WriteSite(const std::string& name = "Demo", const std::string& inner = "in", bool brioTag = true) {
        WriteProject(Files, "[Options]\nSaveOnPublish=0\nBrioTag=" + std::string(brioTag ? "1" : "0") + "\n" +
                                ProjectTags(inner));
        // The name in the header; the fixture writes "Demo".
        if (name != "Demo") {
            std::string text = ReadBytes(Project);
            // 9 is the length of "Name=Demo".
            text.replace(text.find("Name=Demo"), 9, "Name=" + name);
            Dir.Write("site.Quorvel", text);
        }
    }

    // Order matters: the cases below reach the sources by index, and Files[4] is plain.html.
    TLines Files{Dir.Write("src/name.html", "<h1>#PROJNAME#</h1>"),
                 Dir.Write("src/outer.html", "#OUTER#"),
                 Dir.Write("src/inner.js", "x = '#INNER#';"),
                 Dir.Write("src/sign.html", "#SIGN#"),
                 Dir.Write("src/plain.html", "no tags"),
                 Dir.Write("src/later.html", "#LATER#"),
                 Dir.Write("src/img/logo.png", kBinary)};
    const TLines All{"name.html",  "outer.html", "inner.js",    "sign.html",
                     "plain.html", "later.html", "img/logo.png"};
};

TEST_F(ChangedOnlyTest, PlainRunsMakeEverythingAndLeaveTheRecordThatAChangedRunSkipsBy) {
    WriteSite();
    OnlyChanged = false;
    EXPECT_EQ(PublishAndListMade(), All);
    EXPECT_EQ(PublishAndListMade(), All); // without the option nothing is skipped
    EXPECT_TRUE(FileExists(Out + TPublishManifest::FileName));
    const std::string page = ReadBytes(Out + "outer.html");
    // Kept to check that the skipping run leaves this output's bytes as they were.
    EXPECT_EQ(page, "<in\r\n>\r\n\r\n");

    OnlyChanged = true;
    Log.clear();
    const TPublishResult result = Publish();
    TLines expected;
    for (const std::string& name : All)
        expected.push_back(Out + name + " - Unchanged, skipped");
    // The body begins with one skip line for each entry, in list order.
    EXPECT_EQ(BodyStart(All.size()), expected);
    // The summary ends with the processed count and then the unchanged count, here all seven.
    EXPECT_EQ(Log.back(), "7 - Files Unchanged");
    EXPECT_EQ(Log[Log.size() - 2], "7 - Files Processed");
    EXPECT_EQ(result.Unchanged, 7);
    EXPECT_EQ(result.Created + result.Copied, 0);
    EXPECT_EQ(ReadBytes(Out + "outer.html"), page);
}

// Each change makes again exactly the outputs it reaches, and nothing else.
TEST_F(ChangedOnlyTest, AChangeRemakesExactlyTheEntriesItReaches) {
    struct TCase {
        const char* What;
        std::function<void()> Change;
        TLines Remade;
    };
    const TCase cases[] = {
        {"source edited", [&] { Dir.Write("src/plain.html", "other text, longer"); }, {"plain.html"}},
        {"source edited within the clock's step, same size and time",
         [&] {
             // "no TAGS" has the same size as "no tags", and the old time is put back, so only the
             // content hash can show the edit.
             const TFileStamp before = StampOf(Files[4]);
             Dir.Write("src/plain.html", "no TAGS");
             SetModifiedNs(Files[4], before.ModifiedNs);
         },
         {"plain.html"}},
        {"image replaced", [&] { Dir.Write("src/img/logo.png", kBinary + "x"); }, {"img/logo.png"}},
        {"tag text used directly and through another tag",
         [&] { WriteSite("Demo", "IN"); },
         {"outer.html", "inner.js"}},
        {"global tag", [&] { Dir.Write("Quorvel.cfg", GlobalTags("Bob")); }, {"sign.html"}},
        // A new tag may name any placeholder of any text: each page with a '#' is made again.
        {"placeholder that named nothing gets a tag",
         [&] { Dir.Write("Quorvel.cfg", GlobalTags("Ann", true)); },
         {"name.html", "outer.html", "inner.js", "sign.html", "later.html"}},
        {"header field", [&] { WriteSite("Other"); }, {"name.html"}},
        {"tag substitution switched off",
         [&] { WriteSite("Demo", "in", false); },
         {"name.html", "outer.html", "inner.js", "sign.html", "plain.html", "later.html"}},
        {"output deleted", [&] { fs::remove(Out + "sign.html"); }, {"sign.html"}},
        {"output edited", [&] { Dir.Write("out/img/logo.png", "edited"); }, {"img/logo.png"}},
        {"nothing", [] {}, {}},
    };
    // Each case starts from an empty output folder and the first sources, runs in full, applies
    // the change, runs again, and then runs a third time, which must make nothing.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Out);
        Dir.Write("Quorvel.cfg", GlobalTags("Ann"));
        Dir.Write("src/plain.html", "no tags");
        Dir.Write("src/img/logo.png", kBinary);
        WriteSite();
        EXPECT_EQ(PublishAndListMade(), All);
        c.Change();
        EXPECT_EQ(PublishAndListMade(), c.Remade);
        EXPECT_EQ(PublishAndListMade(), TLines{}); // and recorded again
    }
    // The last case left the first text, published with a CRLF ending.
    EXPECT_EQ(ReadBytes(Out + "plain.html"), "no tags\r\n");
}

// The second entry of a page listed twice finds the output its first entry just wrote.
TEST_F(ChangedOnlyTest, APageListedTwiceIsMadeOnceAfterAChange) {
    // plain.html is listed twice, around name.html.
    Files = {Files[4], Files[0], Files[4]};
    WriteSite();
    // The first run makes plain.html only once: its second entry finds the output its first entry
    // wrote.
    EXPECT_EQ(PublishAndListMade(), (TLines{"plain.html", "name.html"}));
    EXPECT_EQ(PublishAndListMade(), TLines{});
    Dir.Write("src/plain.html", "other text, longer");
    EXPECT_EQ(PublishAndListMade(), TLines{"plain.html"});
    EXPECT_EQ(PublishAndListMade(), TLines{});
}

// A source's hash is kept in the record only while its time is too recent to tell a change.
TEST_F(ChangedOnlyTest, AHashOfASourceWhoseTimeIsOldIsReadOnceMoreThenDropped) {
    // A time far in the past, so the source's time alone can tell a change.
    const int64_t longAgo = 1'600'000'000'000'000'000;
    SetModifiedNs(Files[4], longAgo);
    WriteSite();
    EXPECT_EQ(PublishAndListMade(), All);
    TPublishManifest manifest = TPublishManifest::Read(Out);
    ASSERT_NE(manifest.Find("plain.html"), nullptr);
    TManifestEntry entry = *manifest.Find("plain.html");
    // With an old time the record holds no hash of the source.
    EXPECT_EQ(entry.SourceHash, "");
    // As a run right after the source's change records it.
    entry.SourceHash = ContentHash(ReadBytes(Files[4]));
    manifest.Set("plain.html", entry);
    manifest.Write(Out);

    // The hash still matches the bytes, so nothing is made, and the next check shows the run
    // dropped the hash.
    EXPECT_EQ(PublishAndListMade(), TLines{}); // the bytes still match
    EXPECT_EQ(TPublishManifest::Read(Out).Find("plain.html")->SourceHash, "");
}

// Whatever changed, a run of only the changed files leaves the tree that a plain run makes.
TEST_F(ChangedOnlyTest, AChangedRunMakesTheTreeOfAPlainRunByteForByte) {
    // A chain of four tags, each naming the next, so chain.html's text is reached only through
    // nesting.
    const TTags chain{{"A", "<#B#>"}, {"B", "<#C#>"}, {"C", "<#D#>"}, {"D", "d"}};
    const TTags signs{{"SIGN", "Ann"}};
    const auto writeTags = [&](const TTags& project, const TTags& global) {
        WriteProject(Files, "[Options]\nSaveOnPublish=0\n" + TagSections(project, false));
        Dir.Write("Quorvel.cfg", TagSections(global, true));
    };
    const int64_t longAgo = 1'600'000'000'000'000'000; // far beyond the clock's step
    // New bytes of the same size with the old modification time, in place or as another file.
    const auto replaceKeepingTime = [&](const std::string& path, const std::string& bytes, bool newFile) {
        const std::string written = newFile ? path + ".new" : path;
        std::ofstream(written, std::ios::binary | std::ios::trunc) << bytes;
        SetModifiedNs(written, longAgo);
        if (newFile)
            fs::rename(written, path);
    };
    // Pages that name tags with a hyphen, a space and accented letters, a page and an image that
    // are replaced keeping their time, and the tag chain.
    Files = {Src + "dash.html",  Src + "space.html", Src + "accent.html",
             Src + "chain.html", Src + "same.html",  Src + "img/logo.png"};
    const struct {
        const char* What;
        std::function<void()> Change;
    } cases[] = {
        {"a tag named with a hyphen is defined",
         [&] {
             writeTags(chain + TTags{{"MY-TAG", "mine"}}, signs);
         }},
        {"a global tag named with a space is defined",
         [&] {
             writeTags(chain, signs + TTags{{"FOOTER 2", "foot"}});
         }},
        {"a tag named with accented letters is defined",
         [&] {
             writeTags(chain + TTags{{"été", "summer"}}, signs);
         }},
        {"the tags in another order", [&] { writeTags(TTags(chain.rbegin(), chain.rend()), signs); }},
        {"a page given bytes of the same size and its old time (cp -p)",
         [&] { replaceKeepingTime(Src + "same.html", "SAME size", false); }},
        {"a page replaced by another file of the same size and time (tar x)",
         [&] { replaceKeepingTime(Src + "same.html", "same SIZE", true); }},
        {"an image given bytes of the same size and its old time",
         [&] { replaceKeepingTime(Src + "img/logo.png", "\x89PNG-other", false); }},
        {"nothing", [] {}},
    };
    // A separate folder for the plain run the changed tree is compared with.
    const std::string plainOut = Dir.Path("plain") + "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Out);
        fs::remove_all(plainOut);
        Dir.Write("src/dash.html", "<p>#MY-TAG#</p>");
        Dir.Write("src/space.html", "<p>#FOOTER 2# #SIGN#</p>");
        Dir.Write("src/accent.html", "<p>#été# #ÉTÉ#</p>");
        Dir.Write("src/chain.html", "<p>#A#</p>");
        replaceKeepingTime(Src + "same.html", "same size", false);
        replaceKeepingTime(Src + "img/logo.png", "\x89PNG-image", false);
        writeTags(chain, signs);
        OnlyChanged = true;
        // The output folder is empty, so this run makes everything and writes the record the
        // changed run reads.
        Publish();
        const auto before = Tree(Out);
        c.Change();
        const size_t changedRun = Log.size();
        Publish();
        if (std::string(c.What) == "nothing") { // and no page seems to use every run's tokens
            EXPECT_EQ(Made(changedRun), TLines{});
        }
        OnlyChanged = false;
        Publish(Src, plainOut);
        // Whatever the change, the changed run leaves the same bytes as a plain run.
        EXPECT_EQ(Tree(Out), Tree(plainOut));
        // Only the "nothing" case leaves the plain tree as it was before the change.
        EXPECT_EQ(Tree(plainOut) == before, std::string(c.What) == "nothing"); // the change shows
        // One output for each source and no stray files.
        EXPECT_EQ(Tree(plainOut).size(), Files.size());
    }
}

TEST_F(ChangedOnlyTest, APageWithATokenOfEveryRunIsMadeEveryRunAndTheLogSaysWhy) {
    Files = {Dir.Write("src/time.html", "at #PROJPUBLISHTIME#"), Dir.Write("src/count.html", "#COUNTED#"),
             Dir.Write("src/plain.html", "no tags")};
    // COUNTED's text holds a run token, so count.html is made every run through the tag, not
    // through its own text.
    WriteProject(Files,
                 "[BrioTags]\nCount=1\n1=COUNTED\n[COUNTED_Define]\nCount=1\n1=#PROJPUBLISHEDCOUNT#\n");
    Publish();
    // Both later runs make the two pages again and say which token made them, while plain.html is
    // skipped.
    for (int run = 0; run < 2; ++run) {
        Log.clear();
        Publish();
        EXPECT_EQ(BodyStart(3),
                  (TLines{Out + "time.html - Created in Output (made every run: #PROJPUBLISHTIME#)",
                          Out + "count.html - Created in Output (made every run: #PROJPUBLISHEDCOUNT#)",
                          Out + "plain.html - Unchanged, skipped"}));
    }
}

TEST_F(ChangedOnlyTest, AMissingDamagedOrForeignRecordMeansAFullRun) {
    const std::string manifest = Out + TPublishManifest::FileName;
    const struct {
        const char* What;
        std::function<void()> Spoil;
    } cases[] = {
        {"missing", [&] { fs::remove(manifest); }},
        {"empty", [&] { Dir.Write("out/.quorvel-manifest", ""); }},
        {"other version",
         [&] {
             std::string text = ReadBytes(manifest);
             // Changes the character just before the first line end.
             text[text.find('\n') - 1] = '9';
             Dir.Write("out/.quorvel-manifest", text);
         }},
        {"cut short in a line",
         [&] { Dir.Write("out/.quorvel-manifest", ReadBytes(manifest).substr(0, 80)); }},
        {"bytes of nonsense", [&] { Dir.Write("out/.quorvel-manifest", kBinary + "\t\t%zz\n1\t2\n"); }},
        {"a folder in its place",
         [&] {
             fs::remove(manifest);
             fs::create_directory(manifest);
         }},
    };
    WriteSite();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // remove_all also clears a folder left in the record's place by the case before.
        fs::remove_all(manifest);
        // A run writes a good record before it is spoiled.
        Publish();
        c.Spoil();
        EXPECT_EQ(PublishAndListMade(), All);
    }
}

TEST_F(ChangedOnlyTest, ACancelledRunRecordsWhatItMadeAndADryRunWritesNothing) {
    WriteSite();
    TPublisher* running = nullptr;
    TPublishEvents events;
    // The log hook cancels as soon as name.html, the first entry, has been made.
    events.Log = [&](const std::string& line) {
        if (line.ends_with("name.html - Created in Output"))
            running->Cancel();
    };
    // The publisher is built here rather than through Publish so that the hook can reach Cancel.
    TPublishSettings settings{Project, Src, Out, Settings};
    settings.OnlyChanged = true;
    TPublisher publisher(settings, events);
    running = &publisher;
    ASSERT_TRUE(publisher.Run().Cancelled);

    const std::string record = ReadBytes(Out + TPublishManifest::FileName);
    Dir.Write("src/plain.html", "edited");
    Log.clear();
    // Publish(true) is a dry run.
    const TPublishResult dry = Publish(true);
    // Six entries would be made, everything but name.html, which the cancelled run recorded.
    EXPECT_EQ(dry.Created + dry.Copied, 6);
    EXPECT_EQ(BodyStart(2), (TLines{Out + "name.html - Unchanged, skipped",
                                    Out + "outer.html - Would be created in Output"}));
    EXPECT_EQ(Log.back(), "1 - Files Unchanged");
    // The dry run leaves the record's bytes and the output folder untouched.
    EXPECT_EQ(ReadBytes(Out + TPublishManifest::FileName), record);
    EXPECT_FALSE(FileExists(Out + "plain.html"));

    // A real run now makes every entry but name.html, the edited plain.html among them.
    TLines rest(All.begin() + 1, All.end());
    EXPECT_EQ(PublishAndListMade(), rest);
}

} // namespace
