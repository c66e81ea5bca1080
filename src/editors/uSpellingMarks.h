#pragma once

#include "editors/uEditorFeature.h"
#include "publish/core/uSpelling.h"

#include <QMetaObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDebounce;
class TJobRunner;

/// Underlines the misspelt words a visitor reads on a page after typing pauses, and offers in
/// the context menu of such a word the dictionary's suggestions, "Add to Dictionary" and
/// "Ignore". The check runs on a job runner of its own on a snapshot; a newer revision cancels
/// the older check.
class TSpellingMarks final : public TEditorFeature {
public:
    static constexpr int IdleMs = 600;
    static constexpr int LongestMs = 4000;

    /// speller is shared by the editors; languages gives the languages of a page without lang,
    /// in order (the project's, the user's).
    TSpellingMarks(std::shared_ptr<TSpeller> speller, std::function<std::vector<std::string>()> languages);
    ~TSpellingMarks() override;

    void Attach(TSourceEditor& editor) override;
    void Detach() override;
    void TextChanged(const TTextChange& change) override;
    QList<QAction*> ContextActions(std::int64_t position, QObject* owner) override;

    [[nodiscard]] const std::vector<TPageWord>& Misspelt() const { return FWords; }
    [[nodiscard]] int Indicator() const { return FIndicators.at(0); }
    void CheckNow();

    /// The speller of the program, with the user's word list in profileDir.
    [[nodiscard]] static std::shared_ptr<TSpeller> SharedSpeller(const std::string& profileDir);

private:
    void Show(std::vector<TPageWord> words, std::string dictionary);
    [[nodiscard]] const TPageWord* WordAt(std::int64_t position) const;

    std::shared_ptr<TSpeller> FSpeller;
    std::function<std::vector<std::string>()> FLanguages;
    TSourceEditor* FEditor = nullptr;
    std::vector<int> FIndicators;
    std::vector<TPageWord> FWords;
    std::string FDictionary; // of the words shown
    std::unique_ptr<TDebounce> FDebounce;
    std::unique_ptr<TJobRunner> FRunner;
    QMetaObject::Connection FDue;
};
