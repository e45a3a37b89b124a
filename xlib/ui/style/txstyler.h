#pragma once

#include <QImage>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xlib/ui/controls/kit_types.h"
#include "xlib/ui/style/style_book.h"
#include "xlib/ui/style/style_keys.h"
#include "xlib/ui/style/txappstyle.h"

class tStyles;

// How the lookups of one key in one style went. The styler writes Status and Source.
class txStyleDetail : public QObject {
    Q_OBJECT
    Q_PROPERTY(kq::ui::stylekeys::txStyleStatus Status MEMBER Status)
    Q_PROPERTY(std::string Info MEMBER Info)
    Q_PROPERTY(std::string Error MEMBER Error)
    Q_PROPERTY(std::string Source MEMBER Source)
    Q_PROPERTY(bool Color2 MEMBER Color2)

public:
    txStyleDetail();

    txStyleStatus Status = txStyleStatus::NotChecked;
    std::string Info;
    std::string Error;
    std::string Source;
    bool Color2 = false;  // the second colour was asked for
};

// One ".style" file of the folder "Styles": its display name, the outcome of each key's
// lookups, and the pictures of a button drawn in it, taken when it is made active.
class tStyleInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Filename MEMBER Filename)
    Q_PROPERTY(std::string Description MEMBER Description)
    Q_PROPERTY(std::string Name MEMBER Name)
    Q_PROPERTY(int OS MEMBER OS)
    Q_PROPERTY(int ListIndex MEMBER ListIndex)
    Q_PROPERTY(std::string Error MEMBER Error)

public:
    explicit tStyleInfo(tStyles* owner);
    ~tStyleInfo() override;

    // The detail of a key, made on the first request and kept.
    txStyleDetail* Info(txColor key);
    txStyleDetail* Info(TXStyleColor key);
    txStyleDetail* Info(TxStyleFont key);

    // Reads the file into styleBook (once); false when it is not a style document (Error says
    // why).
    bool Load();
    // Makes the file the active style, takes the button pictures on the UI thread and becomes
    // its list's current style. False, with Error and the log saying why, when the file cannot
    // be read; then nothing changes. The form is not used.
    bool SetActive(QObject* form = nullptr);
    // Draws a hidden button in the active style as it looks normal, hot, down and pressed and
    // keeps the four pictures; false (logged "GetStylerButton") when that fails.
    bool getStylerButton();

    // The active style, which every entry answers.
    const kq::ui::StyleBook* style() const;

    std::string Filename;     // the full path
    std::string Description;  // the display name
    std::string Name;         // the display name
    int OS = 0;               // carried
    int ListIndex = 0;        // carried
    std::string Error;

    tStyles* styles;  // the list it belongs to
    std::map<TxStyleFont, std::unique_ptr<txStyleDetail>> FontDetails;
    std::map<TXStyleColor, std::unique_ptr<txStyleDetail>> ColorDetails;
    std::map<txColor, std::unique_ptr<txStyleDetail>> xDetails;
    std::unique_ptr<kq::ui::StyleBook> styleBook;  // made by Load
    QImage fButtonNormal, fButtonHot, fButtonDown, fButtonPressed;
};

// The style files in the folder "Styles" beside the executable.
class tStyles : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Dir MEMBER Dir)
    Q_PROPERTY(bool Loaded MEMBER Loaded)

public:
    static constexpr std::size_t kMaxStyles = 1000;  // files listed

    // Dir is <executable folder>/Styles; nothing is listed yet and no style is current.
    tStyles();
    ~tStyles() override;

    // Lists every "*.style" file directly in Dir, in name order, skipping paths that hold
    // "_touch". Display name: the file name without extension, every "_win" removed and every
    // "_" made " " (letter case ignored). The entry of the file that was current before stays
    // current, with the button pictures taken when it was made active; when that file is gone,
    // no style is current.
    void LoadStyles();
    // The current entry when its style is `so` (every entry answers the active style, and the
    // current one holds its button pictures), else the first entry whose style is `so`, or null.
    tStyleInfo* FindStyle(const kq::ui::StyleBook* so) const;
    // The entry listed under a display name (letter case ignored), or null.
    tStyleInfo* ByName(const QString& name) const;

    std::vector<std::unique_ptr<tStyleInfo>> styles;  // in file order
    // Display names in sorted order (letter case ignored), each once: the first file of a name.
    std::vector<std::pair<QString, tStyleInfo*>> StylesList;
    std::string Dir;
    tStyleInfo* CurrentStyle = nullptr;
    bool Loaded = false;
};

// The hidden button whose pictures give a style's button colours: it paints itself in the
// active style's button fill for its state (pressed, hot while the pointer is over it, normal).
class txStylerButton : public QPushButton {
    Q_OBJECT

public:
    explicit txStylerButton(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool hot_ = false;
};

// Answers the colour of a toolkit role (txColor), a control colour (TXStyleColor) or a text
// colour (TxStyleFont) from the active style, and records in each style entry how every key's
// lookup went. The style argument of the lookups is ignored: they read the active style.
class txStyler : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string ActiveStyleName READ ActiveStyleName)
    Q_PROPERTY(bool Color2 MEMBER Color2)
    Q_PROPERTY(txAppStyle* xAppStyle READ xAppStyle)

public:
    using StyleRef = const kq::ui::StyleBook*;

    txStyler();
    ~txStyler() override;

    std::string ActiveStyleName() const { return {}; }
    // Made on first read.
    txAppStyle* xAppStyle();

    // The lookup the toolkit uses: the colour of the role in the active style (recorded in the
    // current entry, else the first listed), written to
    // `colour`. False when no style file is listed ("SI NOT ASSIGNED", `colour` untouched), when
    // the style lacks the role or gives 0 ("Cannot get color" with the key's name), or on a
    // failure ("GetColor (xColor)  " + key name).
    bool GetColor(txColor key, kq::ui::ArgbValue& colour, StyleRef style = nullptr);
    // The colour of the key in the active style, recorded in the first listed entry; 0 without
    // one or for a key without a reader.
    kq::ui::ArgbValue GetColor(TxStyleFont key, StyleRef style = nullptr);
    kq::ui::ArgbValue GetColor(TXStyleColor key, StyleRef style = nullptr);

    // The active style; null (logged "StyleObject") when it cannot be had.
    StyleRef StyleObject(StyleRef ignored = nullptr);
    // A resource of the active style by name.
    static StyleRef GS(const std::string& name);
    // A classic colour (0x00BBGGRR) as an opaque alpha colour.
    static kq::ui::ArgbValue TC(kq::ui::TColor classic);

    // Brush readers: Status Checked, then the colour of the style's brush for the role (first or
    // second colour as the detail's Color2 says); NotFound and 0 when the style lacks it.
    kq::ui::ArgbValue xGetStyleBackgroundFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleBackgroundStroke(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleDefaultButtonFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleDefaultButtonStroke(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleEditFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleEditStroke(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleHeaderFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleHeaderStroke(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleSelectionFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleAlternativeSelectionFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleAlternativeBackgroundStroke(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleFocusFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleLineFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleAlternateBackgroundFill(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleAlternativeBackgroundFill(StyleRef style, txStyleDetail& detail);
    // Text colours: Status Checked and the style's text (edit text) colour.
    kq::ui::ArgbValue xGetStyleTextColor(StyleRef style, txStyleDetail& detail);
    kq::ui::ArgbValue xGetStyleEditTextColor(StyleRef style, txStyleDetail& detail);
    void xGetStyleTextFont() {}
    // A button caption colour by state (sfButtonTextNormal, ...Pressed, ...Hot, ...Focused):
    // Checked with the colour when the style has button caption colours, else NotFound and 0.
    kq::ui::ArgbValue xGetStyleButtonTextColor(StyleRef style, TxStyleFont key,
                                               txStyleDetail& detail);
    // A bitmap brush holding the entry's button picture of the key (normal; hot for hot and
    // focused; pressed for down); other keys give a brush without picture.
    static kq::ui::StyleBrush xGetStyleButtonBrush(const tStyleInfo& info, txColor key);
    // Status Checked and the colour of that picture (0 without one).
    kq::ui::ArgbValue xGetStyleButtonColor(const tStyleInfo& info, txColor key,
                                           txStyleDetail& detail);

    // Colour readers: false at once while StyleServicesEnabled is off; else the colour of the
    // style's brush (or text colour) for the role, written to `colour`, and true when it is not
    // 0.
    bool GetStyleBackgroundFillColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleBackgroundFillColorTo(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleAlternativeBackgroundFillColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleAlternativeBackgroundFillColorTo(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleDefaultButtonStrokeColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleHeaderFillColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleHeaderFillColorTo(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleHeaderStrokeColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleLineFillColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleSelectionFillColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleSelectionFillColorTo(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleHotFill(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleTextFontColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleAlternativeTextFontColor(kq::ui::ArgbValue& colour, StyleRef style);
    bool GetStyleHotText(kq::ui::ArgbValue& colour, StyleRef style);

    bool StyleServicesEnabled = false;  // xStyler has it on
    bool Color2 = false;                // asks the brush readers for the second colour

private:
    kq::ui::ArgbValue brushColor(const kq::ui::StyleBrush* brush, txStyleDetail& detail);
    bool readerColor(const kq::ui::StyleBrush* brush, bool second, kq::ui::ArgbValue& colour);
    bool readerText(kq::ui::ArgbValue found, kq::ui::ArgbValue& colour);

    std::unique_ptr<txAppStyle> appStyle_;
};

// The process's styler (StyleServicesEnabled on) and style list, made on first use and never
// freed. The styler's own font set is xStyler().xAppStyle(). UI thread.
txStyler& xStyler();
tStyles& xStyles();

namespace kq::ui {

// The colour of a brush as the style readers take it: a solid brush's colour; a gradient's first
// or second colour; the colour at the middle of a bitmap brush's picture (0 without one); 0 for
// no brush.
ArgbValue ParseBrush(const StyleBrush& brush, bool second);

}  // namespace kq::ui
