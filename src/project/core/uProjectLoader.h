#pragma once

#include "project/core/uProjectSession.h"

#include <QObject>
#include <functional>
#include <string>

/// Opens and leaves projects in a session for a window, which hears each step and keeps its
/// own parts (tabs, log, tree, questions) in step with them.
class TProjectLoader : public QObject {
    Q_OBJECT
public:
    explicit TProjectLoader(TProjectSession& session, QObject* parent = nullptr);

    /// Replaces the open project by the file at path: reads it whole first (a file that cannot
    /// be read throws EFileError and changes nothing), then says Leaving, makes it the session's
    /// project (its settings read once, here) and says Opened.
    void Load(const std::string& path);
    /// Leaves the open project once mayLeave (the window's questions and saves) agrees: its
    /// temporary files go and Closed is said. False, with nothing changed, when it does not.
    bool Close(const std::function<bool()>& mayLeave);

signals:
    /// The open project is about to be replaced by path, whose file holds contents.
    void Leaving(const std::string& path, const TProjectContents& contents);
    /// path is the open project now; contents are what its file held (desktop, log, cut entries).
    void Opened(const std::string& path, const TProjectContents& contents);
    /// The open project was left.
    void Closed();

private:
    TProjectSession& FSession;
};
