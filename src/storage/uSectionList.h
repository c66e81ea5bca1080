#pragma once

#include "storage/uBigIni.h"
#include "storage/uIniSection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The sections of a store in file order. Names are unique ignoring ASCII case (equal
/// names are resolved as they are loaded and a section is only created when none
/// matches), so a hash index of the names finds any section in O(1) on average.
class TSectionList {
public:
    TSectionList() = default;
    TSectionList(const TSectionList&) = delete;
    TSectionList& operator=(const TSectionList&) = delete;

    [[nodiscard]] size_t Count() const { return FItems.size(); }
    [[nodiscard]] const std::string& Name(size_t i) const { return FItems[i]->Name(); }
    [[nodiscard]] const TIniLines& LinesOf(size_t i) const { return FItems[i]->Lines(); }
    [[nodiscard]] TIniSection& Section(size_t i) { return *FItems[i]; }

    /// Position of the section called name (ignoring case), or -1; leaves LastFoundIndex alone.
    [[nodiscard]] int32_t Find(std::string_view name) const;
    /// As Find, and a found position becomes LastFoundIndex.
    int32_t IndexOf(std::string_view name);
    /// Appends a section; the caller has made sure that no section of that name exists.
    size_t Add(std::string name, TIniLines lines = {});
    /// Removes the section at position i with its lines.
    void Delete(size_t i);
    /// Appends a section read from a file. When one of that name already exists the two
    /// are reduced to one: the earlier survives unless hook answers false, in which case
    /// the new one takes its place at the end. Returns true when a section was dropped.
    /// Call EndLoad after the last one.
    bool AddLoaded(std::string name, TIniLines lines, const TDuplicateSectionHook& hook);
    /// Closes the gaps AddLoaded left, in one pass however many sections gave way.
    void EndLoad();

    int32_t LastFoundIndex = 0;

private:
    // The name index: open addressing with linear probing over a power-of-two table that
    // is at most half full; a slot holds the section and the hash of its folded name.
    struct TSlot {
        uint64_t Hash = 0;
        TIniSection* Section = nullptr; // nullptr: empty slot
    };
    [[nodiscard]] size_t SlotOf(std::string_view name, uint64_t hash) const;
    void IndexInsert(TIniSection* section);
    void IndexRemove(std::string_view name);

    std::vector<std::unique_ptr<TIniSection>> FItems; // nullptr only between AddLoaded and EndLoad
    std::vector<TSlot> FSlots = std::vector<TSlot>(16);
};
