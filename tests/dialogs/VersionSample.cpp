// A small program that carries a version block of known content, for the version reader's tests.
// Built twice: with two translations, and (SAMPLE_WITHOUT_TRANSLATIONS) with none.
#include "dialogs/core/VersionBlock.h"

namespace {

using namespace VersionBlock;

#ifdef SAMPLE_WITHOUT_TRANSLATIONS
constexpr std::span<const TTranslation> kTranslations;
#else
constexpr TTranslation kTranslations[] = {{0x0409, 0x04E4}, {0x0407, 0x04B0}};
#endif
constexpr TString kStrings[] = {
    {"040904E4", "ProductVersion", "1.2-sample"},
    {"040904E4", "FileDescription", "Version sample"},
    {"040904E4", "Comments", "Carries a block of known content."},
    {"040904E4", "LegalCopyright", "Copyright (C) the sample's authors"},
    {"040704B0", "FileDescription", "Versionsbeispiel"},
};
constexpr TContent kContent{true, VersionHalf(1, 2), VersionHalf(65535, 40000), kTranslations, kStrings};

[[gnu::used, gnu::section(".quorvel_version")]] constexpr auto kVersionBlock =
    BuildBlock<BlockSize(kContent)>(kContent);

} // namespace

int main() {
    return 0;
}
