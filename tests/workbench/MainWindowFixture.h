#pragma once

#include "TestFrame.h"
#include "platform/uScriptedPlatform.h"
#include "support/TestFiles.h"
#include "support/WindowParts.h"
#include "workbench/uMain.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

/// A main window on the scripted platform, with its program folder (Help/, Defaults/)
/// and its profile in a temporary folder and test frames in its tabs.
class TMainWindowFixture : public ::testing::Test {
protected:
    TMainWindowFixture();

    /// Creates the window (FormCreate) and shows it (FormShow) with these arguments.
    TfrmMain& Start(const QStringList& arguments = {});

    /// The path of name in the temporary folder, with folders created; the file is
    /// written when bytes are given.
    std::string Path(const std::string& name) const { return Dir.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes = "") const {
        return Dir.Write(name, bytes);
    }
    /// A project file with these lines, returned as its path.
    std::string WriteProject(const std::string& name, const std::string& lines) const {
        return Write(name, lines);
    }

    [[nodiscard]] TTestFrame* Frame(int index) const;
    [[nodiscard]] int TabCount() const;
    /// The texts of the log lines, without their date and time.
    [[nodiscard]] QStringList LogTexts() const;
    /// The full paths of the tree's file nodes, top to bottom.
    [[nodiscard]] std::vector<std::string> TreeFiles() const;
    /// One value of an INI file, read afresh.
    [[nodiscard]] static std::string IniValue(const std::string& file, const std::string& section,
                                              const std::string& key);
    [[nodiscard]] static std::vector<std::string> IniList(const std::string& file,
                                                          const std::string& section);
    /// The program's icon theme from the system's folders, which Qt's test mode leaves out.
    static void UseSystemIconTheme();

    bool UseTestFrames = true; // false: the program's own editor frames
    TRecoveryDelays RecoveryDelays;
    TTestDir Dir;
    std::string ProgramFolder; // ends in the separator
    TProfileRecord ProfileRecord;
    TScriptedPlatform Script;
    TScopedPlatform ScopedPlatform{Script};
    std::unique_ptr<TfrmMain> Window;
};
