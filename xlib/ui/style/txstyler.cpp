/*
 * Connects the toolkit's colour keys to the active StyleBook and keeps the list of style files
 * found in the Styles folder beside the executable. tStyles scans that folder into tStyleInfo
 * entries. Activating an entry makes its file the process style and renders an off-screen
 * txStylerButton in four states to capture the button pictures. txStyler maps each key of txColor,
 * TXStyleColor or TxStyleFont to a reader of one fill, stroke or font role and records the outcome
 * in the key's txStyleDetail. xStyler and xStyles are process-wide singletons, and the first call
 * to xStyles installs the kit's button-colour hook.
 */
#include "xlib/ui/style/txstyler.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "xlib/core/ui_handover.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/ui/controls/button_colors.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

namespace fs = std::filesystem;
using kq::ui::ArgbValue;
using kq::ui::StyleBrush;

namespace kq::ui {

namespace {

// Looks up the name through the Qt meta-enum that Q_ENUM_NS registers; a value with no enumerator,
// such as an integer cast into the enum, gives "?".
template <class E>
const char* nameOf(E key) {
    const char* name = QMetaEnum::fromType<E>().valueToKey(static_cast<int>(key));
    return name ? name : "?";
}

}  // namespace

const char* keyName(txColor key) {
    return nameOf(key);
}
const char* keyName(TXStyleColor key) {
    return nameOf(key);
}
const char* keyName(TxStyleFont key) {
    return nameOf(key);
}

// Reduces a brush to one colour. None gives 0. Gradient gives the first or second colour as
// `second` asks. Bitmap and Resource give the picture's centre pixel, so a 200 x 200 grab is read
// at (100, 100), and a null picture gives 0. Solid ignores `second`.
ArgbValue ParseBrush(const StyleBrush& brush, bool second) {
    switch (brush.kind) {
        case TBrushKind::None:
            return 0;
        case TBrushKind::Gradient:
            return second ? brush.color2 : brush.color;
        case TBrushKind::Bitmap:
        case TBrushKind::Resource:
            if (brush.picture.isNull()) return 0;
            return static_cast<ArgbValue>(
                brush.picture.pixel(brush.picture.width() / 2, brush.picture.height() / 2));
        case TBrushKind::Solid:
            break;
    }
    return brush.color;
}

}  // namespace kq::ui

namespace {

// The display name of a style file: its name without extension, every "_win" removed and every
// "_" made " ", letter case ignored.
QString displayName(const fs::path& file) {
    // For example, "Dark_Blue_Win.style" has the stem "Dark_Blue_Win"; removing "_win" leaves
    // "Dark_Blue", which becomes "Dark Blue".
    QString name = QString::fromStdString(file.stem().string());
    name.remove(QStringLiteral("_win"), Qt::CaseInsensitive);
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

// The order normal, hot, down, pressed must match setButtonPictures, because LoadStyles carries
// the pictures across a rescan through this array.
std::array<QImage, 4> buttonPictures(const tStyleInfo& info) {
    return {info.fButtonNormal, info.fButtonHot, info.fButtonDown, info.fButtonPressed};
}

void setButtonPictures(tStyleInfo& info, const std::array<QImage, 4>& pictures) {
    info.fButtonNormal = pictures[0];
    info.fButtonHot = pictures[1];
    info.fButtonDown = pictures[2];
    info.fButtonPressed = pictures[3];
}

// Without an application object there is no UI thread, so this gives false.
bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

// ---- txStyleDetail, tStyleInfo --------------------------------------------------------------

txStyleDetail::txStyleDetail() = default;

tStyleInfo::tStyleInfo(tStyles* owner) : styles(owner) {}
tStyleInfo::~tStyleInfo() = default;

namespace {

template <class Key>
txStyleDetail* detailOf(std::map<Key, std::unique_ptr<txStyleDetail>>& details, Key key) {
    // operator[] inserts an empty slot on first use, and it is filled here, so Info never gives
    // null. Each key keeps one detail for the life of the entry.
    std::unique_ptr<txStyleDetail>& detail = details[key];
    if (!detail) detail = std::make_unique<txStyleDetail>();
    return detail.get();
}

}  // namespace

txStyleDetail* tStyleInfo::Info(txColor key) {
    return detailOf(xDetails, key);
}
txStyleDetail* tStyleInfo::Info(TXStyleColor key) {
    return detailOf(ColorDetails, key);
}
txStyleDetail* tStyleInfo::Info(TxStyleFont key) {
    return detailOf(FontDetails, key);
}

const kq::ui::StyleBook* tStyleInfo::style() const {
    // Ignores Filename: every entry answers whatever style is active now.
    return kq::ui::activeStyle();
}

bool tStyleInfo::Load() {
    // The book is read once. A failed read leaves styleBook null, so the next call reads the file
    // again.
    if (styleBook) return true;
    std::string error;
    auto book = kq::ui::StyleBook::fromFile(Filename, error);
    if (!book) {
        Error = error;
        return false;
    }
    styleBook = std::make_unique<kq::ui::StyleBook>(std::move(*book));
    return true;
}

bool tStyleInfo::SetActive(QObject*) {
    std::string error;
    // On failure the previous active style and CurrentStyle stay as they were.
    if (!kq::ui::setActiveStyleFile(Filename, error)) {
        Error = error;
        zorvOf(*this).error("SetActive", error);
        return false;
    }
    // The grab creates a widget, so it runs on the UI thread directly or is handed to it. It must
    // follow setActiveStyleFile, because the button paints with the active style.
    if (onUiThread()) {
        getStylerButton();
    } else {
        kq::core::callOnUi([this] { getStylerButton(); });
    }
    if (styles) styles->CurrentStyle = this;
    return true;
}

bool tStyleInfo::getStylerButton() {
    try {
        auto button = std::make_unique<txStylerButton>();
        // At 200 x 200 the centre that ParseBrush samples is (100, 100), well inside the single
        // fill that paintEvent draws.
        button->resize(200, 200);
        fButtonNormal = button->grab().toImage();

        const QPointF middle(100, 100);
        // The Enter event sets hot_ through txStylerButton::event, so the next grab paints the
        // "hot" fill.
        QEnterEvent enter(middle, middle, middle);
        QApplication::sendEvent(button.get(), &enter);
        fButtonHot = button->grab().toImage();

        const QPointF corner(1, 1);
        // A left press inside the rect makes QPushButton report isDown, so this picture is painted
        // with the "pressed" fill.
        QMouseEvent press(QEvent::MouseButtonPress, corner, corner, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(button.get(), &press);
        fButtonDown = button->grab().toImage();

        QMouseEvent release(QEvent::MouseButtonRelease, corner, corner, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // After the release clears the down state, setDown(true) forces it back, because
        // paintEvent reads only isDown and hot_; being checked adds nothing to the picture.
        QApplication::sendEvent(button.get(), &release);
        button->setCheckable(true);
        button->setChecked(true);
        button->setDown(true);
        fButtonPressed = button->grab().toImage();
        return true;
    } catch (const std::exception& e) {
        zorvOf(*this).error("GetStylerButton", e.what());
        return false;
    }
}

// ---- tStyles ------------------------------------------------------------------------------

tStyles::tStyles()
    : Dir((fs::path(kq::settings::executableFolder().toStdString()) / "Styles").string()) {}

tStyles::~tStyles() = default;

void tStyles::LoadStyles() {
    // The filename and pictures are saved before the clear below destroys every entry, including
    // the one CurrentStyle points to.
    const std::string current = CurrentStyle ? CurrentStyle->Filename : std::string();
    // The active style stays active: its new entry keeps the button pictures taken for it.
    const std::array<QImage, 4> pictures =
        CurrentStyle ? buttonPictures(*CurrentStyle) : std::array<QImage, 4>{};
    // Cleared first, so CurrentStyle never points into a destroyed entry.
    CurrentStyle = nullptr;
    StylesList.clear();
    styles.clear();

    std::vector<fs::path> files;
    std::error_code ec;
    // Any iteration error ends the scan, so a missing Styles folder leaves both lists empty.
    for (auto it = fs::directory_iterator(Dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        // The extension is compared in lower case, so ".STYLE" also counts. "_touch" is searched
        // in the whole path string.
        if (kq::text::lowerAscii(path.extension().string()) != ".style") continue;
        if (path.string().find("_touch") != std::string::npos) continue;
        files.push_back(path);
        // The cap applies in directory order, before the sort, so which files are kept when there
        // are more than kMaxStyles depends on the file system.
        if (files.size() >= kMaxStyles) {
            zorvOf(*this).warn("LoadStyles", "only the first " + std::to_string(kMaxStyles) +
                                                 " files of " + Dir + " are listed");
            break;
        }
    }
    // The sort fixes both the order of styles and which duplicate display name is listed first.
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        auto info = std::make_unique<tStyleInfo>(this);
        info->Filename = file.string();
        const QString name = displayName(file);
        info->Name = name.toStdString();
        info->Description = info->Name;
        tStyleInfo* entry = info.get();
        styles.push_back(std::move(info));
        // Only the first file with a given display name, ignoring case, goes into StylesList. A
        // later one stays in styles but ByName cannot reach it.
        const bool listed = std::any_of(StylesList.begin(), StylesList.end(), [&](const auto& e) {
            return e.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!listed) StylesList.emplace_back(name, entry);
        // The match is on the full filename. When that file is gone, CurrentStyle stays null and
        // the saved pictures are dropped.
        if (!current.empty() && entry->Filename == current) {
            CurrentStyle = entry;
            setButtonPictures(*entry, pictures);
        }
    }
    std::stable_sort(StylesList.begin(), StylesList.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    // Set even when the folder was missing or empty.
    Loaded = true;
}

tStyleInfo* tStyles::FindStyle(const kq::ui::StyleBook* so) const {
    // Every entry answers the active style, so the first one would always match; the activated
    // entry is the one that holds the style's button pictures.
    if (CurrentStyle && CurrentStyle->style() == so) return CurrentStyle;
    // Since every entry answers the active style, this gives null only when the list is empty or
    // `so` is not the active style.
    for (const auto& info : styles) {
        if (info->style() == so) return info.get();
    }
    return nullptr;
}

// Case-insensitive, and only over listed names.
tStyleInfo* tStyles::ByName(const QString& name) const {
    for (const auto& [listed, info] : StylesList) {
        if (listed.compare(name, Qt::CaseInsensitive) == 0) return info;
    }
    return nullptr;
}

// ---- txStylerButton ------------------------------------------------------------------------

txStylerButton::txStylerButton(QWidget* parent) : QPushButton(parent) {
    // Lets grab() render the button without ever showing a window.
    setAttribute(Qt::WA_DontShowOnScreen);
}

bool txStylerButton::event(QEvent* e) {
    // Hover is tracked by hand so that synthetic Enter and Leave events, like the one
    // getStylerButton sends, change the painted state.
    if (e->type() == QEvent::Enter) hot_ = true;
    if (e->type() == QEvent::Leave) hot_ = false;
    return QPushButton::event(e);
}

void txStylerButton::paintEvent(QPaintEvent*) {
    const kq::ui::StyleBook* style = kq::ui::activeStyle();
    // Down wins over hot, so a pressed button under the mouse paints "pressed". The whole rect
    // gets one colour, so any pixel of a grab is that state's fill.
    const char* state = isDown() ? "pressed" : hot_ ? "hot" : "normal";
    QPainter(this).fillRect(rect(), QColor::fromRgba(style->buttonFill(state)));
}

// ---- txStyler ------------------------------------------------------------------------------

txStyler::txStyler() = default;
txStyler::~txStyler() = default;

txAppStyle* txStyler::xAppStyle() {
    // Made on first call; this is the styler's own instance, not the one AppStyle returns.
    if (!appStyle_) appStyle_ = std::make_unique<txAppStyle>();
    return appStyle_.get();
}

txStyler::StyleRef txStyler::StyleObject(StyleRef) {
    try {
        // The argument is ignored, so the answer is always the active style.
        return kq::ui::activeStyle();
    } catch (const std::exception& e) {
        zorvOf(*this).error("StyleObject", e.what());
        return nullptr;
    }
}

txStyler::StyleRef txStyler::GS(const std::string& name) {
    return kq::ui::styleResource(name);
}

// The classic value keeps red in the low byte and blue in the third byte. This swaps them and
// forces the alpha to opaque: 0x00FF8040 becomes 0xFF4080FF. The input's top byte is dropped.
ArgbValue txStyler::TC(kq::ui::TColor classic) {
    return 0xFF000000u | ((classic & 0xFFu) << 16) | (classic & 0xFF00u) |
           ((classic >> 16) & 0xFFu);
}

// Walks from the active style to its entry and then to the key's detail. Each missing link is
// logged and gives false with `colour` untouched.
bool txStyler::GetColor(txColor key, ArgbValue& colour, StyleRef) {
    tlogtest& log = zorvOf(*this);
    const std::string name = kq::ui::keyName(key);
    try {
        StyleRef so = StyleObject();
        if (!so) {
            log.error("SO NOT ASSIGNED");
            return false;
        }
        tStyleInfo* info = xStyles().FindStyle(so);
        if (!info) {
            log.error("SI NOT ASSIGNED");
            return false;
        }
        txStyleDetail* detail = info->Info(key);
        if (!detail) {
            log.error("SD NOT ASSIGNED");
            return false;
        }
        detail->Status = txStyleStatus::Checked;

        // The eight button keys answer a colour and report through the detail's Status.
        const auto button = [&](ArgbValue found) {
            // Button readers return a plain colour and signal failure only through Status.
            // xGetStyleButtonTextColor marks NotFound when there are no caption colours, while
            // xGetStyleButtonColor always marks Checked, even for a zero colour.
            const bool ok = detail->Status != txStyleStatus::NotFound;
            if (ok) colour = found;
            return ok;
        };
        bool answer = false;
        switch (key) {
            case txColor::xcBorder:
                // The key-to-role mapping is fixed here. Border reads the "line" fill, xcLine
                // reads the header stroke, and both xcPanel and xcHeader read the header fill.
                answer = GetStyleLineFillColor(colour, so);
                break;
            case txColor::xcLine:
                answer = GetStyleHeaderStrokeColor(colour, so);
                break;
            case txColor::xcButtonNormal:
            case txColor::xcButtonDown:
            case txColor::xcButtonHot:
            case txColor::xcButtonFocused:
                // xGetStyleButtonBrush maps Focused to the hot picture and Down to the pressed
                // picture. The picture grabbed right after the mouse press is never read here.
                answer = button(xGetStyleButtonColor(*info, key, *detail));
                break;
            case txColor::xctButtonNormal:
                answer =
                    button(xGetStyleButtonTextColor(so, TxStyleFont::sfButtonTextNormal, *detail));
                break;
            case txColor::xctButtonDown:
                answer =
                    button(xGetStyleButtonTextColor(so, TxStyleFont::sfButtonTextPressed, *detail));
                break;
            case txColor::xctButtonHot:
                answer =
                    button(xGetStyleButtonTextColor(so, TxStyleFont::sfButtonTextHot, *detail));
                break;
            case txColor::xctButtonFocused:
                answer =
                    button(xGetStyleButtonTextColor(so, TxStyleFont::sfButtonTextFocused, *detail));
                break;
            case txColor::xcButtonStroke:
                answer = GetStyleDefaultButtonStrokeColor(colour, so);
                break;
            case txColor::XcSelected:
                answer = GetStyleSelectionFillColor(colour, so);
                break;
            case txColor::xcSelectedTo:
                answer = GetStyleSelectionFillColorTo(colour, so);
                break;
            case txColor::xcHL:
                answer = GetStyleHotFill(colour, so);
                break;
            case txColor::xctSelected:
                answer = GetStyleAlternativeTextFontColor(colour, so);
                break;
            case txColor::xctHL:
                answer = GetStyleHotText(colour, so);
                break;
            case txColor::xcBG:
                answer = GetStyleBackgroundFillColor(colour, so);
                break;
            case txColor::xcBGTo:
                answer = GetStyleBackgroundFillColorTo(colour, so);
                break;
            case txColor::xcAltBG:
                answer = GetStyleAlternativeBackgroundFillColor(colour, so);
                break;
            case txColor::xcAltBGTo:
                answer = GetStyleAlternativeBackgroundFillColorTo(colour, so);
                break;
            case txColor::xcPanel:
                answer = GetStyleHeaderFillColor(colour, so);
                break;
            case txColor::xctText:
                answer = GetStyleTextFontColor(colour, so);
                break;
            case txColor::xcHeader:
                answer = GetStyleHeaderFillColor(colour, so);
                break;
            case txColor::xcHeaderTo:
                answer = GetStyleHeaderFillColorTo(colour, so);
                break;
        }
        // The colour readers treat 0 as missing, so a style colour of exactly 0 ends as NotFound
        // and is logged.
        detail->Status = answer ? txStyleStatus::Found : txStyleStatus::NotFound;
        if (!answer) log.error("Cannot get color", name);
        return answer;
    } catch (const std::exception& e) {
        log.error("GetColor (xColor)  " + name, e.what());
        return false;
    }
}

ArgbValue txStyler::GetColor(TxStyleFont key, StyleRef) {
    StyleRef so = StyleObject();
    // With no entries, for example before LoadStyles or with an empty folder, there is no detail
    // to record in, so this gives 0.
    if (xStyles().styles.empty()) return 0;
    // The detail kept is the first entry's, whichever entry is active.
    txStyleDetail& detail = *xStyles().styles.front()->Info(key);
    detail.Color2 = Color2;
    detail.Status = txStyleStatus::NotChecked;
    switch (key) {
        case TxStyleFont::sfButtonTextFocused:
        case TxStyleFont::sfButtonTextHot:
        case TxStyleFont::sfButtonTextNormal:
        case TxStyleFont::sfButtonTextPressed:
            return xGetStyleButtonTextColor(so, key, detail);
        default:
            break;
    }
    // Relies on declaration order: every key from sfCaptionTextInactive through
    // sfToolItemTextSelected reads the "text" font colour. Button disabled, tree item and window
    // text keys give 0, and reordering the enum changes which keys are answered.
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(TxStyleFont::sfCaptionTextInactive) &&
        k <= static_cast<int>(TxStyleFont::sfToolItemTextSelected)) {
        return xGetStyleTextColor(so, detail);
    }
    return 0;
}

ArgbValue txStyler::GetColor(TXStyleColor key, StyleRef) {
    StyleRef so = StyleObject();
    if (xStyles().styles.empty()) return 0;
    txStyleDetail& detail = *xStyles().styles.front()->Info(key);
    // Color2 makes a gradient fill answer its second colour. For example, a "background" gradient
    // gives color2 for scGenericBackground.
    detail.Color2 = Color2;
    detail.Status = txStyleStatus::NotChecked;
    using C = TXStyleColor;
    switch (key) {
        case C::scBorder:
        case C::scListBox:
        case C::scListBoxDisabled:
            return xGetStyleLineFill(so, detail);
        case C::scButtonFocused:
        case C::scButtonHot:
            return xGetStyleFocusFill(so, detail);
        case C::scButtonPressed:
            return xGetStyleSelectionFill(so, detail);
        case C::scComboBox:
        case C::scComboBoxDisabled:
        case C::scEdit:
        case C::scEditDisabled:
            return xGetStyleEditFill(so, detail);
        case C::scGrid:
        case C::scGenericBackground:
        case C::scGenericGradientBase:
        case C::scGenericGradientEnd:
        case C::scListView:
        case C::scPanel:
        case C::scPanelDisabled:
        case C::scToolBarGradientBase:
        case C::scToolBarGradientEnd:
            return xGetStyleBackgroundFill(so, detail);
        case C::scWindow:
            return xGetStyleAlternateBackgroundFill(so, detail);
        case C::scButtonNormal:
        case C::scCategoryButtons:
        case C::scCategoryButtonsGradientBase:
        case C::scCategoryButtonsGradientEnd:
        case C::scCategoryPanelGroup:
        case C::scHintGradientBase:
        case C::scHintGradientEnd:
        case C::scSplitter:
        case C::scTreeView:
            return xGetStyleDefaultButtonFill(so, detail);
        // No role is read for this key, so it always gives 0 with Status left NotChecked.
        case C::scButtonDisabled:
            break;
    }
    return 0;
}

// ---- readers -------------------------------------------------------------------------------

ArgbValue txStyler::brushColor(const StyleBrush* brush, txStyleDetail& detail) {
    // A missing role gives 0 with NotFound. A found role that holds 0 also gives 0 but stays
    // Checked, so only Status tells the two apart.
    detail.Status = txStyleStatus::Checked;
    if (!brush) {
        detail.Status = txStyleStatus::NotFound;
        return 0;
    }
    return kq::ui::ParseBrush(*brush, detail.Color2);
}

// Each reader looks up one role in the fills or strokes table. A null style is treated like a
// missing role.
#define KQ_BRUSH_READER(reader, table, role)                             \
    ArgbValue txStyler::reader(StyleRef style, txStyleDetail& detail) {  \
        return brushColor(style ? style->table(role) : nullptr, detail); \
    }

// These role strings must match the role names the ".style" reader stores.
KQ_BRUSH_READER(xGetStyleBackgroundFill, fill, "background")
KQ_BRUSH_READER(xGetStyleBackgroundStroke, stroke, "background")
KQ_BRUSH_READER(xGetStyleDefaultButtonFill, fill, "defaultButton")
KQ_BRUSH_READER(xGetStyleDefaultButtonStroke, stroke, "defaultButton")
KQ_BRUSH_READER(xGetStyleEditFill, fill, "edit")
KQ_BRUSH_READER(xGetStyleEditStroke, stroke, "edit")
KQ_BRUSH_READER(xGetStyleHeaderFill, fill, "header")
KQ_BRUSH_READER(xGetStyleHeaderStroke, stroke, "header")
KQ_BRUSH_READER(xGetStyleSelectionFill, fill, "selection")
KQ_BRUSH_READER(xGetStyleAlternativeSelectionFill, fill, "alternativeSelection")
KQ_BRUSH_READER(xGetStyleAlternativeBackgroundStroke, stroke, "alternativeBackground")
KQ_BRUSH_READER(xGetStyleFocusFill, fill, "focus")
KQ_BRUSH_READER(xGetStyleLineFill, fill, "line")
KQ_BRUSH_READER(xGetStyleAlternateBackgroundFill, fill, "alternateBackground")
// The alternative background is the alternate one.
KQ_BRUSH_READER(xGetStyleAlternativeBackgroundFill, fill, "alternateBackground")

#undef KQ_BRUSH_READER

ArgbValue txStyler::xGetStyleTextColor(StyleRef style, txStyleDetail& detail) {
    detail.Status = txStyleStatus::Checked;
    // Source names the reader that answered for the log.
    detail.Source = " xGetStyleTextColor";
    const kq::ui::StyleFontRole* text = style ? style->font("text") : nullptr;
    return text ? text->color : 0;
}

ArgbValue txStyler::xGetStyleEditTextColor(StyleRef style, txStyleDetail& detail) {
    // A missing "editText" role still leaves Status as Checked and gives 0.
    detail.Status = txStyleStatus::Checked;
    const kq::ui::StyleFontRole* text = style ? style->font("editText") : nullptr;
    return text ? text->color : 0;
}

ArgbValue txStyler::xGetStyleButtonTextColor(StyleRef, TxStyleFont key, txStyleDetail& detail) {
    // Starts as NotFound so that every early return below reports failure. The style passed in is
    // ignored; the caption colours come from the "buttonstyle" resource of the active style.
    detail.Status = txStyleStatus::NotFound;
    StyleRef resource = GS("buttonstyle");
    if (!resource || !resource->buttonText) return 0;
    const kq::ui::ButtonTextColors& text = *resource->buttonText;
    ArgbValue found = 0;
    switch (key) {
        case TxStyleFont::sfButtonTextNormal:
            found = text.normal;
            break;
        case TxStyleFont::sfButtonTextPressed:
            found = text.pressed;
            break;
        case TxStyleFont::sfButtonTextHot:
            found = text.hot;
            break;
        case TxStyleFont::sfButtonTextFocused:
            found = text.focused;
            break;
        default:
            return 0;
    }
    detail.Status = txStyleStatus::Checked;
    detail.Source = "ButtonStyleTextObject";
    return found;
}

StyleBrush txStyler::xGetStyleButtonBrush(const tStyleInfo& info, txColor key) {
    // Whatever kind is given here, the brush becomes Bitmap. A key other than the four button
    // fills keeps a null picture, so ParseBrush reads it as 0.
    StyleBrush brush{kq::ui::TBrushKind::Solid, 0, 0, {}};
    brush.kind = kq::ui::TBrushKind::Bitmap;
    switch (key) {
        case txColor::xcButtonNormal:
            brush.picture = info.fButtonNormal;
            break;
        case txColor::xcButtonHot:
        case txColor::xcButtonFocused:
            brush.picture = info.fButtonHot;
            break;
        case txColor::xcButtonDown:
            brush.picture = info.fButtonPressed;
            break;
        default:
            break;
    }
    return brush;
}

ArgbValue txStyler::xGetStyleButtonColor(const tStyleInfo& info, txColor key,
                                         txStyleDetail& detail) {
    detail.Status = txStyleStatus::Checked;
    // The colour is the centre pixel of a picture taken when the entry was activated, so it
    // reflects the style active at that grab. Before any grab the picture is null and the answer
    // is 0.
    return kq::ui::ParseBrush(xGetStyleButtonBrush(info, key), Color2);
}

bool txStyler::readerColor(const StyleBrush* brush, bool second, ArgbValue& colour) {
    // A missing role leaves `colour` untouched. A found role overwrites it even when the result is
    // 0, and 0 reports false.
    if (!brush) return false;
    colour = kq::ui::ParseBrush(*brush, second);
    return colour != 0;
}

bool txStyler::readerText(ArgbValue found, ArgbValue& colour) {
    colour = found;
    return colour != 0;
}

// Every reader answers false while StyleServicesEnabled is off. The instance that xStyler returns
// switches it on.
#define KQ_COLOR_READER(reader, table, role, second)            \
    bool txStyler::reader(ArgbValue& colour, StyleRef style) {  \
        if (!StyleServicesEnabled || !style) return false;      \
        return readerColor(style->table(role), second, colour); \
    }

KQ_COLOR_READER(GetStyleBackgroundFillColor, fill, "background", false)
KQ_COLOR_READER(GetStyleBackgroundFillColorTo, fill, "background", true)
KQ_COLOR_READER(GetStyleAlternativeBackgroundFillColor, fill, "alternateBackground", false)
KQ_COLOR_READER(GetStyleAlternativeBackgroundFillColorTo, fill, "alternateBackground", true)
KQ_COLOR_READER(GetStyleDefaultButtonStrokeColor, stroke, "defaultButton", false)
KQ_COLOR_READER(GetStyleHeaderFillColor, fill, "header", false)
KQ_COLOR_READER(GetStyleHeaderFillColorTo, fill, "header", true)
KQ_COLOR_READER(GetStyleHeaderStrokeColor, stroke, "header", false)
KQ_COLOR_READER(GetStyleLineFillColor, fill, "line", false)
KQ_COLOR_READER(GetStyleSelectionFillColor, fill, "selection", false)
KQ_COLOR_READER(GetStyleSelectionFillColorTo, fill, "selection", true)
KQ_COLOR_READER(GetStyleHotFill, fill, "alternativeSelection", false)

#undef KQ_COLOR_READER

bool txStyler::GetStyleTextFontColor(ArgbValue& colour, StyleRef style) {
    if (!StyleServicesEnabled || !style) return false;
    // Reads the "text" font role; a missing role leaves `colour` as it was.
    const kq::ui::StyleFontRole* text = style->font("text");
    return text && readerText(text->color, colour);
}

bool txStyler::GetStyleAlternativeTextFontColor(ArgbValue& colour, StyleRef style) {
    if (!StyleServicesEnabled || !style) return false;
    // The alternative text colour is the "editText" role's colour.
    const kq::ui::StyleFontRole* text = style->font("editText");
    return text && readerText(text->color, colour);
}

bool txStyler::GetStyleHotText(ArgbValue& colour, StyleRef style) {
    // Hot text has no role of its own and reads the same "editText" colour.
    return GetStyleAlternativeTextFontColor(colour, style);
}

// ---- globals -------------------------------------------------------------------------------

txStyler& xStyler() {
    // The lambda runs once, under the language's thread-safe initialisation of statics, and
    // enables style services before any caller can see the styler.
    static txStyler& styler = []() -> txStyler& {
        static kq::NoDestructor<txStyler> made;
        made->StyleServicesEnabled = true;
        return *made;
    }();
    return styler;
}

namespace {

// A new button's colours from the active style, while one is current.
bool styleButtonFromCurrentStyle(kq::ui::ButtonColors& colors) {
    // With no active entry, `colors` is left as it was and false is returned. Otherwise the answer
    // is true even when some lookups fail, and a failed lookup keeps that field's value.
    if (!xStyles().CurrentStyle) return false;
    const auto styled = [](txColor key, kq::ui::ArgbValue& colour) {
        xStyler().GetColor(key, colour);
    };
    styled(txColor::xcButtonStroke, colors.stroke);
    styled(txColor::xcButtonNormal, colors.fill);
    styled(txColor::xcButtonHot, colors.hot);
    styled(txColor::xcButtonDown, colors.down);
    styled(txColor::xctButtonNormal, colors.text);
    return true;
}

}  // namespace

tStyles& xStyles() {
    // The hook is installed once, on the first call, before the list itself is made.
    static tStyles& list = []() -> tStyles& {
        // Only this list makes a style current, so the kit asks it from the moment it exists.
        kq::ui::setButtonStyler(&styleButtonFromCurrentStyle);
        static kq::NoDestructor<tStyles> made;
        return *made;
    }();
    return list;
}
