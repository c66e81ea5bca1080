#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

/// A word of a page, in bytes of its UTF-8 text.
struct TPageWord {
    std::int64_t Position = 0;
    std::int64_t Length = 0;
    int Line = 1; // 1-based
    std::string Word;

    friend bool operator==(const TPageWord&, const TPageWord&) = default;
};

/// The words a visitor reads on a page: its text and its alt, title and placeholder attributes.
/// Markup, comments, script, style and the text of code, pre, kbd and samp are passed over, and
/// so are placeholders ("#NAME#"), addresses (URLs, e-mail, file names), words with digits,
/// words in capitals (abbreviations) and single letters. A page the parser's work would not be
/// bounded on (larger than 8 MiB, elements nested more than 512 deep) gives no words.
[[nodiscard]] std::vector<TPageWord> ReadableWords(std::string_view page);

/// The lang attribute of the page's html element, or "".
[[nodiscard]] std::string PageLanguage(std::string_view page);

/// The dictionaries of one folder (the system's /usr/share/hunspell), loaded on first use, plus
/// the user's own words kept in a file. Safe to use from any thread.
class TSpeller {
public:
    /// folder holds LANG.aff and LANG.dic pairs; userWords is the user's word list ("" for none).
    explicit TSpeller(std::string folder = "/usr/share/hunspell/", std::string userWords = "");
    ~TSpeller();
    TSpeller(const TSpeller&) = delete;
    TSpeller& operator=(const TSpeller&) = delete;

    /// The dictionary for a language ("de", "en-GB", "de_DE.UTF-8"): the exact one, else one of
    /// the same language (its own country first, then en_US for English); "" when there is none.
    [[nodiscard]] std::string Dictionary(const std::string& language) const;
    /// The dictionary of the first language in order that has one; "" when none has.
    [[nodiscard]] std::string Dictionary(const std::vector<std::string>& languages) const;

    /// True when word is spelt right in dictionary, one of the user's words or ignored.
    [[nodiscard]] bool Check(const std::string& dictionary, const std::string& word);
    /// The dictionary's suggestions for word, at most max.
    [[nodiscard]] std::vector<std::string> Suggest(const std::string& dictionary, const std::string& word,
                                                   size_t max = 8);
    /// Adds word to the user's list, which is written at once (atomically). Throws EFileError.
    void AddUserWord(const std::string& word);
    /// Passes word over until the program ends.
    void Ignore(const std::string& word);

    /// The misspelt words of page: its language from lang, else from fallbackLanguages in order.
    /// cancelled, when given, is asked between words.
    [[nodiscard]] std::vector<TPageWord> Misspelt(std::string_view page,
                                                  const std::vector<std::string>& fallbackLanguages,
                                                  const std::function<bool()>& cancelled = {});

private:
    struct TDictionary;
    TDictionary* Load(const std::string& dictionary); // with FMutex held; nullptr when unusable
    void ReadUserWords();

    std::string FFolder;
    std::string FUserWords;
    std::mutex FMutex;
    std::map<std::string, std::unique_ptr<TDictionary>> FDictionaries;
    std::set<std::string> FAdded; // the user's words
    std::set<std::string> FIgnored;
};
