#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::json {

// The document model of the serializer road (TJsonSerializer): a parsed or built JSON value.
// Objects keep their members in their order, and a name that occurs twice keeps both members
// (lookups answer the first). Numbers keep the text they were read or written with; they are
// converted only when asked, without the C locale.
class JValue {
public:
    enum class Kind { Null, False, True, Number, String, Array, Object };

    JValue() = default;  // null
    static JValue Null() { return JValue(); }
    static JValue Boolean(bool value);
    // `text` must be a JSON number; it is written back exactly as given.
    static JValue Number(std::string text);
    static JValue Integer(std::int64_t value);
    static JValue String(std::string utf8);
    static JValue Array();
    static JValue Object();

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBoolean() const { return kind_ == Kind::False || kind_ == Kind::True; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isScalar() const { return kind_ != Kind::Array && kind_ != Kind::Object; }

    // A number's text or a string's content (UTF-8); empty for the other kinds.
    const std::string& text() const { return text_; }
    bool boolean() const { return kind_ == Kind::True; }
    // The number as an integer (whole text, no fraction or exponent) or as a double; false
    // when it is not one, or the value is not a number.
    bool asInt64(std::int64_t& out) const;
    bool asDouble(double& out) const;

    // Arrays: the elements; objects: the member values (names in names()). Empty otherwise.
    std::size_t size() const { return items_.size(); }
    const std::vector<JValue>& items() const { return items_; }
    const JValue& at(std::size_t index) const { return items_[index]; }
    JValue& at(std::size_t index) { return items_[index]; }
    const std::vector<std::string>& names() const { return names_; }
    const std::string& nameAt(std::size_t index) const { return names_[index]; }

    // Arrays: appends an element and answers it.
    JValue& append(JValue value);
    // Objects: appends a member (an existing name is not replaced) and answers its value.
    JValue& add(std::string name, JValue value);

    // Arrays: takes out the element at `index`; objects: the member at `index`, name and value.
    void erase(std::size_t index);
    // Objects: inserts a member before the one at `index` (at the end when `index` is size()) and
    // answers its value.
    JValue& insert(std::size_t index, std::string name, JValue value);

    // Objects: the first member named exactly `name`; null when there is none.
    const JValue* find(std::string_view name) const;
    JValue* find(std::string_view name);
    // Objects: the first member whose name equals `name` when the ASCII letters are compared
    // without case.
    const JValue* findIgnoringCase(std::string_view name) const;

    // A scalar's text: a string's content, a number's text, "true", "false" or "null"; the empty
    // text for an array or object.
    std::string scalarText() const;

private:
    Kind kind_ = Kind::Null;
    std::string text_;
    std::vector<JValue> items_;
    std::vector<std::string> names_;  // objects only, one per item
};

// Bounds of the parser: deeper nesting or a longer text is malformed input.
inline constexpr std::size_t kMaxJsonDepth = 256;
inline constexpr std::size_t kMaxJsonText = 16u * 1024u * 1024u;

// Parses one JSON text (RFC 8259, UTF-8, nothing but white space after the value). Malformed
// text gives no document; `error`, when given, then says where and why.
std::optional<JValue> ParseDocument(std::string_view text, std::string* error = nullptr);

}  // namespace kq::json
