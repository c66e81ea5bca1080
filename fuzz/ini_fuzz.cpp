// Loads arbitrary bytes as an INI file, reads and writes through the store, writes it
// back and checks that a store loaded from the written file reads the same.
#include "storage/uBigIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ini_fuzz: %s\n", what);
        std::abort();
    }
}

std::string WorkFile() {
    // tmpfs where there is one: the write-back syncs to disk on every run
    const QString folder = QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath();
    return QString("%1/quorvel_ini_fuzz_%2.ini")
        .arg(folder)
        .arg(QCoreApplication::applicationPid())
        .toStdString();
}

void WriteWorkFile(const std::string& path, const uint8_t* data, size_t size) {
    QFile file(QString::fromStdString(path));
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot open the work file");
    Check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
          "cannot write the work file");
}

TLines AllOf(TBigIniFile& ini) {
    TLines lines;
    ini.ReadAll(lines);
    return lines;
}

// The value of the first line of lines whose key name equals key ignoring case.
bool FirstValue(const TLines& lines, const std::string& key, std::string& value) {
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq != key.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < eq && same; ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) ==
                   std::tolower(static_cast<unsigned char>(key[i]));
        if (same) {
            value = line.substr(eq + 1);
            return true;
        }
    }
    return false;
}

void ReadEverything(TBigIniFile& ini) {
    TLines sections;
    ini.ReadSections(sections);
    for (const std::string& section : sections) {
        TLines keys, values, list;
        ini.ReadSection(section, keys);
        ini.ReadSectionValues(section, values);
        Check(keys.size() == values.size(), "ReadSection and ReadSectionValues disagree");
        for (const std::string& key : keys) {
            std::string expected;
            const std::string read = ini.ReadString(section, key, "\x01missing");
            if (FirstValue(values, key, expected))
                Check(read == expected, "ReadString misses the first line of its key");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            (void)ini.ReadColor(section, key, 0);
        }
        ini.ReadList(section, list, "");
        Check(list.size() <= values.size(), "ReadList made more entries than lines");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = WorkFile();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteWorkFile(path, data, size);

    {
        // Every load filter and a hook that keeps the later of two equal sections.
        TBigIniFile filtered("");
        filtered.SkipCommentLines = filtered.SkipLinesWithoutEquals = filtered.TrimAroundEquals = true;
        filtered.StripValueQuotes = filtered.TrimLineEnds = true;
        filtered.DuplicateSectionHook = [](const std::string&, const TIniLines&, const TIniLines&) {
            return false;
        };
        filtered.LoadFile(path);
        ReadEverything(filtered);
        filtered.UpdateFile(); // unbound: clears Changed, writes nothing
    }

    TLines written;
    {
        TBigIniFile ini(path);
        ReadEverything(ini);
        TLines sections;
        ini.ReadSections(sections);
        // Writes whose texts come from the input itself, line breaks and all.
        const std::string value = bytes.substr(0, size / 2);
        const std::string name = sections.empty() ? bytes.substr(size / 2) : sections[size % sections.size()];
        ini.WriteString(name, "Key", value);
        ini.WriteInteger(name, "Number", static_cast<int32_t>(size));
        TLines keys;
        ini.ReadSection(name, keys);
        // A key beginning with "[" could make a line that reads back as a header; no caller writes one.
        if (!keys.empty() && !keys.front().empty() && keys.front()[0] != '[')
            ini.WriteString(name, keys.front(), bytes.substr(size / 3));
        if (sections.size() > 1) {
            const std::string& other = sections[(size / 7) % sections.size()];
            TLines values;
            ini.ReadSectionValues(other, values);
            ini.WriteList(other, values);
            TLines list;
            ini.ReadList(other, list, "");
            for (size_t i = 0; i < values.size(); ++i) // "k=" and the entry are cut to 255 bytes
                values[i].resize(std::min(values[i].size(), 254 - std::to_string(i + 1).size()));
            Check(list == values, "ReadList does not give back what WriteList wrote");
            ini.DeleteKey(sections.front(), "Count");
            ini.EraseSection(sections.back());
        }
        written = AllOf(ini);
        ini.UpdateFile();
        Check(!ini.Changed(), "Changed still set after a write-back");
    }

    TBigIniFile reloaded(path);
    Check(AllOf(reloaded) == written, "the reloaded store differs from what was written");
    Check(!reloaded.Changed(), "a fresh store is changed");
    return 0;
}
