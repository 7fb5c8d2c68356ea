#pragma once

#include <array>
#include <cstddef>

namespace zelm {

enum class Page
{
    Selection,
    Template,
    Result,
    Every
};

enum class ControlKind
{
    Label,
    Swatch, // a bordered label without caption that shows a colour
    Button,
    LineEdit, // one-line text box
    TextBox,  // multi-line text box with both scroll bars
    List,
    CheckList,
    Combo,
    RichText,
};

/** One control of the main window; positions and sizes in twips (15 twips make a pixel). */
struct ControlSpec
{
    const char* name;
    int index; // member of a control array, or -1
    ControlKind kind;
    const char* caption;
    int left;
    int top;
    int width;
    int height;
    int tab; // tab number, or -1 for labels, which never take focus; swatches share theirs
    Page page;
    bool centred;
};

/** Every control of the main window, by page. */
extern const std::array<ControlSpec, 54> kControls;

struct LabelRef
{
    const char* name;
    int index;
};

/** The labels from the topmost to the bottommost; all of them lie beneath every other control. */
extern const std::array<LabelRef, 30> kLabelStacking;

/**
 * What assistive technology calls a control that has no caption of its own: the caption of the
 * label beside it (label), else a name of its own (text); description says more, for a swatch
 * the colour tag it fills.
 */
struct AccessibleName
{
    LabelRef control;
    LabelRef label;
    const char* text;
    const char* description;
};
extern const std::array<AccessibleName, 14> kAccessibleNames;

/** Where the focus goes when a page is shown: the control the page's work starts in. */
struct PageFocus
{
    Page page;
    const char* control;
};
extern const std::array<PageFocus, 3> kPageFocus;

/** The window's inner area in twips. */
inline constexpr int kClientWidthTwips = 6840;
inline constexpr int kClientHeightTwips = 6675;
inline constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips)
{
    return twips / kTwipsPerPixel;
}

} // namespace zelm
