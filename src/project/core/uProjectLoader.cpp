#include "project/core/uProjectLoader.h"

TProjectLoader::TProjectLoader(TProjectSession& session, QObject* parent)
    : QObject(parent), FSession(session) {}

void TProjectLoader::Load(const std::string& path) {
    // Everything is read before anything changes: a file that cannot be read leaves the open
    // project and everything that shows it alone.
    const TProjectContents contents = TProjectSession::Read(path);
    emit Leaving(path, contents);
    FSession.Load(path, contents);
    emit Opened(path, contents);
}

bool TProjectLoader::Close(const std::function<bool()>& mayLeave) {
    if (mayLeave && !mayLeave())
        return false;
    FSession.TempFiles().DeleteTempFiles();
    emit Closed();
    return true;
}
