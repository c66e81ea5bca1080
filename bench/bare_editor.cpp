// The anchor of bench/startup.sh: a bare Qt main window holding one QScintilla editor with
// its HTML lexer, a menu bar and a status line: the least an editor window of this toolkit does.
//
//   bare_editor [FILE]
//
// With FILE, its bytes are read whole and given to the editor (UTF-8) before the window is
// shown. The title ends in " - Bare QScintilla", which the benchmark's watcher looks for.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    auto* editor = new QsciScintilla(&window);
    auto* lexer = new QsciLexerHTML(editor);
    editor->setUtf8(true);
    editor->setLexer(lexer);
    editor->setMarginLineNumbers(0, true);
    editor->setMarginWidth(0, QStringLiteral("00000"));
    window.setCentralWidget(editor);
    // A menu bar and a status line, so that even an empty window shows drawn text.
    for (const char* menu : {"&File", "&Edit", "&View", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(menu));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    QString name = QStringLiteral("untitled");
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        editor->SendScintilla(QsciScintillaBase::SCI_SETTEXT, bytes.constData());
        name = QFileInfo(file).fileName();
    }
    window.setWindowTitle(name + QStringLiteral(" - Bare QScintilla"));
    window.resize(1200, 800);
    window.show();
    return application.exec();
}
