/*
 * Marks a page's problems in a source editor with squiggly indicators and shows their messages
 * when the mouse dwells. Attach takes two indicators, styles them and starts a debounce. Each text
 * change touches that debounce, and when it is due CheckNow validates a snapshot on a job runner.
 * A result is shown only if the document is still at the snapshot's revision. Show redraws the
 * marks, records their ranges for MessageAt and publishes the problems to TPageProblems, while
 * Detach undoes all of this and is also called by the destructor.
 */
#include "editors/uProblemMarks.h"

#include "editors/core/uDebounce.h"
#include "editors/uPageProblems.h"
#include "editors/uSourceEditor.h"
#include "platform/uErrorBoundary.h"
#include "platform/uJobRunner.h"

#include <QFileInfo>

namespace {

constexpr int kDwellMs = 400;

// Scintilla colours put red in the low byte, so (0xE0, 0x1B, 0x24) gives 0x241BE0.
long ScintillaColour(int red, int green, int blue) {
    return red | (green << 8) | (blue << 16);
}

} // namespace

TProblemMarks::TProblemMarks() = default;

TProblemMarks::~TProblemMarks() {
    Detach();
}

void TProblemMarks::Attach(TSourceEditor& editor) {
    FIndicators = editor.Features().TakeIndicators(*this, 2);
    FEditor = &editor;
    // The two colours go to the first and the second indicator taken, in that order.
    const long colours[] = {ScintillaColour(0xE0, 0x1B, 0x24), ScintillaColour(0xE5, 0xA5, 0x0A)};
    for (int i = 0; i < 2; ++i) {
        const auto indicator = static_cast<unsigned long>(FIndicators[size_t(i)]);
        editor.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                             long(QsciScintillaBase::INDIC_SQUIGGLE));
        editor.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator, colours[i]);
        // The squiggle is drawn under the text, so it does not cover the characters.
        editor.SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, indicator, 1L);
    }
    editor.SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, static_cast<unsigned long>(kDwellMs));
    // The debounce and runner are created on each attach, so Detach can drop them together with
    // any pending check.
    FDebounce = std::make_unique<TDebounce>(IdleMs, LongestMs);
    FRunner = std::make_unique<TJobRunner>();
    // Every connection uses the editor as its context and is kept so that Detach can disconnect
    // it.
    FConnections.push_back(
        QObject::connect(FDebounce.get(), &TDebounce::Due, &editor, Guarded([this] { CheckNow(); })));
    FConnections.push_back(QObject::connect(
        &editor, &QsciScintillaBase::SCN_DWELLSTART, &editor, Guarded([this](int position, int, int) {
            // A call tip appears only where a marked range covers the dwell position.
            const QString message = MessageAt(position);
            if (!message.isEmpty())
                FEditor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW,
                                       static_cast<unsigned long>(position), message.toUtf8().constData());
        })));
    FConnections.push_back(QObject::connect(
        &editor, &QsciScintillaBase::SCN_DWELLEND, &editor,
        Guarded([this](int, int, int) { FEditor->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL); })));
    FDebounce->Touch(); // the text as opened
}

void TProblemMarks::Detach() {
    // Returns at once when never attached or already detached, so repeated calls do nothing.
    if (!FEditor)
        return;
    for (const QMetaObject::Connection& connection : FConnections)
        QObject::disconnect(connection);
    FConnections.clear();
    FRunner.reset(); // cancels and waits; no result arrives after this
    FDebounce.reset();
    // Removes this editor's entries from the program-wide problem list.
    TPageProblems::Instance().Clear(FEditor);
    FEditor = nullptr;
    FIndicators.clear();
    FProblems.clear();
    FMarked.clear();
}

// Before Attach or after Detach there is no debounce, and changes are ignored.
void TProblemMarks::TextChanged(const TTextChange&) {
    if (FDebounce)
        FDebounce->Touch();
}

void TProblemMarks::CheckNow() {
    if (!FEditor)
        return;
    // Any running check is cancelled first, so only the latest snapshot's result can arrive.
    FRunner->Cancel();
    const TTextSnapshot snapshot = FEditor->Document().Snapshot();
    FRunner->Start([this, snapshot](TJobControl& control) {
        // The validator polls the job's cancel flag through the lambda it is given.
        std::vector<TPageProblem> problems =
            ValidatePage(snapshot.Text(), [&control] { return control.Cancelled(); });
        if (control.Cancelled())
            return;
        const std::uint64_t revision = snapshot.Revision();
        // The result is handed over through Deliver and dropped if the editor was detached or the
        // text changed after the snapshot.
        control.Deliver([this, revision, problems = std::move(problems)]() mutable {
            if (FEditor && FEditor->Document().Revision() == revision)
                Show(std::move(problems));
        });
    });
}

// The mark runs from a '<' up to and including the next '>', or otherwise up to the next blank or
// '<', and both stop at the line end. For example, at "<img src=a>x" the mark is 11 bytes, and at
// "word here" it is 4.
long TProblemMarks::MarkEnd(long position) const {
    // The tag or word the problem starts at, within its line.
    const long lineEnd = FEditor->SendScintilla(
        QsciScintillaBase::SCI_GETLINEENDPOSITION,
        static_cast<unsigned long>(FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                          static_cast<unsigned long>(position))));
    const QByteArray bytes = FEditor->bytes(int(position), int(lineEnd));
    // The bytes returned can be fewer than the range asked for, so the smaller bound is used.
    const long available = std::min<long>(long(bytes.size()), lineEnd - position);
    long end = 0;
    if (available > 0 && bytes[0] == '<') {
        while (end < available && bytes[int(end)] != '>')
            ++end;
        end = std::min(end + 1, available);
    } else {
        while (end < available && bytes[int(end)] != ' ' && bytes[int(end)] != '\t' && bytes[int(end)] != '<')
            ++end;
    }
    // A problem starting on a blank still marks one character. At the line end, available is 0 and
    // the mark is empty.
    return position + std::max(end, std::min(1L, available));
}

void TProblemMarks::Show(std::vector<TPageProblem> problems) {
    const long length = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // All marks of both indicators are cleared before the new ones are drawn.
    for (const int indicator : FIndicators) {
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                               static_cast<unsigned long>(indicator));
        FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
    FMarked.clear();
    for (const TPageProblem& problem : problems) {
        // Positions are clamped into the current text, and end is clamped so it never comes before
        // start.
        const long start = std::clamp(long(problem.Position), 0L, length);
        const long end = std::clamp(MarkEnd(start), start, length);
        // FMarked keeps one range per problem at the same index, which MessageAt relies on.
        FMarked.emplace_back(start, end);
        const int indicator = problem.Level == TProblemLevel::Error ? ErrorIndicator() : WarningIndicator();
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                               static_cast<unsigned long>(indicator));
        FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                               end - start);
    }
    FProblems = std::move(problems);
    const QString path = FEditor->Document().Path();
    // Untitled documents are listed as "(untitled)", and others by file name only.
    TPageProblems::Instance().Set(
        FEditor, path.isEmpty() ? QStringLiteral("(untitled)") : QFileInfo(path).fileName(), FProblems);
}

QString TProblemMarks::MessageAt(long position) const {
    QString message;
    // Every problem whose range covers the position adds a line, and an empty range still counts
    // its start character.
    for (size_t i = 0; i < FProblems.size() && i < FMarked.size(); ++i)
        if (position >= FMarked[i].first && position < std::max(FMarked[i].second, FMarked[i].first + 1)) {
            if (!message.isEmpty())
                message += QLatin1Char('\n');
            message +=
                QString::fromUtf8(FProblems[i].Level == TProblemLevel::Error ? "Error: " : "Warning: ") +
                QString::fromStdString(FProblems[i].Message);
        }
    return message;
}
