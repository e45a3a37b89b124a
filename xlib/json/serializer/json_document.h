#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kq::json {

// The document model of the serializer road (TJsonSerializer): a parsed or built JSON value.
// Objects keep their members in their order, and a name that occurs twice keeps both members
// (lookups answer the first). Numbers keep the text they were read or written with; they are
// converted only when asked, without the C locale.
//
// A value takes 16 bytes: a text of up to 14 bytes (most numbers, names and short strings) is
// kept inside it, a longer one in a block of its own size; an array or object keeps its values
// (and an object its names, each a value of its own) in one block, which a parsed document gets
// at its exact size. A document therefore costs a small multiple of its text.
class JValue {
public:
    enum class Kind : std::uint8_t { Null, False, True, Number, String, Array, Object };

    JValue() noexcept { clearRaw(); }  // null
    JValue(const JValue& other);
    JValue(JValue&& other) noexcept;
    JValue& operator=(const JValue& other);
    JValue& operator=(JValue&& other) noexcept;
    ~JValue() { release(); }

    static JValue Null() { return JValue(); }
    static JValue Boolean(bool value);
    // `text` must be a JSON number; it is written back exactly as given.
    static JValue Number(std::string_view text);
    static JValue Integer(std::int64_t value);
    static JValue String(std::string_view utf8);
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

    // A number's text or a string's content (UTF-8); empty for the other kinds. Valid while the
    // value is neither changed nor moved.
    std::string_view text() const;
    bool boolean() const { return kind_ == Kind::True; }
    // The number as an integer (whole text, no fraction or exponent) or as a double; false
    // when it is not one, or the value is not a number.
    bool asInt64(std::int64_t& out) const;
    bool asDouble(double& out) const;

    // Arrays: the elements; objects: the member values (names by nameAt). Empty otherwise.
    std::size_t size() const;
    std::span<const JValue> items() const { return {values(), size()}; }
    std::span<JValue> items() { return {values(), size()}; }
    const JValue& at(std::size_t index) const { return values()[index]; }
    JValue& at(std::size_t index) { return values()[index]; }
    // Objects: the name of the member at `index`; the names in order (a copy).
    std::string_view nameAt(std::size_t index) const { return nameValues()[index].text(); }
    std::vector<std::string> names() const;

    // Arrays and objects: room for `count` items in all without growing again.
    void reserve(std::size_t count);
    // Arrays: appends an element and answers it.
    JValue& append(JValue value);
    // Objects: appends a member (an existing name is not replaced) and answers its value.
    JValue& add(std::string_view name, JValue value);

    // Arrays: takes out the element at `index`; objects: the member at `index`, name and value.
    void erase(std::size_t index);
    // Objects: inserts a member before the one at `index` (at the end when `index` is size()) and
    // answers its value.
    JValue& insert(std::size_t index, std::string_view name, JValue value);

    // Objects: the first member named exactly `name`; null when there is none.
    const JValue* find(std::string_view name) const;
    JValue* find(std::string_view name);
    // Objects: the first member whose name equals `name` when the ASCII letters are compared
    // without case.
    const JValue* findIgnoringCase(std::string_view name) const;

    // A scalar's text: a string's content, a number's text, "true", "false" or "null"; the empty
    // text for an array or object.
    std::string scalarText() const;

    // The bytes the value holds outside itself (its texts and blocks, all the way down), as
    // asked of the allocator.
    std::size_t heapBytes() const;

private:
    struct Block;  // an array's or object's items
    static constexpr std::uint8_t kInlineMax = 14;
    static constexpr std::uint8_t kOnHeap = 0xFF;

    void clearRaw() noexcept;
    void release() noexcept;
    void setText(Kind kind, std::string_view text);
    void copyFrom(const JValue& other);
    void takeFrom(JValue& other) noexcept;
    void* pointer() const;
    void setPointer(void* p);
    Block* block() const { return static_cast<Block*>(pointer()); }
    const JValue* values() const;
    JValue* values();
    const JValue* nameValues() const;
    JValue* nameValues();
    // Makes room for `count` items in all (objects: names as well); `exact` asks for no more.
    void grow(std::size_t count, bool exact);
    // Opens a gap at `index` (items from there move up one) and answers its place.
    void openGap(std::size_t index);

    // A text of up to kInlineMax bytes, or the heap text's pointer and length, or the block's
    // pointer; read and written through memcpy.
    alignas(8) char raw_[kInlineMax];
    std::uint8_t inlineSize_;  // a text's length when inline, kOnHeap when not
    Kind kind_;
};
static_assert(sizeof(JValue) == 16);

// Bounds of the parser: deeper nesting or a longer text is malformed input.
inline constexpr std::size_t kMaxJsonDepth = 256;
inline constexpr std::size_t kMaxJsonText = 16u * 1024u * 1024u;

// Parses one JSON text (RFC 8259, UTF-8, nothing but white space after the value). Malformed
// text gives no document; `error`, when given, then says where and why. The text is read twice,
// first to count the items of every array and object, so that each gets its block at its size.
std::optional<JValue> ParseDocument(std::string_view text, std::string* error = nullptr);

}  // namespace kq::json
