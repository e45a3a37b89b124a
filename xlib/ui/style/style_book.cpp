/*
 * Reads a JSON style document into a StyleBook, rejecting any unknown member, wrong type or bad
 * colour with a StyleError whose text gives the path, such as "fills.header.color2". fromText
 * turns parse and format errors into an error string and an empty result. One process-wide active
 * book lives in a slot that is never destroyed. activeStyle fills it with the platform style on
 * first use, setActiveStyleFile replaces it only after a successful read, and resetActiveStyle
 * empties it so the next activeStyle rebuilds it.
 */
#include "xlib/ui/style/style_book.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/files/bounded_file.h"
#include "platform/text/no_destructor.h"

namespace kq::ui {

namespace {

using nlohmann::json;

// Constant tables: trivially destructible, so nothing of them runs at exit.
using Names = std::span<const std::string_view>;
// Allowed member names per section. Keys outside these lists make the document fail.
constexpr std::string_view kFillRoles[] = {
    "background", "alternateBackground",  "defaultButton", "edit", "header",
    "selection",  "alternativeSelection", "focus",         "line"};
constexpr std::string_view kStrokeRoles[] = {"background", "alternativeBackground", "defaultButton",
                                             "edit", "header"};
constexpr std::string_view kFontRoles[] = {"text", "editText"};
constexpr std::string_view kButtonFillStates[] = {"normal", "hot", "pressed"};
constexpr std::string_view kButtonTextStates[] = {"normal", "hot", "pressed", "focused"};

// A style document that does not follow the format; the text says where.
struct StyleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws on a non-object and on the first key not in `allowed`. It does not require any key to be
// present.
void onlyKeys(const json& object, Names allowed, const std::string& where) {
    if (!object.is_object()) throw StyleError(where + " is not an object");
    for (const auto& [key, value] : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            throw StyleError(where + "." + key + " is not a known member");
    }
}
// Lets callers pass a braced list of names directly.
void onlyKeys(const json& object, std::initializer_list<std::string_view> allowed,
              const std::string& where) {
    onlyKeys(object, Names(allowed.begin(), allowed.size()), where);
}

ArgbValue colorOf(const json& value, const std::string& where) {
    if (!value.is_string()) throw StyleError(where + " is not a colour text");
    const auto color = parseStyleColor(value.get<std::string>());
    if (!color) throw StyleError(where + " is not a colour (#AARRGGBB or #RRGGBB)");
    return *color;
}

// Three forms are accepted: the text "none", a colour text (which keeps the brush's default kind),
// or an object with "color" and an optional "color2" that makes the brush a gradient.
StyleBrush brushOf(const json& value, const std::string& where) {
    StyleBrush brush;
    if (value.is_string() && value.get<std::string>() == "none") {
        brush.kind = TBrushKind::None;
        return brush;
    }
    if (value.is_string()) {
        brush.color = colorOf(value, where);
        return brush;
    }
    onlyKeys(value, {"color", "color2"}, where);
    if (!value.contains("color")) throw StyleError(where + " has no color");
    brush.color = colorOf(value["color"], where + ".color");
    if (value.contains("color2")) {
        brush.kind = TBrushKind::Gradient;
        brush.color2 = colorOf(value["color2"], where + ".color2");
    }
    return brush;
}

void readBrushes(const json& object, Names roles, const std::string& where,
                 std::map<std::string, StyleBrush>& into) {
    onlyKeys(object, roles, where);
    // Assigns into the map, so a role already present in `into` is replaced.
    for (const auto& [role, value] : object.items())
        into[role] = brushOf(value, where + "." + role);
}

StyleFontRole fontOf(const json& value, const std::string& where) {
    onlyKeys(value, {"family", "size", "color"}, where);
    StyleFontRole font;
    if (value.contains("family")) {
        if (!value["family"].is_string()) throw StyleError(where + ".family is not a text");
        const std::string family = value["family"].get<std::string>();
        // Families longer than 200 bytes are rejected, unlike the name, which is cut.
        if (family.size() > 200) throw StyleError(where + ".family is too long");
        font.family = QString::fromStdString(family);
    }
    if (value.contains("size")) {
        const json& size = value["size"];
        // Size must be a number above 0 and at most 500: 12.5 passes, while 0 and the text "12"
        // fail.
        if (!size.is_number() || size.get<double>() <= 0 || size.get<double>() > 500) {
            throw StyleError(where + ".size is not a size from 0 to 500 points");
        }
        font.size = size.get<float>();
    }
    if (value.contains("color")) font.color = colorOf(value["color"], where + ".color");
    return font;
}

StyleBook bookOf(const json& document) {
    onlyKeys(document, {"name", "fills", "strokes", "fonts", "button"}, "the style");
    StyleBook book;
    if (document.contains("name")) {
        if (!document["name"].is_string()) throw StyleError("name is not a text");
        // An over-long name is cut to 200 bytes rather than rejected.
        book.name = document["name"].get<std::string>().substr(0, 200);
    }
    if (document.contains("fills")) readBrushes(document["fills"], kFillRoles, "fills", book.fills);
    if (document.contains("strokes")) {
        readBrushes(document["strokes"], kStrokeRoles, "strokes", book.strokes);
    }
    if (document.contains("fonts")) {
        onlyKeys(document["fonts"], kFontRoles, "fonts");
        for (const auto& [role, value] : document["fonts"].items()) {
            book.fonts[role] = fontOf(value, "fonts." + role);
        }
    }
    if (document.contains("button")) {
        const json& button = document["button"];
        onlyKeys(button, {"fill", "text"}, "button");
        if (button.contains("fill")) {
            onlyKeys(button["fill"], kButtonFillStates, "button.fill");
            for (const auto& [state, value] : button["fill"].items()) {
                book.button[state] = colorOf(value, "button.fill." + state);
            }
        }
        if (button.contains("text")) {
            const json& text = button["text"];
            onlyKeys(text, kButtonTextStates, "button.text");
            if (!text.contains("normal")) throw StyleError("button.text has no normal colour");
            ButtonTextColors colors;
            colors.normal = colorOf(text["normal"], "button.text.normal");
            // Missing hot, pressed or focused colours take the normal one: {"normal": "#000000"}
            // gives all four the same value.
            colors.hot =
                text.contains("hot") ? colorOf(text["hot"], "button.text.hot") : colors.normal;
            colors.pressed = text.contains("pressed")
                                 ? colorOf(text["pressed"], "button.text.pressed")
                                 : colors.normal;
            colors.focused = text.contains("focused")
                                 ? colorOf(text["focused"], "button.text.focused")
                                 : colors.normal;
            book.buttonText = colors;
        }
    }
    return book;
}

std::unique_ptr<StyleBook>& activeSlot() {
    // Never destroyed, so the active book outlives static destruction order at exit.
    static kq::NoDestructor<std::unique_ptr<StyleBook>> active;
    return *active;
}

ArgbValue rgba(const QColor& color) {
    return static_cast<ArgbValue>(color.rgba());
}

}  // namespace

std::optional<ArgbValue> parseStyleColor(std::string_view text) {
    // Only "#" followed by 6 or 8 hex digits in either case; anything else gives nullopt.
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text.front() != '#') return std::nullopt;
    ArgbValue value = 0;
    for (char c : text.substr(1)) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Each digit shifts in 4 bits: "#336699" builds 0x336699, and opaque alpha then makes it
        // 0xFF336699. "#80336699" keeps alpha 0x80.
        value = (value << 4) | digit;
    }
    if (text.size() == 7) value |= 0xFF000000u;
    return value;
}

// The pointer refers into the map and stays valid until that map changes.
const StyleBrush* StyleBook::fill(std::string_view role) const {
    const auto found = fills.find(std::string(role));
    return found == fills.end() ? nullptr : &found->second;
}

const StyleBrush* StyleBook::stroke(std::string_view role) const {
    const auto found = strokes.find(std::string(role));
    return found == strokes.end() ? nullptr : &found->second;
}

const StyleFontRole* StyleBook::font(std::string_view role) const {
    const auto found = fonts.find(std::string(role));
    return found == fonts.end() ? nullptr : &found->second;
}

// Falls back from the state, to "normal", to the defaultButton fill's colour, then to 0. "focused"
// is not a fill state a document can set, so it always falls back.
ArgbValue StyleBook::buttonFill(std::string_view state) const {
    if (const auto found = button.find(std::string(state)); found != button.end()) {
        return found->second;
    }
    if (const auto normal = button.find("normal"); normal != button.end()) return normal->second;
    const StyleBrush* defaultButton = fill("defaultButton");
    return defaultButton ? defaultButton->color : 0;
}

std::optional<StyleBook> StyleBook::fromFile(const std::string& path, std::string& error) {
    // The read is capped at kMaxFileBytes. Read errors come back unchanged, while format errors
    // are prefixed with the path.
    const kq::files::FileRead read = kq::files::readRegularFile(path, kMaxFileBytes);
    if (!read.ok()) {
        error = read.error;
        return std::nullopt;
    }
    auto book = fromText(read.bytes, error);
    if (!book) error = path + ": " + error;
    return book;
}

std::optional<StyleBook> StyleBook::fromText(std::string_view text, std::string& error) {
    try {
        // Only JSON and format errors are caught; any other exception reaches the caller.
        return bookOf(json::parse(text));
    } catch (const json::exception& e) {
        error = std::string("not JSON: ") + e.what();
    } catch (const StyleError& e) {
        error = e.what();
    }
    return std::nullopt;
}

StyleBook StyleBook::platformStyle() {
    StyleBook book;
    book.name = "platform";
    QPalette palette;
    QFont font;
    // Without an application object the default QPalette and QFont are used.
    if (QApplication::instance()) {
        palette = QApplication::palette();
        font = QApplication::font();
    }
    const auto solid = [](const QColor& c) {
        return StyleBrush{TBrushKind::Solid, rgba(c), 0, {}};
    };
    book.fills = {
        {"background", solid(palette.color(QPalette::Window))},
        {"alternateBackground", solid(palette.color(QPalette::AlternateBase))},
        {"defaultButton", solid(palette.color(QPalette::Button))},
        {"edit", solid(palette.color(QPalette::Base))},
        {"header", solid(palette.color(QPalette::Button))},
        {"selection", solid(palette.color(QPalette::Highlight))},
        {"alternativeSelection", solid(palette.color(QPalette::Highlight).lighter(130))},
        {"focus", solid(palette.color(QPalette::Highlight))},
        {"line", solid(palette.color(QPalette::Mid))},
    };
    book.strokes = {
        {"background", solid(palette.color(QPalette::Mid))},
        {"alternativeBackground", solid(palette.color(QPalette::Mid))},
        {"defaultButton", solid(palette.color(QPalette::Dark))},
        {"edit", solid(palette.color(QPalette::Mid))},
        {"header", solid(palette.color(QPalette::Mid))},
    };
    // A font sized in pixels reports a point size of -1, which is stored as 0.
    const float points = font.pointSizeF() > 0 ? static_cast<float>(font.pointSizeF()) : 0;
    book.fonts = {
        {"text", {font.family(), points, rgba(palette.color(QPalette::WindowText))}},
        {"editText", {font.family(), points, rgba(palette.color(QPalette::Text))}},
    };
    const ArgbValue caption = rgba(palette.color(QPalette::ButtonText));
    book.buttonText = ButtonTextColors{caption, caption, caption, caption};
    const QColor button = palette.color(QPalette::Button);
    book.button = {{"normal", rgba(button)},
                   {"hot", rgba(button.lighter(110))},
                   {"pressed", rgba(button.darker(120))}};
    return book;
}

const StyleBook* activeStyle() {
    std::unique_ptr<StyleBook>& active = activeSlot();
    // Never returns null: an empty slot is filled with the platform style.
    if (!active) active = std::make_unique<StyleBook>(StyleBook::platformStyle());
    return active.get();
}

bool setActiveStyleFile(const std::string& path, std::string& error) {
    auto book = StyleBook::fromFile(path, error);
    if (!book) return false;
    // On failure the active book is left unchanged, and `error` holds the reason.
    activeSlot() = std::make_unique<StyleBook>(std::move(*book));
    return true;
}

void resetActiveStyle() {
    activeSlot().reset();
}

const StyleBook* styleResource(std::string_view name) {
    const StyleBook* style = activeStyle();
    // The platform style always has button text colours. A null result therefore comes from
    // another name or from a loaded file without button.text.
    return name == "buttonstyle" && style->buttonText ? style : nullptr;
}

}  // namespace kq::ui
