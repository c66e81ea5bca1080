/*
 * Reads the version block out of an executable and serves it by index, language or key.
 * ReadSection uses libelf to find the named section and copy its bytes, ParseBlock checks and
 * splits them, and the constructor moves the result into the members. Every getter after that only
 * reads those members. A failure at any step leaves an object with no version data, whose version
 * formats as 0.0.0.0.
 */
#include "dialogs/core/VersionInfo.h"

#include "dialogs/core/VersionBlock.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <memory>
#include <unistd.h>

namespace {

/// Closes the file descriptor it holds.
struct TFileDescriptor {
    int Fd;
    ~TFileDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

/// The bytes of the section named sectionName in the ELF file at fileName; none when the file
/// cannot be opened, is not ELF or has no such section with contents.
std::optional<std::vector<std::byte>> ReadSection(const std::string& fileName, const char* sectionName) {
    // libelf requires the version to be set before any other call; EV_NONE means the library
    // cannot work with the current one.
    if (elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    const TFileDescriptor file{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.Fd < 0)
        return std::nullopt;
    // elf is declared after file, so it is destroyed first: elf_end runs while the descriptor is
    // still open, and the descriptor is closed on every return path.
    const std::unique_ptr<Elf, int (*)(Elf*)> elf(elf_begin(file.Fd, ELF_C_READ, nullptr), &elf_end);
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        return std::nullopt;
    std::size_t namesIndex = 0;
    // This is the index of the section-name string table, which elf_strptr needs to turn sh_name
    // into text.
    if (elf_getshdrstrndx(elf.get(), &namesIndex) != 0)
        return std::nullopt;
    for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section;
         section = elf_nextscn(elf.get(), section)) {
        GElf_Shdr header;
        // SHT_NOBITS sections take no bytes in the file, so they cannot hold the block.
        if (!gelf_getshdr(section, &header) || header.sh_type == SHT_NOBITS)
            continue;
        const char* name = elf_strptr(elf.get(), namesIndex, header.sh_name);
        if (!name || std::strcmp(name, sectionName) != 0)
            continue;
        std::vector<std::byte> bytes;
        // elf_rawdata gives the file's bytes untranslated, possibly in several pieces, which are
        // joined in order.
        for (Elf_Data* data = elf_rawdata(section, nullptr); data; data = elf_rawdata(section, data)) {
            if (!data->d_buf)
                continue;
            const auto* begin = static_cast<const std::byte*>(data->d_buf);
            bytes.insert(bytes.end(), begin, begin + data->d_size);
        }
        // The first section with the name is returned even when it is empty; ParseBlock then
        // rejects it as shorter than the header.
        return bytes;
    }
    return std::nullopt;
}

} // namespace

// Any early return leaves FHasVersionData false and every member empty.
TVersionInfo::TVersionInfo(const std::string& fileName) {
    const auto section = ReadSection(fileName, VersionBlock::kSectionName);
    if (!section)
        return;
    auto parsed = VersionBlock::ParseBlock(*section);
    if (!parsed)
        return;
    FHasVersionData = true;
    FFixedInfo = parsed->FixedRecord;
    for (const VersionBlock::TTranslation& t : parsed->Translations)
        FTranslations.emplace_back(t.Language, t.CodePage);
    for (VersionBlock::TParsed::TEntry& entry : parsed->Strings)
        FStrings.push_back({std::move(entry.Key), std::move(entry.Name), std::move(entry.Value)});
}

std::uint64_t TVersionInfo::GetFileVersion() const {
    if (!FFixedInfo)
        return 0;
    // Example: halves 0x00010002 and 0x00030004 give 0x0001000200030004.
    return static_cast<std::uint64_t>(FFixedInfo->first) << 32 | FFixedInfo->second;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> TVersionInfo::GetTranslation(int index) const {
    if (index < 0 || index >= TranslationCount())
        return std::nullopt;
    return FTranslations[static_cast<std::size_t>(index)];
}

std::string TVersionInfo::GetString(const std::string& name, int index) const {
    const auto translation = GetTranslation(index);
    return translation ? GetStringForLanguage(name, translation->first, translation->second) : std::string();
}

std::string TVersionInfo::GetStringForLanguage(const std::string& name, std::uint16_t language,
                                               std::uint16_t codePage) const {
    char key[9];
    // Four upper-case hex digits for each value plus the terminator fill the nine bytes: language
    // 0x0407 with code page 0x04B0 gives "040704B0".
    std::snprintf(key, sizeof key, "%04X%04X", static_cast<unsigned>(language),
                  static_cast<unsigned>(codePage));
    return GetStringByKey(name, key);
}

std::string TVersionInfo::GetStringByKey(const std::string& name, const std::string& key) const {
    // This is a linear search; when a key and name pair repeats, the first entry wins.
    for (const TEntry& entry : FStrings)
        if (entry.Key == key && entry.Name == name)
            return entry.Value;
    return {};
}

std::string TVersionInfo::FormatVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
    return std::to_string(mostSignificant >> 16) + '.' + std::to_string(mostSignificant & 0xFFFFu) + '.' +
           std::to_string(leastSignificant >> 16) + '.' + std::to_string(leastSignificant & 0xFFFFu);
}

std::string TVersionInfo::GetVersionText() const {
    const std::uint64_t version = GetFileVersion();
    return FormatVersion(static_cast<std::uint32_t>(version >> 32), static_cast<std::uint32_t>(version));
}
