#pragma once

#include "platform/uPlatform.h"
#include "platform/uScriptedPlatform.h"

#include <QByteArray>
#include <memory>

class TfrmMain;

/// Two switches of the environment for the tests that run the editor as a program; they
/// exist only in quorvel-testhost, never in the installed quorvel. Unset, nothing changes.
///  - QUORVEL_TEST_TYPE=text: after start, types text into the document opened from the
///    command line (else into a new untitled one) and prints "typed <recovery file>" on
///    stdout once its recovery file is written; then runs on.
///  - QUORVEL_TEST_ANSWER=yes|no|later: questions are answered so (later: as Esc does), and
///    nothing else is shown; after start the program prints every message ("message: ...")
///    and question ("question: ..."), line breaks as " | ", and every tab ("tab: <caption>"
///    then "text: <text>"), then closes as the user would.
class TTestHooks {
public:
    TTestHooks();
    ~TTestHooks();
    /// Arms the hooks on the window before it is shown.
    void Attach(TfrmMain& window);

private:
    QByteArray FTypeText;
    bool FAnswering = false;
    std::unique_ptr<TScriptedPlatform> FScript;
    std::unique_ptr<TScopedPlatform> FScoped;
};
