#pragma once

#include <array>

/// The built-in tokens in the order the token list offers them, written out apart from the
/// code's own table so that a test sees a token lost, renamed or moved.
inline constexpr std::array<const char*, 13> kBuiltInTokenList = {"#PROJNAME#",
                                                                  "#PROJAUTHOR#",
                                                                  "#PROJEMAIL#",
                                                                  "#PROJDESC#",
                                                                  "#PROJCREATED#",
                                                                  "#PROJMODIFIED#",
                                                                  "#PROJTAGLINE#",
                                                                  "#PROJPUBLISHDATE#",
                                                                  "#PROJPUBLISHTIME#",
                                                                  "#PROJLASTPUBLISHEDTIME#",
                                                                  "#PROJLASTPUBLISHEDDATE#",
                                                                  "#PROJLASTPUBLISHEDBY#",
                                                                  "#PROJPUBLISHEDCOUNT#"};
