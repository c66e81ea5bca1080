#include "app/uEditorMain.h"

#include "dialogs/uDLGAbout.h"
#include "workbench/uMain.h"
#include "workbench/uQuorvelApplication.h"

int RunEditor(int argc, char** argv, const std::function<void(TfrmMain&)>& beforeShow) {
#ifdef QUORVEL_WEBENGINE
    // The browser engine of the preview starts on the first preview; it shares the GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    TQuorvelApplication app(argc, argv);
    // The desktop matches the windows to the installed desktop entry and its icon.
    TQuorvelApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));
    TQuorvelApplication::setWindowIcon(QuorvelIcon());
    TMainWindowOptions options;
    options.Arguments = TQuorvelApplication::arguments().mid(1);
    TfrmMain frmMain(std::move(options));
    if (beforeShow)
        beforeShow(frmMain);
    frmMain.show();
    return TQuorvelApplication::exec();
}
