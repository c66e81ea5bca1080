/*
 * Finds misspelt words in an HTML page. ReadableWords parses the page with gumbo and walks its
 * tree, skipping script, style, code-like and template elements. It hands text, CDATA and alt,
 * title and placeholder values to TWordReader, which yields words with their byte offset, length
 * and line. TSpeller picks a Hunspell dictionary from FFolder by the page's lang attribute or by
 * fallback languages, and loads each dictionary at most once. It accepts words from the user's
 * word file or the ignore set before asking Hunspell. Check, Suggest, AddUserWord and Ignore each
 * hold FMutex while they touch this shared state.
 */
#include "publish/core/uSpelling.h"

#include "publish/core/uLinkChecker.h"
#include "storage/uFileIO.h"

#include <QChar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <filesystem>
#include <gumbo.h>
#include <hunspell.hxx>

namespace {

// The user's word list is read up to this size; a word is at most this long.
constexpr size_t kMaxUserWordsBytes = 4 << 20;
// kMaxUserWordsBytes is 4 << 20, i.e. 4 MiB; kMaxWordBytes counts bytes, so a word of two-byte
// letters may hold at most 50 of them.
constexpr size_t kMaxWordBytes = 100;

// Lowers ASCII letters only; used on the encoding name Hunspell reports.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Decodes the UTF-8 character at text[at]; length is its byte count (1 for a stray byte).
char32_t DecodeAt(std::string_view text, size_t at, size_t& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // Leading bits give the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4; a continuation byte or any other lead gives 0 and is treated as stray.
    size_t count = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    if (count == 0 || at + count > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    // Worked example: bytes C3 A9 give count 2 and code 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = count == 1 ? byte : count == 2 ? byte & 0x1F : count == 3 ? byte & 0x0F : byte & 0x07;
    for (size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        // A non-continuation byte inside the sequence marks only the lead byte as stray, so
        // reading resumes at the very next byte.
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    length = count;
    return code;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Letters, digits and underscore may form a placeholder name between two '#'.
bool IsPlaceholderChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// An address, not words: a URL, an e-mail address, a path or a file name.
bool IsAddress(std::string_view chunk) {
    // Any of "://", '@', '/' or '\\' anywhere marks the whole whitespace-free chunk as an address.
    if (chunk.find("://") != std::string_view::npos || chunk.find('@') != std::string_view::npos ||
        chunk.find('/') != std::string_view::npos || chunk.find('\\') != std::string_view::npos)
        return true;
    if (chunk.starts_with("www.") || chunk.starts_with("mailto:"))
        return true;
    // "index.html", "example.com": a full stop with a letter right after it inside the chunk.
    for (size_t i = 1; i + 1 < chunk.size(); ++i)
        if (chunk[i] == '.' && std::isalpha(static_cast<unsigned char>(chunk[i + 1])) &&
            std::isalnum(static_cast<unsigned char>(chunk[i - 1])))
            return true;
    // Reached only when no rule matched: "end." is not an address because the last character is
    // never tested as a full stop, while "e.g." is one, since its first full stop has letters on
    // both sides.
    return false;
}

// Splits page text into whitespace-separated chunks, drops address chunks, and appends candidate
// words with their byte offsets to the caller's vector.
class TWordReader {
public:
    TWordReader(std::string_view page, std::vector<TPageWord>& words) : FPage(page), FWords(words) {}

    // The words of the piece of the page at offset.
    void Read(size_t offset, size_t length) {
        // Clamped to the page length, so a piece running past the end is cut off.
        const size_t end = std::min(FPage.size(), offset + length);
        size_t at = offset;
        while (at < end) {
            while (at < end && IsSpace(FPage[at]))
                ++at;
            size_t chunkEnd = at;
            while (chunkEnd < end && !IsSpace(FPage[chunkEnd]))
                ++chunkEnd;
            if (chunkEnd > at && !IsAddress(FPage.substr(at, chunkEnd - at)))
                ReadChunk(at, chunkEnd);
            at = chunkEnd;
        }
    }

private:
    void ReadChunk(size_t at, size_t end) {
        while (at < end) {
            const char c = FPage[at];
            // "#NAME#" with at least one placeholder character between the marks is skipped whole;
            // a lone '#' falls through and is then stepped over as a non-letter.
            if (c == '#') { // a placeholder
                size_t close = at + 1;
                while (close < end && IsPlaceholderChar(FPage[close]))
                    ++close;
                if (close > at + 1 && close < end && FPage[close] == '#') {
                    at = close + 1;
                    continue;
                }
            }
            if (c == '&') { // a character reference
                const size_t semicolon = FPage.find(';', at);
                // Skipped up to ';' only when the ';' lies in the same chunk and at most 32 bytes
                // after '&', as in "&eacute;".
                if (semicolon != std::string_view::npos && semicolon < end && semicolon - at < 33) {
                    at = semicolon + 1;
                    continue;
                }
            }
            size_t length = 0;
            const char32_t code = DecodeAt(FPage, at, length);
            // Non-letters are stepped over by their full UTF-8 length, so a word never starts
            // inside a multi-byte character.
            if (!QChar::isLetter(code)) {
                at += length;
                continue;
            }
            at = ReadWord(at, end);
        }
    }

    // A run of letters, apostrophes inside it included; returns where it ends.
    size_t ReadWord(size_t start, size_t end) {
        size_t at = start;
        size_t wordEnd = start;
        bool digits = false;
        bool lower = false;
        size_t letters = 0;
        while (at < end) {
            size_t length = 0;
            const char32_t code = DecodeAt(FPage, at, length);
            // Combining marks continue a word but do not count as letters.
            if (QChar::isLetter(code) || QChar::isMark(code)) {
                letters += QChar::isLetter(code) ? 1 : 0;
                lower = lower || QChar::isLower(code);
                at += length;
                wordEnd = at;
                continue;
            }
            // A digit or underscore keeps the run going but disqualifies it, so "abc123" is
            // dropped whole rather than read as "abc".
            if (QChar::isDigit(code) || code == '_') {
                digits = true;
                at += length;
                wordEnd = at;
                continue;
            }
            // An apostrophe, straight or typographic, joins only when a letter follows: "don't" is
            // one word, while in "dogs'" the word ends before it.
            if ((code == '\'' || code == U'\u2019') && at + length < end) {
                size_t nextLength = 0;
                if (QChar::isLetter(DecodeAt(FPage, at + length, nextLength))) {
                    at += length;
                    continue;
                }
            }
            break;
        }
        const size_t length = wordEnd - start;
        // Kept only with no digit or underscore, at least one lowercase letter (so all-capital
        // "HTML" is skipped), more than one letter, and at most kMaxWordBytes bytes; the line is
        // filled in later.
        if (!digits && lower && letters > 1 && length <= kMaxWordBytes)
            FWords.push_back(
                {std::int64_t(start), std::int64_t(length), 0, std::string(FPage.substr(start, length))});
        // Always moves forward by at least one byte, so ReadChunk cannot loop.
        return std::max(wordEnd, start + 1);
    }

    std::string_view FPage;
    std::vector<TPageWord>& FWords;
};

// Text inside these elements, and inside anything nested in them, is not read.
bool IsUnreadElement(GumboTag tag) {
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_CODE ||
           tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_KBD || tag == GUMBO_TAG_SAMP || tag == GUMBO_TAG_TEMPLATE;
}

// Only these attributes' values are spell-checked.
bool IsReadAttribute(const char* name) {
    const std::string_view text(name);
    return text == "alt" || text == "title" || text == "placeholder";
}

using TGumboOutput = std::unique_ptr<GumboOutput, void (*)(GumboOutput*)>;

// Owns the parse result; the deleter frees it with gumbo_destroy_output when the pointer goes.
TGumboOutput Parse(std::string_view page) {
    return TGumboOutput(gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size()),
                        [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); });
}

// Iterative, so that deep nesting cannot exhaust the stack.
void CollectWords(const GumboNode* root, std::string_view page, TWordReader& reader) {
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
            const GumboText& text = node->v.text;
            // Offsets are taken relative to page, so text whose original_text does not point into
            // the page buffer is skipped.
            if (text.original_text.length > 0 && text.original_text.data >= page.data() &&
                text.original_text.data < page.data() + page.size())
                reader.Read(size_t(text.original_text.data - page.data()), text.original_text.length);
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
            node->type != GUMBO_NODE_TEMPLATE)
            continue;
        // A document node keeps its children in v.document, other nodes in v.element.
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        if (node->type != GUMBO_NODE_DOCUMENT) {
            const GumboElement& element = node->v.element;
            // Skipping here drops the whole subtree, attributes and children alike.
            if (IsUnreadElement(element.tag))
                continue;
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                const GumboStringPiece& value = attribute->original_value;
                if (!IsReadAttribute(attribute->name) || value.length == 0 || value.data < page.data() ||
                    value.data >= page.data() + page.size())
                    continue;
                reader.Read(size_t(value.data - page.data()), value.length);
            }
        }
        // Pushed last-to-first so they come off the stack in document order.
        for (unsigned i = children.length; i-- > 0;)
            pending.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
}

std::string NormalLanguage(const std::string& language) {
    // E.g. "en-gb.UTF-8" loses ".UTF-8" and becomes "en_gb", then "en_GB": characters before the
    // first underscore are lowered, those from it on are uppercased; with no underscore the whole
    // name is lowered, so "DE" gives "de".
    std::string name = language.substr(0, language.find_first_of(".@"));
    std::replace(name.begin(), name.end(), '-', '_');
    const size_t underscore = name.find('_');
    for (size_t i = 0; i < name.size(); ++i)
        if (i < underscore)
            name[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
        else
            name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    return name;
}

} // namespace

std::vector<TPageWord> ReadableWords(std::string_view page) {
    std::vector<TPageWord> words;
    if (!IsParsedWithinBounds(page))
        return words; // the parser's work would not be bounded
    const TGumboOutput output = Parse(page);
    TWordReader reader(page, words);
    CollectWords(output->document, page, reader);
    // The line count below only walks forward through the page, so the words must be in offset
    // order first.
    std::sort(words.begin(), words.end(),
              [](const TPageWord& a, const TPageWord& b) { return a.Position < b.Position; });
    int line = 1;
    size_t at = 0;
    for (TPageWord& word : words) {
        for (; at < size_t(word.Position); ++at)
            if (page[at] == '\n' || (page[at] == '\r' && (at + 1 >= page.size() || page[at + 1] != '\n')))
                ++line;
        word.Line = line;
    }
    return words;
}

std::string PageLanguage(std::string_view page) {
    if (!IsParsedWithinBounds(page))
        return {};
    const TGumboOutput output = Parse(page);
    // root is the top element; its lang value is returned as written and normalised only in
    // Dictionary.
    const GumboNode* root = output->root;
    if (!root || root->type != GUMBO_NODE_ELEMENT)
        return {};
    const GumboAttribute* lang = gumbo_get_attribute(&root->v.element.attributes, "lang");
    return lang ? std::string(lang->value) : std::string();
}

// Hunspell speller for one dictionary, plus converters for dictionaries not in UTF-8: words go
// through ToDictionary before Hunspell, and suggestions come back through FromDictionary.
struct TSpeller::TDictionary {
    std::unique_ptr<Hunspell> Speller;
    bool Utf8 = true;
    std::unique_ptr<QStringEncoder> Encoder;
    std::unique_ptr<QStringDecoder> Decoder;

    std::string ToDictionary(const std::string& word) const {
        if (Utf8)
            return word;
        const QByteArray bytes = Encoder->encode(QString::fromUtf8(word));
        return bytes.toStdString();
    }
    std::string FromDictionary(const std::string& word) const {
        if (Utf8)
            return word;
        const QString text = Decoder->decode(QByteArray::fromStdString(word));
        return text.toStdString();
    }
};

TSpeller::TSpeller(std::string folder, std::string userWords)
    : FFolder(std::move(folder)), FUserWords(std::move(userWords)) {
    // Paths are built by concatenation, so the folder needs a trailing slash; an empty folder
    // stays empty.
    if (!FFolder.empty() && FFolder.back() != '/')
        FFolder += '/';
    ReadUserWords();
}

TSpeller::~TSpeller() = default;

void TSpeller::ReadUserWords() {
    if (FUserWords.empty() || !IsExistingFile(FUserWords))
        return;
    std::string bytes;
    try {
        bytes = ReadFileBytes(FUserWords, kMaxUserWordsBytes, ELinks::Refuse);
    } catch (const EFileError&) {
        return; // a list that cannot be read holds no words; the next addition writes it anew
    }
    size_t start = 0;
    // One word per line; a trailing "\r" from CRLF files is dropped, and empty or over-long lines
    // are ignored.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string word = bytes.substr(start, end - start);
        if (!word.empty() && word.back() == '\r')
            word.pop_back();
        if (!word.empty() && word.size() <= kMaxWordBytes)
            FAdded.insert(word);
        start = end + 1;
    }
}

std::string TSpeller::Dictionary(const std::string& language) const {
    const std::string name = NormalLanguage(language);
    // Names with path separators or a leading dot are refused, so a page's lang cannot name files
    // outside FFolder.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.starts_with("."))
        return {};
    const auto exists = [this](const std::string& candidate) {
        return IsExistingFile(FFolder + candidate + ".dic") && IsExistingFile(FFolder + candidate + ".aff");
    };
    // Lookup order for "de_AT": "de_AT" itself, then "de_DE" (for English also "en_US"), then the
    // alphabetically first "de_*" pair in the folder.
    if (exists(name))
        return name;
    const std::string primary = name.substr(0, name.find('_'));
    std::string country = primary;
    std::transform(country.begin(), country.end(), country.begin(),
                   [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); });
    for (const std::string& candidate :
         {primary + "_" + country, primary == "en" ? std::string("en_US") : ""})
        if (!candidate.empty() && exists(candidate))
            return candidate;
    std::error_code error;
    std::vector<std::string> found;
    // A directory error ends the scan, leaving only what was found so far.
    for (std::filesystem::directory_iterator it(FsPath(FFolder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = CorePath(it->path().filename());
        if (file.starts_with(primary + "_") && file.ends_with(".dic")) {
            const std::string candidate = file.substr(0, file.size() - 4);
            // A .dic file counts only if its .aff exists too.
            if (exists(candidate))
                found.push_back(candidate);
        }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}

std::string TSpeller::Dictionary(const std::vector<std::string>& languages) const {
    // The first language with a dictionary wins, so the order of languages is their priority.
    for (const std::string& language : languages)
        if (std::string dictionary = Dictionary(language); !dictionary.empty())
            return dictionary;
    return {};
}

TSpeller::TDictionary* TSpeller::Load(const std::string& dictionary) {
    if (const auto found = FDictionaries.find(dictionary); found != FDictionaries.end())
        return found->second.get();
    // The map slot is created before the checks, so a failed load leaves a null entry, and later
    // calls return nullptr from the cache without trying again.
    std::unique_ptr<TDictionary>& loaded = FDictionaries[dictionary];
    const std::string aff = FFolder + dictionary + ".aff";
    const std::string dic = FFolder + dictionary + ".dic";
    if (dictionary.empty() || !IsExistingFile(aff) || !IsExistingFile(dic))
        return nullptr;
    auto entry = std::make_unique<TDictionary>();
    entry->Speller = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    const std::string encoding = Lowered(entry->Speller->get_dict_encoding());
    // Hunspell's reported encoding decides whether words need converting; any other name is handed
    // to Qt's codecs.
    entry->Utf8 = encoding == "utf-8" || encoding == "utf8";
    if (!entry->Utf8) {
        entry->Encoder = std::make_unique<QStringEncoder>(encoding.c_str());
        entry->Decoder = std::make_unique<QStringDecoder>(encoding.c_str());
        // An encoding Qt cannot handle makes the dictionary unusable.
        if (!entry->Encoder->isValid() || !entry->Decoder->isValid())
            return nullptr;
    }
    loaded = std::move(entry);
    return loaded.get();
}

bool TSpeller::Check(const std::string& dictionary, const std::string& word) {
    const std::lock_guard lock(FMutex);
    // User and ignored words pass without consulting any dictionary.
    if (FAdded.contains(word) || FIgnored.contains(word))
        return true;
    TDictionary* entry = Load(dictionary);
    // With no usable dictionary every word counts as correct.
    return !entry || entry->Speller->spell(entry->ToDictionary(word));
}

std::vector<std::string> TSpeller::Suggest(const std::string& dictionary, const std::string& word,
                                           size_t max) {
    const std::lock_guard lock(FMutex);
    TDictionary* entry = Load(dictionary);
    if (!entry)
        return {};
    std::vector<std::string> suggestions;
    // At most max suggestions are converted and returned; max 0 yields none.
    for (const std::string& suggestion : entry->Speller->suggest(entry->ToDictionary(word))) {
        if (suggestions.size() >= max)
            break;
        suggestions.push_back(entry->FromDictionary(suggestion));
    }
    return suggestions;
}

void TSpeller::AddUserWord(const std::string& word) {
    const std::lock_guard lock(FMutex);
    // A newline would split the word in the one-per-line file; the length limit matches what
    // ReadUserWords accepts back.
    if (word.empty() || word.size() > kMaxWordBytes || word.find_first_of("\r\n") != std::string::npos ||
        FAdded.contains(word))
        return;
    // A copy is written out, so FAdded changes only after the save call returns.
    std::set<std::string> added = FAdded;
    added.insert(word);
    // With no file path the word is kept only in memory for this speller.
    if (!FUserWords.empty()) {
        std::string bytes;
        // std::set order makes the file sorted and free of duplicates.
        for (const std::string& each : added)
            bytes += each + '\n';
        const std::filesystem::path folder = FsPath(FUserWords).parent_path();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        SaveFileAtomically(FUserWords, bytes);
    }
    FAdded = std::move(added);
}

void TSpeller::Ignore(const std::string& word) {
    const std::lock_guard lock(FMutex);
    // Ignored words live only in memory and are never saved.
    FIgnored.insert(word);
}

std::vector<TPageWord> TSpeller::Misspelt(std::string_view page,
                                          const std::vector<std::string>& fallbackLanguages,
                                          const std::function<bool()>& cancelled) {
    std::vector<std::string> languages;
    // The page's own lang comes first, then the fallbacks in the given order.
    if (std::string lang = PageLanguage(page); !lang.empty())
        languages.push_back(std::move(lang));
    languages.insert(languages.end(), fallbackLanguages.begin(), fallbackLanguages.end());
    const std::string dictionary = Dictionary(languages);
    std::vector<TPageWord> misspelt;
    // Without any dictionary nothing is reported as misspelt.
    if (dictionary.empty())
        return misspelt;
    for (TPageWord& word : ReadableWords(page)) {
        // Cancellation is checked before each word; the misspellings found so far are returned.
        if (cancelled && cancelled())
            break;
        if (!Check(dictionary, word.Word))
            misspelt.push_back(std::move(word));
    }
    return misspelt;
}
