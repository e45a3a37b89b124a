#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "xlib/ui/controls/kit_types.h"

namespace kq::ui {

// A fill or stroke of a style: a kind and one or two colours, or a picture.
struct StyleBrush {
    TBrushKind kind = TBrushKind::Solid;
    ArgbValue color = 0;
    ArgbValue color2 = 0;  // the second colour of a gradient
    QImage picture;        // a Bitmap brush's picture
};

// The colour (and, for the text roles, the font) a style gives one kind of text.
struct StyleFontRole {
    QString family;  // as the file names it; empty when it names none
    float size = 0;  // points; 0 when the file names none
    ArgbValue color = 0;
};

// The caption colours of a button by state.
struct ButtonTextColors {
    ArgbValue normal = 0;
    ArgbValue hot = 0;
    ArgbValue pressed = 0;
    ArgbValue focused = 0;
};

// One style: the colour and font roles of a ".style" file (docs/style-files.md), or the
// platform's own look. Readers ask it for a role and get nothing when the style lacks it.
struct StyleBook {
    // The largest ".style" file read.
    static constexpr std::size_t kMaxFileBytes = 256u * 1024u;

    std::string name;                            // shown nowhere; for the log
    std::map<std::string, StyleBrush> fills;     // by role: "background", "header", ...
    std::map<std::string, StyleBrush> strokes;   // by role
    std::map<std::string, StyleFontRole> fonts;  // "text", "editText"
    std::optional<ButtonTextColors> buttonText;  // the button style's caption colours
    std::map<std::string, ArgbValue> button;     // the button's fill by state: normal, hot, pressed

    const StyleBrush* fill(std::string_view role) const;
    const StyleBrush* stroke(std::string_view role) const;
    const StyleFontRole* font(std::string_view role) const;
    // The button's fill in a state; the normal fill for a state the style does not name, else
    // the default button fill, else 0.
    ArgbValue buttonFill(std::string_view state) const;

    // Reads a ".style" file; nothing (and `error` set) when it cannot be read, is larger than
    // kMaxFileBytes or is not a style document.
    static std::optional<StyleBook> fromFile(const std::string& path, std::string& error);
    static std::optional<StyleBook> fromText(std::string_view text, std::string& error);
    // The look of the platform: the application's palette and font (a fixed light look without
    // an application object).
    static StyleBook platformStyle();
};

// "#AARRGGBB" or "#RRGGBB" (opaque); nothing for any other text.
std::optional<ArgbValue> parseStyleColor(std::string_view text);

// The process's active style: the platform's look until a style file is made active. Every
// style entry answers this object as its style. UI thread.
const StyleBook* activeStyle();
// Reads the file and makes it the active style; false (and `error` set) when it cannot be read,
// and the active style stays.
bool setActiveStyleFile(const std::string& path, std::string& error);
// Back to the platform's look.
void resetActiveStyle();
// A resource of the active style by name: "buttonstyle" when the style has button caption
// colours; null otherwise.
const StyleBook* styleResource(std::string_view name);

}  // namespace kq::ui
