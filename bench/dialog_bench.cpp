// One run of the publishing dialog over a project, as a user would make it: the dialog shown
// beside the window's log panel, Publish pressed, the run's end awaited with the log shown,
// then the dialog closed, which copies its log into the window's log. bench/dialog_bench.sh
// times it against quorvel-publish on the same site.
//
//   dialog_bench PROJECT SETTINGS
//
// Prints "run_ms close_ms cpu_ms log_lines": wall time from the press until the run's end is
// shown, wall time of the close until the window's log has scrolled to its end, and the
// processor time of the run (every thread). "Check links" is left off, as quorvel-publish's
// default is.
#include "platform/uScriptedPlatform.h"
#include "publish/uDLGPublish.h"
#include "storage/uDateTexts.h"
#include "workbench/uLogPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <ctime>

namespace {

double ProcessorMs() {
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialog_bench PROJECT SETTINGS\n");
        return 2;
    }
    QApplication application(argc, argv);
    TScriptedPlatform platform; // a message would be recorded, never wait for a person
    TScopedPlatform scoped(platform);

    TLogPanel log(nullptr);
    log.resize(800, 97);
    log.show();
    TPublishDialogHost host;
    host.ProjectFile = argv[1];
    host.ConfigFile = argv[2];
    host.SaveProject = [] {};
    host.AddLogLine = [&log](const QString& line) {
        log.AppendLine(QString::fromStdString(DateTimeText()) + QStringLiteral(" - ") + line);
    };
    TfrmDLGPublish dialog(host);
    dialog.cbCheckLinks->setChecked(false);
    dialog.show();
    QApplication::processEvents();

    QEventLoop loop;
    QObject::connect(&dialog, &TfrmDLGPublish::PublishingFinished, &loop, &QEventLoop::quit);
    const double cpuStart = ProcessorMs();
    QElapsedTimer clock;
    clock.start();
    dialog.btnPublish->click();
    loop.exec();
    const qint64 runMs = clock.elapsed();
    const double cpuMs = ProcessorMs() - cpuStart;
    const int lines = dialog.lbLog->count();

    clock.restart();
    dialog.reject();
    while (log.lbReport->currentRow() != log.lbReport->count() - 1)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 closeMs = clock.elapsed();

    if (!platform.Messages().isEmpty())
        std::fprintf(stderr, "message: %s\n", platform.Messages().join('\n').toLocal8Bit().constData());
    std::printf("%lld %lld %.0f %d\n", static_cast<long long>(runMs), static_cast<long long>(closeMs), cpuMs,
                lines);
    return 0;
}
