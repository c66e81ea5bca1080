// The live preview's keystroke-to-updated-preview time and the browser engine's memory.
//
//   livepreview_bench [EDITS]
//
// Writes a 100 KB page with 20 placeholders into a temporary site with a project, opens it in
// an HTML editor frame, shows the live preview and waits for its first page. Then types one
// character EDITS times (20 by default), each after the previous one is shown, and times the
// key press until the preview has put the new text in place (the page's DOM swapped). Prints
// "median_ms max_ms engine_mb window_mb": the median and the longest of those times, the
// resident memory of the engine's processes and the growth of this process's own resident
// memory from before the preview was made until its page was shown.
#include "BenchHost.h"
#include "editors/uEditorHost.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uLivePreview.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "preview/uBrowserView.h"
#include "project/core/uWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

/// VmRSS of a process in kB; 0 when it is gone.
long ResidentKb(const QString& pid) {
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

QString ParentOf(const QString& pid) {
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("PPid:"))
            return QString::fromLatin1(line.mid(5).trimmed());
    return {};
}

/// The resident memory of every process descending from this one (the engine's processes).
long DescendantsKb() {
    const QString self = QString::number(QCoreApplication::applicationPid());
    long total = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toLong() <= 0 || pid == self)
            continue;
        for (QString up = ParentOf(pid); !up.isEmpty() && up != QLatin1String("0"); up = ParentOf(up))
            if (up == self) {
                total += ResidentKb(pid);
                break;
            }
    }
    return total;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const int edits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    TScriptedPlatform platform;
    TScopedPlatform scoped(platform);
    QTemporaryDir dir;

    QByteArray page = "<html><head><title>Bench</title></head><body>\n<p id=\"target\">x</p>\n";
    int placeholders = 0;
    for (int i = 0; page.size() < 100 * 1024; ++i) {
        page += "<p>Paragraph " + QByteArray::number(i) +
                ": Lorem ipsum dolor sit amet, consectetur adipiscing "
                "elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n";
        if (i % 40 == 0 && placeholders < 20) {
            page += "<div>#TAG" + QByteArray::number(placeholders % 4) + "#</div>\n";
            ++placeholders;
        }
    }
    page += "</body></html>\n";
    const QString site = dir.filePath(QStringLiteral("site"));
    Write(site + QStringLiteral("/index.html"), page);
    QByteArray project =
        "[Header]\nName=Bench\n[Publishing]\nSourceRoot=" + site.toUtf8() + "\n[BrioTags]\nCount=4\n";
    for (int i = 0; i < 4; ++i)
        project += QByteArray::number(i + 1) + "=TAG" + QByteArray::number(i) + "\n";
    for (int i = 0; i < 4; ++i)
        project += "[TAG" + QByteArray::number(i) + "_Define]\nCount=1\n1=<em>tag " + QByteArray::number(i) +
                   "</em>\n";
    Write(dir.filePath(QStringLiteral("bench.Quorvel")), project);

    TBenchHost host;
    host.Project.Load(dir.filePath(QStringLiteral("bench.Quorvel")).toStdString());
    host.ProfileRecord.ConfigFile = dir.filePath(QStringLiteral("Quorvel.cfg")).toStdString();
    TframeHTMLEditor frame(host);
    frame.resize(1400, 900);
    frame.show();
    frame.OpenFile(site + QStringLiteral("/index.html"));

    const long before = ResidentKb(QString::number(QCoreApplication::applicationPid()));
    std::uint64_t shown = 0;
    bool updated = false;
    frame.actToolsLivePreviewExecute();
    QObject::connect(frame.LivePreview(), &TLivePreview::Updated, [&](std::uint64_t revision) {
        shown = revision;
        updated = true;
    });
    if (!WaitFor([&] { return updated; }, 60000)) {
        std::fprintf(stderr, "the preview showed no page\n");
        return 1;
    }
    WaitFor([] { return false; }, 1000); // the engine settles
    const long window = ResidentKb(QString::number(QCoreApplication::applicationPid())) - before;
    const long engine = DescendantsKb();

    const std::string text(frame.Document().Text());
    const auto target = static_cast<unsigned long>(text.find("\">x</p>") + 2);
    std::vector<double> times;
    for (int i = 0; i < edits; ++i) {
        frame.synEdit->SendScintilla(QsciScintilla::SCI_GOTOPOS, target);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(frame.synEdit, &press);
        QApplication::sendEvent(frame.synEdit, &release);
        const std::uint64_t revision = frame.Document().Revision();
        if (!WaitFor([&] { return shown >= revision && !frame.LivePreview()->View()->IsLoading(); }, 10000)) {
            std::fprintf(stderr, "edit %d was not shown\n", i);
            return 1;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        WaitFor([] { return false; }, 200); // the typing pauses
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %.0f %.0f\n", times[times.size() / 2], times.back(), double(engine) / 1024.0,
                double(window) / 1024.0);
    return 0;
}
