#pragma once

#include "editors/uEditorFeature.h"
#include "publish/core/uPageValidation.h"

#include <QMetaObject>
#include <memory>
#include <vector>

class TDebounce;
class TJobRunner;

/// Marks HTML Tidy's errors and warnings in a page after typing pauses, with the message shown
/// when the mouse rests on a mark, and lists them in TPageProblems. The check runs on a job
/// runner of its own on a snapshot; a newer revision cancels the older check, and a result
/// for a revision that is no longer the text's is dropped.
class TProblemMarks final : public TEditorFeature {
public:
    static constexpr int IdleMs = 600;     // the pause after typing
    static constexpr int LongestMs = 4000; // at the latest while typing goes on

    TProblemMarks();
    ~TProblemMarks() override;

    void Attach(TSourceEditor& editor) override;
    void Detach() override;
    void TextChanged(const TTextChange& change) override;

    /// The problems marked now.
    [[nodiscard]] const std::vector<TPageProblem>& Problems() const { return FProblems; }
    [[nodiscard]] int ErrorIndicator() const { return FIndicators.at(0); }
    [[nodiscard]] int WarningIndicator() const { return FIndicators.at(1); }
    /// The message of the problem marked at position, or "".
    [[nodiscard]] QString MessageAt(long position) const;
    /// Starts a check of the text as it is now.
    void CheckNow();

private:
    void Show(std::vector<TPageProblem> problems);
    [[nodiscard]] long MarkEnd(long position) const;

    TSourceEditor* FEditor = nullptr;
    std::vector<int> FIndicators;
    std::vector<TPageProblem> FProblems;
    std::vector<std::pair<long, long>> FMarked; // the range marked for each problem
    std::unique_ptr<TDebounce> FDebounce;
    std::unique_ptr<TJobRunner> FRunner;
    std::vector<QMetaObject::Connection> FConnections;
};
