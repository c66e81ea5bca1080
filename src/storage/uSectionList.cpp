#include "storage/uSectionList.h"

int32_t TSectionList::Find(std::string_view name) const {
    const auto it = FIndex.find(name);
    return it == FIndex.end() ? -1 : static_cast<int32_t>(it->second->Position);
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
    FIndex.emplace(std::string_view(raw->Name()), raw);
    return raw->Position;
}

void TSectionList::Delete(size_t i) {
    FIndex.erase(std::string_view(FItems[i]->Name()));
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
    if (hook && !hook(Name(k), LinesOf(k), lines)) {
        Delete(k);
        Add(std::move(name), std::move(lines));
    }
    return true;
}
