// The editor run as a program (the test host, built from the same library as quorvel), killed
// while documents have unsaved text, offers the text back at its next start; a second instance
// running beside it leaves that text alone. The shipped quorvel holds none of the host's switches.
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class RecoveryProgramTest : public ::testing::Test {
protected:
    /// The program with its own home and data folders and a hook switched on.
    void Prepare(QProcess& program, const QString& hook, const QString& value,
                 const QStringList& arguments = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", QString::fromStdString(Dir.Path("home")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.Path("data")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.Path("config")));
        environment.insert(hook, value);
        program.setProcessEnvironment(environment);
        program.setProgram(QUORVEL_PROGRAM);
        program.setArguments(arguments);
    }
    /// Starts the program typing text into the document of arguments (else a new one); the
    /// recovery file it keeps the text in, once written.
    std::string StartTyping(QProcess& typist, const QString& text, const QStringList& arguments = {}) const {
        Prepare(typist, "QUORVEL_TEST_TYPE", text, arguments);
        typist.start();
        EXPECT_TRUE(typist.waitForStarted());
        QString typed;
        while (!typed.contains('\n') && typist.waitForReadyRead(120000))
            typed += QString::fromUtf8(typist.readAllStandardOutput());
        EXPECT_TRUE(typed.startsWith("typed ")) << typed.toStdString();
        const std::string kept = typed.mid(6).trimmed().toStdString();
        EXPECT_NE(ReadBytes(kept).find(text.toStdString()), std::string::npos);
        return kept;
    }
    static void Kill(QProcess& program) {
        program.kill(); // SIGKILL
        EXPECT_TRUE(program.waitForFinished());
    }
    /// Runs the program answering questions with answer until it closes; its output.
    QString RunAnswering(const QString& answer) const {
        QProcess program;
        Prepare(program, "QUORVEL_TEST_ANSWER", answer);
        program.start();
        EXPECT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        return QString::fromUtf8(program.readAllStandardOutput());
    }
    [[nodiscard]] std::string RecoveryDir() const { return Dir.Path("data/Quorvel/Recovery"); }
    [[nodiscard]] QStringList RecoveryEntries() const {
        return QDir(QString::fromStdString(RecoveryDir())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    TTestDir Dir;
};

TEST_F(RecoveryProgramTest, TextTypedBeforeAKillComesBackAtTheNextStart) {
    QProcess typist;
    const std::string kept = StartTyping(typist, "<p>typed before the crash</p>");

    // A second instance while the first runs: asks nothing, takes nothing.
    EXPECT_EQ(RunAnswering("yes"), "");
    EXPECT_TRUE(FileExists(kept));

    Kill(typist);
    EXPECT_EQ(RunAnswering("yes"),
              "question: Quorvel ended without saving these documents: | An untitled HTML "
              "document | Recover their unsaved text? No deletes it; Esc keeps it for the next start.\n"
              "tab: Untitled*\n"
              "text: <p>typed before the crash</p>\n");
    // That run ended cleanly, discarding the tab: nothing is left to offer.
    EXPECT_TRUE(RecoveryEntries().isEmpty()) << RecoveryEntries().join(' ').toStdString();
    EXPECT_EQ(RunAnswering("yes"), "");
}

// One page edited in two windows that are both killed: Esc on the question keeps both texts,
// and Yes at the next start brings back both, the older in an untitled tab.
TEST_F(RecoveryProgramTest, TwoKilledWindowsOfOnePageAreAskedAgainAfterEscAndBothComeBack) {
    const QString page = QString::fromStdString(Dir.Write("site/page.html", "<p>disk</p>"));
    QProcess first;
    const std::string firstKept = StartTyping(first, "first ", {page});
    QProcess second;
    const std::string secondKept = StartTyping(second, "second ", {page});
    Kill(first);
    Kill(second);

    const QString question =
        "question: Quorvel ended without saving these documents: | " + page +
        " (an older text of it, recovered into an untitled tab) | " + page +
        " | Recover their unsaved text? No deletes it; Esc keeps it for the next start.\n";
    EXPECT_EQ(RunAnswering("later"), question);
    EXPECT_TRUE(FileExists(firstKept));
    EXPECT_TRUE(FileExists(secondKept));

    EXPECT_EQ(RunAnswering("yes"), question + "tab: Untitled*\n"
                                              "text: first <p>disk</p>\n"
                                              "tab: page.html*\n"
                                              "text: second <p>disk</p>\n");
    EXPECT_EQ(ReadBytes(page.toStdString()), "<p>disk</p>");
    EXPECT_TRUE(RecoveryEntries().isEmpty()) << RecoveryEntries().join(' ').toStdString();
}

// A link named like an instance's folder, pointing at a folder of the user's: the start neither
// reads through it nor deletes anything it points to, whatever is answered.
TEST_F(RecoveryProgramTest, ALinkInTheRecoveryFolderIsNeverFollowed) {
    const std::string page = Dir.Write("user/site/page.html", "<p>the user's page</p>");
    std::filesystem::create_directories(RecoveryDir());
    std::filesystem::create_directory_symlink(Dir.Path("user/site"), RecoveryDir() + "/instance-1-link");
    for (const char* answer : {"no", "yes"}) {
        EXPECT_EQ(RunAnswering(answer), "") << answer;
        EXPECT_EQ(ReadBytes(page), "<p>the user's page</p>") << answer;
        EXPECT_TRUE(std::filesystem::is_symlink(RecoveryDir() + "/instance-1-link")) << answer;
    }
}

TEST(ShippedProgramTest, HoldsNoTestSwitches) {
    const std::string shipped = ReadBytes(QUORVEL_SHIPPED_PROGRAM);
    ASSERT_GT(shipped.size(), 100000u);
    for (const char* trace : {"QUORVEL_TEST_ANSWER", "QUORVEL_TEST_TYPE", "TScriptedPlatform", "TTestHooks"})
        EXPECT_EQ(shipped.find(trace), std::string::npos) << trace;
    // The test host, built from the same library, is what holds them.
    EXPECT_NE(ReadBytes(QUORVEL_PROGRAM).find("QUORVEL_TEST_ANSWER"), std::string::npos);
}

} // namespace
