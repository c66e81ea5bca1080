#pragma once

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <functional>

/// Runs start, which shows a modal dialog of type T, and answers that dialog once it
/// is on screen; the answer must close it. Returns whether the dialog was answered.
/// With QUORVEL_DIALOG_SHOTS naming a folder, the dialog as first shown is saved there as
/// its object name + ".png" (docs/screenshots.sh takes the dialogs' pictures so).
template <class T>
bool AnswerModal(const std::function<void()>& start, const std::function<void(T&)>& answer) {
    bool answered = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (answered || !dialog || !dialog->isVisible())
            return;
        answered = true;
        const QString shots = qEnvironmentVariable("QUORVEL_DIALOG_SHOTS");
        if (!shots.isEmpty())
            dialog->grab().save(QDir(shots).filePath(dialog->objectName() + QStringLiteral(".png")));
        answer(*dialog);
    });
    poll.start();
    start();
    return answered;
}
