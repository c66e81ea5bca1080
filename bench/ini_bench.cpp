// The INI store against QSettings (INI format) on a generated 5 MB file: load, 50,000
// random lookups, one write-back. Each load reads its own copy of the file, because
// QSettings keeps parsed files of unchanged paths in a process-wide cache.
#include "storage/uBigIni.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cctype>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The generated file holds 2000 sections of 25 keys. Each section has a 15-byte header
// "[Section0000]\r\n", 25 lines of 104 bytes ("Key00=", 96 value bytes, CR LF) and a 2-byte blank
// line. That makes 2617 bytes per section, 5,234,000 in all.
constexpr int SectionCount = 2000;
constexpr int KeysPerSection = 25;
constexpr int ValueLength = 96;
constexpr int LookupCount = 50000;

// Zero-pads number to width digits after prefix, so Numbered("Section", 7, 4) gives "Section0007".
// The number must not have more digits than width.
std::string Numbered(const char* prefix, int number, int width) {
    std::string digits = std::to_string(number);
    return prefix + std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

// One lookup, drawn in the constructor: the same section and key in the two spellings each store
// is given.
struct TLookup {
    std::string Section, Key; // in a random letter case, for the store
    QString SettingsKey;      // "Section/Key" as written: QSettings matches case
};

class TBenchData {
public:
    TBenchData() {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        // A fixed seed, so every run writes the same file and draws the same lookups.
        std::mt19937 random(42);
        const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
        // sizeof counts the terminating NUL, so subtracting 2 leaves the indexes 0 to 62 of the 63
        // real characters.
        std::uniform_int_distribution<int> letter(0, sizeof(alphabet) - 2);
        std::string bytes;
        for (int s = 0; s < SectionCount; ++s) {
            bytes.append("[").append(Numbered("Section", s, 4)).append("]\r\n");
            for (int k = 0; k < KeysPerSection; ++k) {
                std::string value(ValueLength, ' ');
                for (char& c : value)
                    c = alphabet[letter(random)];
                value.front() = 'v'; // QSettings would trim blanks at the ends
                value.back() = 'v';
                bytes.append(Numbered("Key", k, 2)).append("=").append(value).append("\r\n");
            }
            bytes += "\r\n";
        }
        // Kept for SetBytesProcessed in both benchmark functions.
        FSize = bytes.size();
        QFile file(FDir.filePath("source.ini"));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw std::runtime_error("cannot write the benchmark file");

        std::uniform_int_distribution<int> section(0, SectionCount - 1);
        std::uniform_int_distribution<int> key(0, KeysPerSection - 1);
        std::uniform_int_distribution<int> coin(0, 1);
        // Flips a coin for each character, so "Key07" may become "kEy07"; digits pass through
        // toupper and tolower unchanged. LookUpAll then requires the store to find the key in any
        // letter case.
        const auto randomCase = [&](std::string text) {
            for (char& c : text)
                c = static_cast<char>(coin(random) ? std::toupper(static_cast<unsigned char>(c))
                                                   : std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        for (int i = 0; i < LookupCount; ++i) {
            const std::string s = Numbered("Section", section(random), 4);
            const std::string k = Numbered("Key", key(random), 2);
            // SettingsKey is built from the uncased names, because QSettings would miss a key
            // whose case differs.
            FLookups.push_back({randomCase(s), randomCase(k), QString::fromStdString(s + "/" + k)});
        }
    }

    /// A fresh copy of the generated file, so that no cache of a previous run is used.
    std::string FreshCopy() {
        // ++FCopies names each copy anew (copy1.ini, copy2.ini, ...). No path is ever opened
        // twice, so QSettings' cache never already holds the file.
        const QString path = FDir.filePath(QString("copy%1.ini").arg(++FCopies));
        if (!QFile::copy(FDir.filePath("source.ini"), path))
            throw std::runtime_error("cannot copy the benchmark file");
        return path.toStdString();
    }

    [[nodiscard]] const std::vector<TLookup>& Lookups() const { return FLookups; }
    [[nodiscard]] size_t Size() const { return FSize; }

private:
    QTemporaryDir FDir;
    std::vector<TLookup> FLookups;
    size_t FSize = 0;
    int FCopies = 0;
};

// A function-local static: the file and the lookups are built on the first call and shared by
// every later benchmark. That first call happens while timing is paused, and the temporary folder
// goes at program exit.
TBenchData& Data() {
    static TBenchData data;
    return data;
}

// Every value is 96 bytes long. Any other length, such as the empty default of a key that was not
// found, throws and ends the run.
void LookUpAll(TBigIniFile& ini) {
    for (const TLookup& lookup : Data().Lookups()) {
        std::string value = ini.ReadString(lookup.Section, lookup.Key, "");
        if (value.size() != ValueLength)
            throw std::runtime_error("lookup failed: " + lookup.Section + "/" + lookup.Key);
        benchmark::DoNotOptimize(value);
    }
}

void LookUpAll(QSettings& settings) {
    for (const TLookup& lookup : Data().Lookups()) {
        // QString size counts UTF-16 units, but the values are ASCII, so a found value is again
        // 96.
        QString value = settings.value(lookup.SettingsKey).toString();
        if (value.size() != ValueLength)
            throw std::runtime_error("lookup failed: " + lookup.SettingsKey.toStdString());
        benchmark::DoNotOptimize(value);
    }
}

// The three stages of the work, each timed alone, and load plus lookups together.
enum class EStage { Load, Lookups, LoadAndLookups, WriteBack };

// For Lookups and WriteBack the file is loaded before ResumeTiming, so only the lookups or the
// write are timed. For Load and LoadAndLookups, ini is still null here, so the timed part does the
// load.
void IniStore(benchmark::State& state, EStage stage) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Data().FreshCopy();
        std::unique_ptr<TBigIniFile> ini;
        if (stage == EStage::Lookups || stage == EStage::WriteBack)
            ini = std::make_unique<TBigIniFile>(path);
        state.ResumeTiming();

        if (!ini)
            ini = std::make_unique<TBigIniFile>(path);
        if (stage == EStage::Lookups || stage == EStage::LoadAndLookups)
            LookUpAll(*ini);
        if (stage == EStage::WriteBack) {
            ini->WriteString("Section1000", "Key12", "changed");
            ini->UpdateFile();
        }

        state.PauseTiming();
        // Destroying the store and removing its copy happen while paused, so cleanup is not timed
        // and no copies pile up in the folder.
        ini.reset();
        QFile::remove(QString::fromStdString(path));
        state.ResumeTiming();
    }
    // Every stage reports the whole file's size per iteration, so the byte rates of all stages
    // compare against one 5 MB file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().Size()));
}

void Settings(benchmark::State& state, EStage stage) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Data().FreshCopy();
        std::unique_ptr<QSettings> settings;
        // One opening routine for both the untimed and the timed paths, so both parse the file the
        // same way.
        const auto open = [&] {
            settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
            benchmark::DoNotOptimize(settings->childGroups()); // makes sure the file is parsed
        };
        if (stage == EStage::Lookups || stage == EStage::WriteBack)
            open();
        state.ResumeTiming();

        if (!settings)
            open();
        if (stage == EStage::Lookups || stage == EStage::LoadAndLookups)
            LookUpAll(*settings);
        if (stage == EStage::WriteBack) {
            settings->setValue("Section1000/Key12", "changed");
            // sync writes the change to disk; the status is checked afterwards because setValue
            // itself reports no error.
            settings->sync();
            if (settings->status() != QSettings::NoError)
                throw std::runtime_error("QSettings could not write");
        }

        state.PauseTiming();
        settings.reset();
        QFile::remove(QString::fromStdString(path));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().Size()));
}

} // namespace

// UseRealTime makes wall time drive the iteration counts and the reported times, so waits on the
// disk count too. Each stage is registered for both stores in turn.
BENCHMARK_CAPTURE(IniStore, Load, EStage::Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Settings, Load, EStage::Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(IniStore, Lookups, EStage::Lookups)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Settings, Lookups, EStage::Lookups)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(IniStore, LoadAndLookups, EStage::LoadAndLookups)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Settings, LoadAndLookups, EStage::LoadAndLookups)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(IniStore, WriteBack, EStage::WriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Settings, WriteBack, EStage::WriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
