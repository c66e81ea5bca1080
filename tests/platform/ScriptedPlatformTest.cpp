/*
 * Checks the scripted platform used in tests. Answers to input queries and file dialogs come from
 * queues filled before the calls and are taken in order. Each call made through Platform() is
 * logged. TScopedPlatform installs a platform for its lifetime and puts back the one that was
 * current before it.
 */
#include "platform/uScriptedPlatform.h"

#include <gtest/gtest.h>

TEST(ScriptedPlatformTest, AnswersFromQueuesAndRecordsWhatWasShown) {
    TScriptedPlatform platform;
    // Platform() returns this scripted platform only while the scope object lives, and the calls
    // below go through it so that they are recorded.
    TScopedPlatform scoped(platform);
    // Each query takes the next queued entry; a nullopt entry answers as a cancelled query.
    platform.Inputs = {QString("typed"), std::nullopt};
    platform.FileNames = {{"/a.html"}, {"/b.html", "/c.html"}};

    Platform().ShowMessage("Hello");
    EXPECT_EQ(Platform().InputQuery("Caption", "Name:", ""), std::optional<QString>("typed"));
    EXPECT_EQ(Platform().InputQuery("Caption", "Again:", ""), std::nullopt);
    TFileDialogOptions open;
    open.Caption = "Open";
    EXPECT_EQ(Platform().OpenFileName(open), "/a.html");
    EXPECT_EQ(Platform().OpenFileNames(open), QStringList({"/b.html", "/c.html"}));
    // With the FileNames queue used up, the dialog answers with an empty name.
    EXPECT_EQ(Platform().SaveFileName(open), ""); // nothing queued: cancelled
    EXPECT_TRUE(Platform().OpenUrl(QUrl("https://example.org/")));

    EXPECT_EQ(platform.Messages(), QStringList({"Hello"}));
    EXPECT_EQ(platform.OpenedUrls(), QStringList({"https://example.org/"}));
    EXPECT_EQ(platform.FileDialogs.size(), 3u);
    // Seven entries: one message, two input queries, three file dialogs and one URL. So Shown[1]
    // is the first input query, and its Text is the prompt rather than the caption.
    ASSERT_EQ(platform.Shown.size(), 7u);
    EXPECT_EQ(platform.Shown[1].Text, "Name:");
}

TEST(ScriptedPlatformTest, ScopeRestoresThePreviousPlatform) {
    TScriptedPlatform outer;
    TScopedPlatform outerScope(outer);
    {
        TScriptedPlatform inner;
        TScopedPlatform innerScope(inner);
        Platform().ShowMessage("inner");
        EXPECT_EQ(inner.Messages().size(), 1);
    }
    // After the inner scope ends, Platform() is the outer platform again.
    Platform().ShowMessage("outer");
    EXPECT_EQ(outer.Messages(), QStringList({"outer"}));
}
