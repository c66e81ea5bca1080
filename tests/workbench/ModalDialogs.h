#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

/// Runs start, which shows a modal dialog of type T, and answers that dialog once it
/// is on screen; the answer must close it. Returns whether the dialog was answered.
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
        answer(*dialog);
    });
    poll.start();
    start();
    return answered;
}
