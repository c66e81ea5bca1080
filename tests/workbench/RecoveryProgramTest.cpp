// The real program, killed while a document has unsaved text, offers the text back at its
// next start, and a second instance running beside it leaves that text alone.
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

class RecoveryProgramTest : public ::testing::Test {
protected:
    /// The program with its own home and data folders and a hook switched on.
    void Prepare(QProcess& program, const QString& hook, const QString& value) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", QString::fromStdString(Dir.Path("home")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.Path("data")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.Path("config")));
        environment.insert(hook, value);
        program.setProcessEnvironment(environment);
        program.setProgram(QUORVEL_PROGRAM);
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
    [[nodiscard]] QStringList RecoveryEntries() const {
        return QDir(QString::fromStdString(Dir.Path("data/Quorvel/Recovery")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    TTestDir Dir;
};

TEST_F(RecoveryProgramTest, TextTypedBeforeAKillComesBackAtTheNextStart) {
    QProcess typist;
    Prepare(typist, "QUORVEL_TEST_TYPE", "<p>typed before the crash</p>");
    typist.start();
    ASSERT_TRUE(typist.waitForStarted());
    QString typed;
    while (!typed.contains('\n') && typist.waitForReadyRead(120000))
        typed += QString::fromUtf8(typist.readAllStandardOutput());
    ASSERT_TRUE(typed.startsWith("typed ")) << typed.toStdString();
    const std::string kept = typed.mid(6).trimmed().toStdString();
    EXPECT_NE(ReadBytes(kept).find("<p>typed before the crash</p>"), std::string::npos);

    // A second instance while the first runs: asks nothing, takes nothing.
    EXPECT_EQ(RunAnswering("yes"), "");
    EXPECT_TRUE(FileExists(kept));

    typist.kill(); // SIGKILL
    ASSERT_TRUE(typist.waitForFinished());
    EXPECT_EQ(RunAnswering("yes"),
              "question: Quorvel ended without saving these documents: | An untitled HTML "
              "document | Recover their unsaved text? No deletes it.\n"
              "tab: Untitled*\n"
              "text: <p>typed before the crash</p>\n");
    // That run ended cleanly, discarding the tab: nothing is left to offer.
    EXPECT_TRUE(RecoveryEntries().isEmpty()) << RecoveryEntries().join(' ').toStdString();
    EXPECT_EQ(RunAnswering("yes"), "");
}

} // namespace
