#pragma once

// The keys of the styler's colour lookups and the outcome of a lookup. They live in a Qt
// namespace so that a key's name ("xcButtonNormal") is known at run time for the log; the global
// names below are the ones callers use.

#include <QObject>

namespace kq::ui::stylekeys {
Q_NAMESPACE

// The toolkit's colour roles. "xc" roles are fills and strokes, "xct" roles text colours; a
// "To" role is the second colour of a two-colour fill.
enum class txColor {
    xcBorder,
    xcLine,
    xcButtonNormal,
    xcButtonDown,
    xcButtonHot,
    xcButtonFocused,
    xctButtonNormal,
    xctButtonDown,
    xctButtonHot,
    xctButtonFocused,
    xcButtonStroke,
    XcSelected,
    xcSelectedTo,
    xcHL,
    xctSelected,
    xctHL,
    xcBG,
    xcBGTo,
    xcAltBG,
    xcAltBGTo,
    xcPanel,
    xctText,
    xcHeader,
    xcHeaderTo,
};
Q_ENUM_NS(txColor)

// Colours of the classic control kinds.
enum class TXStyleColor {
    scBorder,
    scButtonDisabled,
    scButtonFocused,
    scButtonHot,
    scButtonNormal,
    scButtonPressed,
    scCategoryButtons,
    scCategoryButtonsGradientBase,
    scCategoryButtonsGradientEnd,
    scCategoryPanelGroup,
    scComboBox,
    scComboBoxDisabled,
    scEdit,
    scEditDisabled,
    scGrid,
    scGenericBackground,
    scGenericGradientBase,
    scGenericGradientEnd,
    scHintGradientBase,
    scHintGradientEnd,
    scListBox,
    scListBoxDisabled,
    scListView,
    scPanel,
    scPanelDisabled,
    scSplitter,
    scToolBarGradientBase,
    scToolBarGradientEnd,
    scTreeView,
    scWindow,
};
Q_ENUM_NS(TXStyleColor)

// Text colours of the classic control kinds and states.
enum class TxStyleFont {
    sfButtonTextDisabled,
    sfButtonTextFocused,
    sfButtonTextHot,
    sfButtonTextNormal,
    sfButtonTextPressed,
    sfCaptionTextInactive,
    sfCaptionTextNormal,
    sfCategoryPanelGroupHeaderHot,
    sfCategoryPanelGroupHeaderNormal,
    sfCategoryButtonsCategoryNormal,
    sfCategoryButtonsCategorySelected,
    sfCategoryButtonsHot,
    sfCategoryButtonsNormal,
    sfCategoryButtonsSelected,
    sfCheckBoxTextDisabled,
    sfCheckBoxTextFocused,
    sfCheckBoxTextHot,
    sfCheckBoxTextNormal,
    sfCheckBoxTextPressed,
    sfComboBoxItemDisabled,
    sfComboBoxItemFocused,
    sfComboBoxItemHot,
    sfComboBoxItemNormal,
    sfComboBoxItemSelected,
    sfEditBoxTextDisabled,
    sfEditBoxTextFocused,
    sfEditBoxTextHot,
    sfEditBoxTextNormal,
    sfEditBoxTextSelected,
    sfGridItemFixedHot,
    sfGridItemFixedNormal,
    sfGridItemFixedPressed,
    sfGridItemNormal,
    sfGridItemSelected,
    sfGroupBoxTextDisabled,
    sfGroupBoxTextNormal,
    sfHeaderSectionTextDisabled,
    sfHeaderSectionTextHot,
    sfHeaderSectionTextNormal,
    sfHeaderSectionTextPressed,
    sfListItemTextDisabled,
    sfListItemTextFocused,
    sfListItemTextHot,
    sfListItemTextNormal,
    sfListItemTextSelected,
    sfMenuItemTextDisabled,
    sfMenuItemTextHot,
    sfMenuItemTextNormal,
    sfMenuItemTextSelected,
    sfPanelTextDisabled,
    sfPanelTextNormal,
    sfPopupMenuItemTextDisabled,
    sfPopupMenuItemTextHot,
    sfPopupMenuItemTextNormal,
    sfPopupMenuItemTextSelected,
    sfRadioButtonTextDisabled,
    sfRadioButtonTextFocused,
    sfRadioButtonTextHot,
    sfRadioButtonTextNormal,
    sfRadioButtonTextPressed,
    sfSmCaptionTextInactive,
    sfSmCaptionTextNormal,
    sfStatusPanelTextDisabled,
    sfStatusPanelTextNormal,
    sfTabTextActiveDisabled,
    sfTabTextActiveHot,
    sfTabTextActiveNormal,
    sfTabTextInactiveDisabled,
    sfTabTextInactiveHot,
    sfTabTextInactiveNormal,
    sfTextLabelDisabled,
    sfTextLabelFocused,
    sfTextLabelHot,
    sfTextLabelNormal,
    sfToolItemTextDisabled,
    sfToolItemTextHot,
    sfToolItemTextNormal,
    sfToolItemTextSelected,
    sfTreeItemTextDisabled,
    sfTreeItemTextFocused,
    sfTreeItemTextHot,
    sfTreeItemTextNormal,
    sfTreeItemTextSelected,
    sfWindowTextDisabled,
    sfWindowTextNormal,
};
Q_ENUM_NS(TxStyleFont)

// How the lookups of one key in one style went.
enum class txStyleStatus { NotChecked, Checked, NotFound, Error, Found };
Q_ENUM_NS(txStyleStatus)

}  // namespace kq::ui::stylekeys

using txColor = kq::ui::stylekeys::txColor;
using TXStyleColor = kq::ui::stylekeys::TXStyleColor;
using TxStyleFont = kq::ui::stylekeys::TxStyleFont;
using txStyleStatus = kq::ui::stylekeys::txStyleStatus;

namespace kq::ui {

// The key's name as written in the code ("xcButtonNormal").
const char* keyName(txColor key);
const char* keyName(TXStyleColor key);
const char* keyName(TxStyleFont key);

}  // namespace kq::ui
