/*
 * Describes the window as constant tables and runs no code of its own. The first table gives each
 * control its kind, caption, place, size and page; the others refer back to its rows by name and
 * index, where -1 marks a name used once. A control renamed or renumbered there must be changed in
 * the other tables too. Places and sizes are in twips, 1440 to the inch: a box at 120 that is 5655
 * wide ends at 5775, 105 short of the buttons at 5880. The array sizes are written out: a row too
 * many does not compile, a row too few leaves an empty one.
 */
#include "ui/ControlTable.h"

namespace zelm {

using K = ControlKind;
using P = Page;

// clang-format off
const std::array<ControlSpec, 54> kControls{{
    // Selection page
    {"Label1",      -1, K::Label,     "お気に入りのフォルダ", 120,  120,  3015, 375,  -1, P::Selection, false},
    {"txtFolder",   -1, K::LineEdit,  "",                     120,  360,  5655, 270,   3, P::Selection, false},
    {"cmdFolder",   -1, K::Button,    "参照",                 5880, 360,  855,  300,   4, P::Selection, false},
    {"lstFilePath", -1, K::CheckList, "",                     120,  720,  5655, 2370,  0, P::Selection, false},
    {"cmdSearch",   -1, K::Button,    "検索",                 5880, 720,  855,  300,   1, P::Selection, false},
    {"cmdAll",      -1, K::Button,    "全選択",               5880, 1080, 855,  300,  10, P::Selection, false},
    {"cmdNot",      -1, K::Button,    "全解除",               5880, 1440, 855,  300,  11, P::Selection, false},
    {"Label2",      -1, K::Label,     "検索する文字列",       120,  3240, 2055, 375,  -1, P::Selection, false},
    {"txtSearch",   -1, K::LineEdit,  "",                     120,  3480, 5655, 270,   6, P::Selection, false},
    {"cmdSelect",   -1, K::Button,    "選択",                 5880, 3480, 855,  300,   8, P::Selection, false},
    {"lstEdit",     -1, K::List,      "",                     120,  3960, 5655, 2580,  5, P::Selection, false},
    {"cmdAdd",      -1, K::Button,    "追加",                 5880, 3960, 855,  300,   9, P::Selection, false},
    {"cmdDel",      -1, K::Button,    "削除",                 5880, 4320, 855,  300,  12, P::Selection, false},
    {"cmdNext",     -1, K::Button,    "次へ→",                5880, 5880, 855,  300,  13, P::Selection, false},

    // Template page
    {"lblSec",       0, K::Label,     "タイトル",             120,  120,  4815, 255,  -1, P::Template, false},
    {"lblFirst",     1, K::Label,     "お気に入りのフォルダ", 120,  120,  1935, 255,  -1, P::Template, false},
    {"txtTitle",    -1, K::LineEdit,  "無題",                 120,  360,  6615, 270,  15, P::Template, false},
    {"lblSec",       6, K::Label,     "テンプレート",         120,  720,  1095, 255,  -1, P::Template, false},
    {"cmbMain",     -1, K::Combo,     "",                     120,  960,  5655, 300,  32, P::Template, false},
    {"cmdSave",     -1, K::Button,    "保存",                 5880, 960,  855,  300,  37, P::Template, false},
    {"lblColor",     0, K::Swatch,    "",                     720,  1395, 615,  255,  33, P::Template, false},
    {"lblColor",     1, K::Swatch,    "",                     2040, 1395, 615,  255,  33, P::Template, false},
    {"lblColor",     2, K::Swatch,    "",                     3480, 1395, 615,  255,  33, P::Template, false},
    {"lblColor",     3, K::Swatch,    "",                     4800, 1395, 615,  255,  33, P::Template, false},
    {"lblColor",     4, K::Swatch,    "",                     6120, 1395, 615,  255,  33, P::Template, false},
    {"lblSec",       1, K::Label,     "背景色",               120,  1440, 735,  255,  -1, P::Template, false},
    {"lblSec",       2, K::Label,     "文字色",               1440, 1440, 975,  255,  -1, P::Template, false},
    {"lblSec",       3, K::Label,     "リンク色",             2760, 1440, 1095, 255,  -1, P::Template, false},
    {"lblSec",       4, K::Label,     "ホバー",               4200, 1440, 855,  495,  -1, P::Template, false},
    // 600 twips, where the design's 495 cut the caption's last letter off.
    {"lblSec",       5, K::Label,     "Visted",               5520, 1440, 600,  375,  -1, P::Template, false},
    {"Label8",       0, K::Label,     "#BACK#",               120,  1680, 1215, 495,  -1, P::Template, false},
    {"Label8",       1, K::Label,     "#FONT#",               1440, 1680, 1215, 495,  -1, P::Template, false},
    {"Label8",       2, K::Label,     "#LINK#",               2760, 1680, 1215, 495,  -1, P::Template, false},
    {"Label8",       3, K::Label,     "#HOVER#",              4200, 1680, 1215, 495,  -1, P::Template, false},
    {"Label8",       4, K::Label,     "#VISITED#",            5520, 1680, 1215, 495,  -1, P::Template, false},
    {"lblSec",       7, K::Label,     "BODY＆スタイルシート", 120,  1920, 2175, 255,  -1, P::Template, false},
    {"txtBody",     -1, K::TextBox,   "",                     120,  2160, 5655, 1935, 34, P::Template, false},
    {"lblSec",      15, K::Label,     "コマンド",             5880, 2400, 855,  255,  -1, P::Template, true},
    {"lblSec",       9, K::Label,     "URL",                  5880, 3000, 855,  255,  -1, P::Template, true},
    {"lblSec",      10, K::Label,     "#URL#",                5880, 3240, 855,  255,  -1, P::Template, true},
    {"lblFirst",     0, K::Label,     "選択する文字列",       120,  3240, 2415, 375,  -1, P::Template, false},
    {"lblSec",      11, K::Label,     "Title",                5880, 3840, 855,  255,  -1, P::Template, true},
    {"lblSec",      12, K::Label,     "#TITLE#",              5880, 4080, 855,  255,  -1, P::Template, true},
    {"lblSec",       8, K::Label,     "メイン",               120,  4200, 1095, 255,  -1, P::Template, false},
    {"txtMain",     -1, K::TextBox,   "",                     120,  4440, 5655, 2055, 36, P::Template, false},
    {"lblSec",      13, K::Label,     "Kind",                 5880, 4680, 855,  255,  -1, P::Template, true},
    {"lblSec",      14, K::Label,     "#KIND#",               5880, 4920, 855,  255,  -1, P::Template, true},
    {"cmdSample",   -1, K::Button,    "試見",                 5880, 5160, 855,  300,  48, P::Template, false},
    {"cmdExe",      -1, K::Button,    "作成",                 5880, 5520, 855,  300,  38, P::Template, false},
    {"cmdBack",     -1, K::Button,    "←戻る",                5880, 5880, 855,  300,  46, P::Template, false},

    // Result page
    {"txtRes",      -1, K::RichText,  "",                     120,  120,  5655, 6375, 53, P::Result, false},
    {"cmdBack2",    -1, K::Button,    "←戻る",                5880, 5520, 855,  300,  50, P::Result, false},
    {"cmdSaveFile", -1, K::Button,    "保存",                 5880, 5880, 855,  300,  49, P::Result, false},

    // Every page
    {"cmdOK",       -1, K::Button,    "終了",                 5880, 6240, 855,  300,  47, P::Every, false},
}};

// Never 終了, which the page's last control would leave the focus on: one Space would end it all.
const std::array<PageFocus, 3> kPageFocus{{
    {P::Selection, "lstFilePath"},
    {P::Template, "cmbMain"},
    {P::Result, "txtRes"},
}};

// The swatches' names are their captions above them, their descriptions their tags.
const std::array<AccessibleName, 14> kAccessibleNames{{
    {{"txtFolder", -1},   {"Label1", -1},  nullptr, nullptr},
    {{"lstFilePath", -1}, {nullptr, -1},   "見つかったお気に入り", nullptr},
    {{"txtSearch", -1},   {"Label2", -1},  nullptr, nullptr},
    {{"lstEdit", -1},     {nullptr, -1},   "ページに載せるお気に入り", nullptr},
    {{"txtTitle", -1},    {"lblSec", 0},   nullptr, nullptr},
    {{"cmbMain", -1},     {"lblSec", 6},   nullptr, nullptr},
    {{"lblColor", 0},     {"lblSec", 1},   nullptr, "#BACK#"},
    {{"lblColor", 1},     {"lblSec", 2},   nullptr, "#FONT#"},
    {{"lblColor", 2},     {"lblSec", 3},   nullptr, "#LINK#"},
    {{"lblColor", 3},     {"lblSec", 4},   nullptr, "#HOVER#"},
    {{"lblColor", 4},     {"lblSec", 5},   nullptr, "#VISITED#"},
    {{"txtBody", -1},     {"lblSec", 7},   nullptr, nullptr},
    {{"txtMain", -1},     {"lblSec", 8},   nullptr, nullptr},
    {{"txtRes", -1},      {nullptr, -1},   "作成したページ", nullptr},
}};

// Holds each label and swatch of kControls exactly once, 30 in all, so one added there needs a
// place here and a larger size. The order counts where two overlap: swatch 0 covers 720 to 1335
// across and its caption, lblSec 1, covers 120 to 855, so they share the strip from 720 to 855.
// Swatches 0 to 3 overlap their captions in this way, and each of the five swatches stands before
// its caption in the list; keep that order when moving entries.
const std::array<LabelRef, 30> kLabelStacking{{
    {"Label2", -1}, {"Label1", -1}, {"lblFirst", 0}, {"lblSec", 15}, {"lblSec", 14},
    {"lblSec", 13}, {"lblSec", 12}, {"lblSec", 11}, {"lblSec", 10}, {"lblSec", 9},
    {"lblSec", 8}, {"lblSec", 7}, {"lblSec", 6}, {"Label8", 4}, {"Label8", 3},
    {"Label8", 2}, {"Label8", 1}, {"Label8", 0}, {"lblSec", 5}, {"lblColor", 3},
    {"lblSec", 4}, {"lblColor", 4}, {"lblColor", 2}, {"lblColor", 1}, {"lblSec", 3},
    {"lblSec", 2}, {"lblColor", 0}, {"lblSec", 1}, {"lblSec", 0}, {"lblFirst", 1},
}};
// clang-format on

} // namespace zelm
