/*
 * Builds, for each test, a temporary program folder holding Help pages and Defaults blanks, plus a
 * profile under "appdata". It starts the main window from fields the test may set beforehand, then
 * reads back tabs, log lines, project files and INI values.
 */
#include "MainWindowFixture.h"

#include "project/uProjectTree.h"
#include "storage/uBigIni.h"
#include "workbench/uLogPanel.h"

#include <QIcon>
#include <QListWidget>

// Written before any window exists, so Start finds the Help pages and Defaults blanks. The profile
// is made for "tester" under the appdata folder.
TMainWindowFixture::TMainWindowFixture() {
    ProgramFolder = Dir.Path("program") + "/";
    Write("program/Help/welcome.html",
          "<html><body><h1>Start page</h1><img src=\"images/pic.png\"></body></html>");
    Write("program/Help/Welcome.html", "<html><body><h1>Help index</h1></body></html>");
    Write("program/Help/topic.html", "<html><body><p>A topic</p></body></html>");
    Write("program/Defaults/Blank.HTML", "<html>\r\n<body>\r\n</body>\r\n</html>\r\n");
    Write("program/Defaults/Blank.js", "// blank\r\n");
    ProfileRecord = ProfileFor("tester", Dir.Path("appdata"));
}

// Copies the fixture's fields into the options, so UseTestFrames, RecoveryDelays and ProgramFolder
// must be set before this call. A later call replaces Window.
TfrmMain& TMainWindowFixture::Start(const QStringList& arguments) {
    TMainWindowOptions options;
    options.ProgramDir = ProgramFolder;
    options.Profile = ProfileRecord;
    options.Arguments = arguments;
    options.RecoveryDelays = RecoveryDelays;
    if (UseTestFrames)
        options.FrameFactory = &CreateTestFrame;
    Window = std::make_unique<TfrmMain>(std::move(options));
    Window->show();
    return *Window;
}

// Returns null for a tab that is not a TTestFrame, as when UseTestFrames is false.
TTestFrame* TMainWindowFixture::Frame(int index) const {
    return qobject_cast<TTestFrame*>(Parts(*Window).pcMDI()->widget(index));
}

int TMainWindowFixture::TabCount() const {
    return Parts(*Window).pcMDI()->count();
}

// section(" - ", 1) keeps everything after the first " - ": "10:00 - Saved a - b" gives "Saved a -
// b", and a line without " - " gives an empty text.
QStringList TMainWindowFixture::LogTexts() const {
    QStringList texts;
    for (const QString& line : Parts(*Window).pnlOutput()->Lines())
        texts << line.section(QStringLiteral(" - "), 1);
    return texts;
}

std::vector<std::string> TMainWindowFixture::TreeFiles() const {
    return Window->Session().Files().FilePaths();
}

std::string TMainWindowFixture::IniValue(const std::string& file, const std::string& section,
                                         const std::string& key) {
    TBigIniFile ini(file);
    // "<missing>" is returned when the section or key is absent, so a test can tell that apart
    // from an empty value.
    return ini.ReadString(section, key, "<missing>");
}

// Adds "<folder>/icons" for each entry of XDG_DATA_DIRS, or of "/usr/local/share:/usr/share" when
// it is unset, then picks the "breeze" theme by name.
void TMainWindowFixture::UseSystemIconTheme() {
    QStringList iconFolders = QIcon::themeSearchPaths();
    for (const QString& folder :
         qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share").split(':'))
        iconFolders << folder + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(iconFolders);
    QIcon::setThemeName(QStringLiteral("breeze"));
}

std::vector<std::string> TMainWindowFixture::IniList(const std::string& file, const std::string& section) {
    TBigIniFile ini(file);
    std::vector<std::string> list;
    ini.ReadList(section, list, "");
    return list;
}
