/*
 * Stores JSON values compactly and builds them from text. A JValue keeps its kind, a length byte
 * and a raw buffer holding short text inline, a heap pointer plus a 32-bit length for longer text,
 * or a pointer to a Block for an array or object. A Block is laid out as its header, then capacity
 * values, then, for objects, capacity name values. The item operations keep the first size slots
 * of both parts constructed and the rest raw storage. ParseDocument runs the nlohmann SAX parser
 * twice: ItemCounter checks the text and counts items, then DocumentBuilder builds the value with
 * each container reserved to its exact count.
 */
#include "xlib/json/serializer/json_document.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "platform/text/ascii_text.h"
#include "xlib/json/tokens/json_number.h"

namespace kq::json {

// An array's or object's items: the header, then `capacity` values, then (objects) `capacity`
// names; the first `size` of each are live.
struct JValue::Block {
    // Two 32-bit counts make an 8-byte header, so the values start right after it; grow asserts
    // this.
    std::uint32_t size;
    std::uint32_t capacity;
};

namespace {

// The largest count a 32-bit size or capacity holds; grow refuses more and caps growth here.
constexpr std::size_t kMaxItems = std::numeric_limits<std::uint32_t>::max();

std::size_t BlockBytes(std::size_t capacity, bool object) {
    // One JValue per slot, twice for objects for the names: an object of capacity 4 takes 8 + 8 *
    // sizeof(JValue) bytes.
    return sizeof(std::uint64_t) + capacity * sizeof(JValue) * (object ? 2 : 1);
}

}  // namespace

void JValue::clearRaw() noexcept {
    // Leaves a Null holding nothing; release ends with it and takeFrom applies it to the source,
    // so storage has one owner at a time.
    std::memset(raw_, 0, sizeof raw_);
    inlineSize_ = 0;
    kind_ = Kind::Null;
}

void* JValue::pointer() const {
    void* p = nullptr;
    // raw_ is a byte buffer, so the pointer is copied bytewise: memcpy needs no alignment and
    // breaks no aliasing rule.
    std::memcpy(&p, raw_, sizeof p);
    return p;
}

void JValue::setPointer(void* p) {
    std::memcpy(raw_, &p, sizeof p);
}

const JValue* JValue::values() const {
    const Block* b = block();
    if (b == nullptr || isScalar()) return nullptr;
    // Values begin right after the 8-byte header; launder reaches the JValues that grow
    // placement-constructed in that raw storage. Null for scalars and for containers without a
    // block.
    return std::launder(
        reinterpret_cast<const JValue*>(reinterpret_cast<const char*>(b) + sizeof(std::uint64_t)));
}

JValue* JValue::values() {
    return const_cast<JValue*>(std::as_const(*this).values());
}

const JValue* JValue::nameValues() const {
    const JValue* v = values();
    // Names begin capacity slots after the values, not size, so any growth that changes capacity
    // must move the names too.
    return v == nullptr ? nullptr : v + block()->capacity;
}

JValue* JValue::nameValues() {
    return const_cast<JValue*>(std::as_const(*this).nameValues());
}

std::size_t JValue::size() const {
    if (isScalar()) return 0;
    const Block* b = block();
    return b == nullptr ? 0 : b->size;
}

void JValue::release() noexcept {
    // Only the first size values and names are live and destroyed; later slots were never
    // constructed. Inline text has nothing to free.
    if (kind_ == Kind::Number || kind_ == Kind::String) {
        if (inlineSize_ == kOnHeap) delete[] static_cast<char*>(pointer());
    } else if (!isScalar()) {
        if (Block* b = block()) {
            JValue* v = values();
            for (std::uint32_t i = 0; i < b->size; ++i) v[i].~JValue();
            if (kind_ == Kind::Object) {
                JValue* n = nameValues();
                for (std::uint32_t i = 0; i < b->size; ++i) n[i].~JValue();
            }
            ::operator delete(b);
        }
    }
    clearRaw();
}

void JValue::setText(Kind kind, std::string_view text) {
    // Writes over raw_ without freeing, so it is only used on a value that holds no storage. Text
    // up to kInlineMax bytes stays inline; longer text goes to the heap, with the pointer first
    // and the 32-bit length after it.
    kind_ = kind;
    if (text.size() <= kInlineMax) {
        std::memcpy(raw_, text.data(), text.size());
        inlineSize_ = static_cast<std::uint8_t>(text.size());
        return;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("JSON text longer than 4 GiB");
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    setPointer(data);
    const auto length = static_cast<std::uint32_t>(text.size());
    std::memcpy(raw_ + sizeof(void*), &length, sizeof length);
    inlineSize_ = kOnHeap;
}

std::string_view JValue::text() const {
    // The view points into this value's storage and holds only while the value is unchanged; kinds
    // without text give an empty view.
    if (kind_ != Kind::Number && kind_ != Kind::String) return {};
    if (inlineSize_ != kOnHeap) return {raw_, inlineSize_};
    std::uint32_t length = 0;
    std::memcpy(&length, raw_ + sizeof(void*), sizeof length);
    return {static_cast<const char*>(pointer()), length};
}

void JValue::takeFrom(JValue& other) noexcept {
    // A bitwise move of the storage: this must hold nothing beforehand, and other is left Null so
    // only this frees it.
    std::memcpy(raw_, other.raw_, sizeof raw_);
    inlineSize_ = other.inlineSize_;
    kind_ = other.kind_;
    other.clearRaw();
}

void JValue::copyFrom(const JValue& other) {
    // A deep copy into a value that holds nothing. Containers reserve exactly n slots and add
    // copies in order, keeping member order and duplicate names; an empty container gets no block.
    switch (other.kind_) {
        case Kind::Number:
        case Kind::String:
            setText(other.kind_, other.text());
            return;
        case Kind::Array:
        case Kind::Object: {
            kind_ = other.kind_;
            const std::size_t n = other.size();
            if (n == 0) return;
            reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                if (kind_ == Kind::Object)
                    add(other.nameAt(i), JValue(other.at(i)));
                else
                    append(JValue(other.at(i)));
            }
            return;
        }
        default:
            kind_ = other.kind_;
    }
}

JValue::JValue(const JValue& other) {
    clearRaw();
    copyFrom(other);
}

JValue::JValue(JValue&& other) noexcept {
    takeFrom(other);
}

JValue& JValue::operator=(const JValue& other) {
    if (this != &other) {
        // Copying before release keeps this unchanged when the copy throws, and keeps other
        // readable when it lies inside this value.
        JValue copy(other);
        release();
        takeFrom(copy);
    }
    return *this;
}

JValue& JValue::operator=(JValue&& other) noexcept {
    if (this != &other) {
        // `other` may live inside this value: take it out before letting go of this one.
        JValue taken;
        taken.takeFrom(other);
        release();
        takeFrom(taken);
    }
    return *this;
}

JValue JValue::Boolean(bool value) {
    JValue v;
    v.kind_ = value ? Kind::True : Kind::False;
    return v;
}

JValue JValue::Number(std::string_view text) {
    JValue v;
    v.setText(Kind::Number, text);
    return v;
}

JValue JValue::Integer(std::int64_t value) {
    char buffer[kMaxIntegerText];
    const char* end = WriteInteger(buffer, value);
    return Number(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

JValue JValue::String(std::string_view utf8) {
    JValue v;
    v.setText(Kind::String, utf8);
    return v;
}

JValue JValue::Array() {
    JValue v;
    v.kind_ = Kind::Array;
    return v;
}

JValue JValue::Object() {
    JValue v;
    v.kind_ = Kind::Object;
    return v;
}

bool JValue::asInt64(std::int64_t& out) const {
    // Only Number kinds convert; a String holding digits gives false.
    return kind_ == Kind::Number && ParseInt64(text(), out);
}

bool JValue::asDouble(double& out) const {
    return kind_ == Kind::Number && ParseDouble(text(), out);
}

std::vector<std::string> JValue::names() const {
    std::vector<std::string> out;
    if (kind_ != Kind::Object) return out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back(nameAt(i));
    return out;
}

void JValue::grow(std::size_t count, bool exact) {
    // The values follow the header at an offset that suits them.
    static_assert(sizeof(Block) == sizeof(std::uint64_t) && alignof(JValue) <= sizeof(Block));
    // With exact (reserve) the capacity becomes exactly count; otherwise it at least doubles. A
    // count within the capacity changes nothing.
    if (isScalar()) throw std::logic_error("a JSON scalar has no items");
    Block* old = block();
    const std::size_t capacity = old == nullptr ? 0 : old->capacity;
    if (count <= capacity) return;
    if (count > kMaxItems) throw std::length_error("too many JSON items");
    std::size_t wanted = count;
    // From capacity 4, count 5 gives max(5, 8, 4) = 8; from a container without a block it gives
    // 4.
    if (!exact) wanted = std::max<std::size_t>({count, capacity * 2, 4});
    wanted = std::min(wanted, kMaxItems);
    const bool object = kind_ == Kind::Object;
    auto* fresh = static_cast<Block*>(::operator new(BlockBytes(wanted, object)));
    const std::uint32_t live = old == nullptr ? 0 : old->size;
    fresh->size = live;
    fresh->capacity = static_cast<std::uint32_t>(wanted);
    auto* freshValues =
        reinterpret_cast<JValue*>(reinterpret_cast<char*>(fresh) + sizeof(std::uint64_t));
    if (old != nullptr) {
        // values() and nameValues() still read the old block here, so the moves must come before
        // setPointer.
        JValue* from = values();
        for (std::uint32_t i = 0; i < live; ++i) new (freshValues + i) JValue(std::move(from[i]));
        if (object) {
            JValue* names = nameValues();
            for (std::uint32_t i = 0; i < live; ++i)
                new (freshValues + wanted + i) JValue(std::move(names[i]));
        }
        // What was moved out holds nothing more.
        ::operator delete(old);
    }
    setPointer(fresh);
}

void JValue::reserve(std::size_t count) {
    grow(count, true);
}

void JValue::openGap(std::size_t index) {
    // Frees slot index: grows, constructs a Null in the first raw slot, shifts the items from
    // index up one by move assignment, then counts the new slot. Size 3, index 1: slot 3 takes
    // item 2, slot 2 takes item 1, and slot 1 is left a moved-from Null.
    grow(size() + 1, false);
    Block* b = block();
    JValue* v = values();
    const bool object = kind_ == Kind::Object;
    JValue* n = object ? nameValues() : nullptr;
    new (v + b->size) JValue();
    if (object) new (n + b->size) JValue();
    for (std::size_t i = b->size; i > index; --i) {
        v[i] = std::move(v[i - 1]);
        if (object) n[i] = std::move(n[i - 1]);
    }
    ++b->size;
}

JValue& JValue::append(JValue value) {
    if (kind_ != Kind::Array) throw std::logic_error("append needs a JSON array");
    const std::size_t at = size();
    openGap(at);
    values()[at] = std::move(value);
    // The reference holds until the next growth of this array moves the items.
    return values()[at];
}

JValue& JValue::add(std::string_view name, JValue value) {
    return insert(size(), name, std::move(value));
}

JValue& JValue::insert(std::size_t index, std::string_view name, JValue value) {
    // Names are not checked for duplicates; find then reaches only the first. The name is copied
    // into a JValue before openGap, so a name viewing this object's own items is read before they
    // move, and a failing copy leaves the object unchanged.
    if (kind_ != Kind::Object) throw std::logic_error("a member needs a JSON object");
    if (index > size()) throw std::out_of_range("JSON member index out of range");
    JValue nameValue = String(name);
    openGap(index);
    nameValues()[index] = std::move(nameValue);
    values()[index] = std::move(value);
    return values()[index];
}

void JValue::erase(std::size_t index) {
    if (index >= size()) throw std::out_of_range("JSON item index out of range");
    Block* b = block();
    JValue* v = values();
    JValue* n = kind_ == Kind::Object ? nameValues() : nullptr;
    // Shifts later items down one and destroys the last slot, returning it to raw storage; the
    // capacity is kept.
    for (std::size_t i = index; i + 1 < b->size; ++i) {
        v[i] = std::move(v[i + 1]);
        if (n != nullptr) n[i] = std::move(n[i + 1]);
    }
    --b->size;
    v[b->size].~JValue();
    if (n != nullptr) n[b->size].~JValue();
}

JValue* JValue::find(std::string_view name) {
    // A linear scan by exact bytes; with duplicate names the first wins.
    if (kind_ != Kind::Object) return nullptr;
    for (std::size_t i = 0; i < size(); ++i)
        if (nameAt(i) == name) return &values()[i];
    return nullptr;
}

const JValue* JValue::find(std::string_view name) const {
    return const_cast<JValue*>(this)->find(name);
}

const JValue* JValue::findIgnoringCase(std::string_view name) const {
    if (kind_ != Kind::Object) return nullptr;
    for (std::size_t i = 0; i < size(); ++i)
        if (kq::text::equalsNoCase(nameAt(i), name)) return &values()[i];
    return nullptr;
}

std::string JValue::scalarText() const {
    // Text kinds give their stored text with no quotes or escaping added; arrays and objects give
    // empty.
    switch (kind_) {
        case Kind::Null:
            return "null";
        case Kind::False:
            return "false";
        case Kind::True:
            return "true";
        case Kind::Number:
        case Kind::String:
            return std::string(text());
        default:
            return {};
    }
}

std::size_t JValue::heapBytes() const {
    // Counts out-of-line storage: heap text and each block by its capacity, recursively through
    // items and names; inline text and the other scalars add 0.
    if (kind_ == Kind::Number || kind_ == Kind::String)
        return inlineSize_ == kOnHeap ? text().size() : 0;
    const Block* b = isScalar() ? nullptr : block();
    if (b == nullptr) return 0;
    std::size_t bytes = BlockBytes(b->capacity, kind_ == Kind::Object);
    for (const JValue& v : items()) bytes += v.heapBytes();
    if (kind_ == Kind::Object)
        for (std::size_t i = 0; i < b->size; ++i) bytes += nameValues()[i].heapBytes();
    return bytes;
}

namespace {

using Json = nlohmann::json;

// Events that no pass uses.
class SaxBase : public nlohmann::json_sax<Json> {
public:
    // JSON text carries no binary values; any such event ends the pass.
    bool binary(binary_t&) override { return false; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // Keeps the parser's message for RunPass to report.
        error_ = ex.what();
        return false;
    }
    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

// The first pass: checks the text and counts the items of every array and object, in the order
// they open.
class ItemCounter : public SaxBase {
public:
    bool null() override { return item(); }
    bool boolean(bool) override { return item(); }
    bool number_integer(number_integer_t) override { return item(); }
    bool number_unsigned(number_unsigned_t) override { return item(); }
    bool number_float(number_float_t, const string_t&) override { return item(); }
    bool string(string_t&) override { return item(); }
    // Keys are not items, so an object's count is its number of members.
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }

    // counts[k] is the number of items of the k-th container opened: for [1, [2, 3]] it is {2, 2}.
    std::vector<std::uint32_t> counts;

private:
    bool item() {
        // A value outside any container, a root scalar, is not counted.
        if (!open_.empty()) ++counts[open_.back()];
        return true;
    }
    bool open() {
        // Past kMaxJsonDepth open levels the pass stops with its own error; otherwise a container
        // is first counted as an item of its parent, then opens its own count.
        if (open_.size() >= kMaxJsonDepth) {
            error_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        item();
        open_.push_back(counts.size());
        counts.push_back(0);
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    std::vector<std::size_t> open_;
};

// The second pass: builds the document, each array and object with room for exactly the items
// the first pass counted. The stack holds the open arrays and objects; a child is always the
// last item of its parent, and the parent gets no new item while the child is open, so the
// pointers stay valid.
class DocumentBuilder : public SaxBase {
public:
    // counts must come from an ItemCounter pass over the same text; containers take them in the
    // same opening order.
    explicit DocumentBuilder(const std::vector<std::uint32_t>& counts) : counts_(counts) {}

    bool null() override { return put(JValue::Null()); }
    bool boolean(bool val) override { return put(JValue::Boolean(val)); }
    // Integers are stored as rewritten decimal text; floats keep the text as written.
    bool number_integer(number_integer_t val) override {
        return put(JValue::Integer(static_cast<std::int64_t>(val)));
    }
    bool number_unsigned(number_unsigned_t val) override {
        return put(JValue::Number(std::to_string(val)));
    }
    bool number_float(number_float_t, const string_t& s) override { return put(JValue::Number(s)); }
    bool string(string_t& val) override { return put(JValue::String(val)); }
    bool start_object(std::size_t) override { return open(JValue::Object()); }
    bool key(string_t& val) override {
        // Holds the last key; a member is placed as soon as its value arrives, right after its
        // key, so nested keys that overwrite it later do no harm.
        key_ = std::move(val);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JValue::Array()); }
    bool end_array() override { return close(); }

    std::optional<JValue> take() {
        // Nothing until a whole root value has been built.
        if (!done_) return std::nullopt;
        return std::move(root_);
    }

private:
    JValue* place(JValue value) {
        // An empty stack means the value is the root; otherwise it goes into the innermost open
        // container, under key_ for an object.
        if (stack_.empty()) {
            root_ = std::move(value);
            done_ = true;
            return &root_;
        }
        JValue* parent = stack_.back();
        if (parent->isObject()) return &parent->add(key_, std::move(value));
        return &parent->append(std::move(value));
    }
    bool put(JValue value) {
        place(std::move(value));
        return true;
    }
    bool open(JValue container) {
        if (next_ >= counts_.size()) {
            error_ = "the text changed between the two passes";
            return false;
        }
        // Reserving the exact count keeps the container from growing while its children are built,
        // which keeps the pointers on the stack valid.
        if (const std::uint32_t count = counts_[next_++]; count > 0) container.reserve(count);
        done_ = false;
        JValue* at = place(std::move(container));
        // place marks a root as done; a root container is done only when it closes.
        done_ = false;
        stack_.push_back(at);
        return true;
    }
    bool close() {
        stack_.pop_back();
        done_ = stack_.empty();
        return true;
    }

    const std::vector<std::uint32_t>& counts_;
    std::size_t next_ = 0;
    JValue root_;
    std::vector<JValue*> stack_;
    std::string key_;
    bool done_ = false;
};

// Runs one pass; false with `error` set when the text is malformed.
bool RunPass(std::string_view text, SaxBase& pass, std::string* error) {
    // error may be null; then only the answer tells of a failure.
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &pass);
    } catch (const std::exception& e) {
        // The passes never throw; anything here is the parser's own fault report.
        if (error) *error = e.what();
        return false;
    }
    // A pass that stops without a message of its own is reported as malformed JSON.
    if (!ok && error) *error = pass.error().empty() ? "malformed JSON" : pass.error();
    return ok;
}

}  // namespace

std::optional<JValue> ParseDocument(std::string_view text, std::string* error) {
    // Rejects over-long text before any parsing. The counter fails on malformed or too deep text,
    // so the builder runs only on checked text; error, when given, is set on each failure.
    if (text.size() > kMaxJsonText) {
        if (error) *error = "text longer than " + std::to_string(kMaxJsonText) + " bytes";
        return std::nullopt;
    }
    ItemCounter counter;
    if (!RunPass(text, counter, error)) return std::nullopt;
    DocumentBuilder builder(counter.counts);
    if (!RunPass(text, builder, error)) return std::nullopt;
    return builder.take();
}

}  // namespace kq::json
