/*
 * Keeps sections in file order in FItems, with an open-addressing hash index over their
 * case-folded names that points into them. Each section's Position leads from an index hit back to
 * its place in the list. Add and Delete update list and index together. Loading goes through
 * AddLoaded, which may leave null holes that EndLoad compacts and renumbers.
 */
#include "storage/uSectionList.h"

size_t TSectionList::SlotOf(std::string_view name, uint64_t hash) const {
    const size_t mask = FSlots.size() - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    // Stops at the slot holding name or at the first empty slot; the table is never more than half
    // full, so an empty slot is always reached.
    while (FSlots[i].Section != nullptr &&
           (FSlots[i].Hash != hash || !SameTextAscii(FSlots[i].Section->Name(), name)))
        i = (i + 1) & mask;
    return i;
}

void TSectionList::IndexInsert(TIniSection* section) {
    // FItems already includes the new section, so with 16 slots the ninth section doubles the
    // table to 32 and rehashes every old slot before it is inserted.
    if (2 * FItems.size() > FSlots.size()) {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        for (const TSlot& slot : old)
            if (slot.Section != nullptr)
                FSlots[SlotOf(slot.Section->Name(), slot.Hash)] = slot;
    }
    const uint64_t hash = FoldedHash(section->Name());
    FSlots[SlotOf(section->Name(), hash)] = {hash, section};
}

void TSectionList::IndexRemove(std::string_view name) {
    const size_t mask = FSlots.size() - 1;
    size_t hole = SlotOf(name, FoldedHash(name));
    // Backward-shift deletion: move up every later slot of the run whose home is not
    // between the hole and itself, so that no probe sequence is broken.
    for (size_t j = (hole + 1) & mask; FSlots[j].Section != nullptr; j = (j + 1) & mask) {
        const size_t home = static_cast<size_t>(FSlots[j].Hash) & mask;
        // A cyclic test for home lying in (hole, j]; the second form covers a run that wrapped
        // past the table's end.
        const bool homeInRange = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!homeInRange) {
            FSlots[hole] = FSlots[j];
            hole = j;
        }
    }
    FSlots[hole] = TSlot{};
}

int32_t TSectionList::Find(std::string_view name) const {
    const TIniSection* const section = FSlots[SlotOf(name, FoldedHash(name))].Section;
    return section == nullptr ? -1 : static_cast<int32_t>(section->Position);
}

int32_t TSectionList::IndexOf(std::string_view name) {
    const int32_t i = Find(name);
    if (i >= 0)
        LastFoundIndex = i;
    return i;
}

size_t TSectionList::Add(std::string name, TIniLines lines) {
    auto section = std::make_unique<TIniSection>(std::move(name), std::move(lines));
    section->Position = FItems.size();
    TIniSection* const raw = section.get();
    FItems.push_back(std::move(section));
    try {
        IndexInsert(raw);
    } catch (...) { // keep list and index in step, then report
        FItems.pop_back();
        throw;
    }
    return raw->Position;
}

void TSectionList::Delete(size_t i) {
    IndexRemove(FItems[i]->Name());
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
    for (size_t j = i; j < FItems.size(); ++j)
        FItems[j]->Position = j;
}

bool TSectionList::AddLoaded(std::string name, TIniLines lines, const TDuplicateSectionHook& hook) {
    const int32_t kept = Find(name);
    if (kept < 0) {
        Add(std::move(name), std::move(lines));
        return false;
    }
    const auto k = static_cast<size_t>(kept);
    // The earlier section is destroyed but its entry stays as a null hole, so the other sections
    // keep valid positions until EndLoad.
    if (hook && !hook(Name(k), LinesOf(k), lines)) {
        IndexRemove(Name(k));
        FItems[k].reset();
        Add(std::move(name), std::move(lines));
    }
    return true;
}

void TSectionList::EndLoad() {
    std::erase(FItems, nullptr);
    for (size_t j = 0; j < FItems.size(); ++j)
        FItems[j]->Position = j;
}
