#include "xlib/json/serializer/json_document.h"

#include <nlohmann/json.hpp>

#include "platform/text/ascii_text.h"
#include "xlib/json/tokens/json_number.h"

namespace kq::json {

JValue JValue::Boolean(bool value) {
    JValue v;
    v.kind_ = value ? Kind::True : Kind::False;
    return v;
}

JValue JValue::Number(std::string text) {
    JValue v;
    v.kind_ = Kind::Number;
    v.text_ = std::move(text);
    return v;
}

JValue JValue::Integer(std::int64_t value) {
    std::string text;
    AppendInteger(text, value);
    return Number(std::move(text));
}

JValue JValue::String(std::string utf8) {
    JValue v;
    v.kind_ = Kind::String;
    v.text_ = std::move(utf8);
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
    return kind_ == Kind::Number && ParseInt64(text_, out);
}

bool JValue::asDouble(double& out) const {
    return kind_ == Kind::Number && ParseDouble(text_, out);
}

JValue& JValue::append(JValue value) {
    items_.push_back(std::move(value));
    return items_.back();
}

JValue& JValue::add(std::string name, JValue value) {
    names_.push_back(std::move(name));
    items_.push_back(std::move(value));
    return items_.back();
}

void JValue::erase(std::size_t index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    if (kind_ == Kind::Object) names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(index));
}

JValue& JValue::insert(std::size_t index, std::string name, JValue value) {
    names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(index), std::move(name));
    return *items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
}

JValue* JValue::find(std::string_view name) {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return &items_[i];
    return nullptr;
}

const JValue* JValue::find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return &items_[i];
    return nullptr;
}

namespace {}  // namespace

std::string JValue::scalarText() const {
    switch (kind_) {
        case Kind::Null:
            return "null";
        case Kind::False:
            return "false";
        case Kind::True:
            return "true";
        case Kind::Number:
        case Kind::String:
            return text_;
        default:
            return {};
    }
}

const JValue* JValue::findIgnoringCase(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (kq::text::equalsNoCase(names_[i], name)) return &items_[i];
    return nullptr;
}

namespace {

using Json = nlohmann::json;

// Builds a JValue from the parser's events. The stack holds the open arrays and objects; a
// child is always the last item of its parent, and the parent gets no new item while the child
// is open, so the pointers stay valid.
class DocumentBuilder : public nlohmann::json_sax<Json> {
public:
    bool null() override { return put(JValue::Null()); }
    bool boolean(bool val) override { return put(JValue::Boolean(val)); }
    bool number_integer(number_integer_t val) override {
        return put(JValue::Integer(static_cast<std::int64_t>(val)));
    }
    bool number_unsigned(number_unsigned_t val) override {
        return put(JValue::Number(std::to_string(val)));
    }
    bool number_float(number_float_t, const string_t& s) override { return put(JValue::Number(s)); }
    bool string(string_t& val) override { return put(JValue::String(std::move(val))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JValue::Object()); }
    bool key(string_t& val) override {
        key_ = std::move(val);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JValue::Array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        (void)position;
        return false;
    }

    std::optional<JValue> take() {
        if (!done_) return std::nullopt;
        return std::move(root_);
    }
    const std::string& error() const { return error_; }

private:
    JValue* place(JValue value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            done_ = true;
            return &root_;
        }
        JValue* parent = stack_.back();
        if (parent->isObject()) return &parent->add(std::move(key_), std::move(value));
        return &parent->append(std::move(value));
    }
    bool put(JValue value) {
        place(std::move(value));
        return true;
    }
    bool open(JValue container) {
        if (stack_.size() >= kMaxJsonDepth) {
            error_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        done_ = false;
        JValue* at = place(std::move(container));
        done_ = false;
        stack_.push_back(at);
        return true;
    }
    bool close() {
        stack_.pop_back();
        done_ = stack_.empty();
        return true;
    }

    JValue root_;
    std::vector<JValue*> stack_;
    std::string key_;
    std::string error_;
    bool done_ = false;
};

}  // namespace

std::optional<JValue> ParseDocument(std::string_view text, std::string* error) {
    if (text.size() > kMaxJsonText) {
        if (error) *error = "text longer than " + std::to_string(kMaxJsonText) + " bytes";
        return std::nullopt;
    }
    DocumentBuilder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        // The builder never throws; anything here is the parser's own fault report.
        if (error) *error = e.what();
        return std::nullopt;
    }
    if (!ok) {
        if (error) *error = builder.error().empty() ? "malformed JSON" : builder.error();
        return std::nullopt;
    }
    return builder.take();
}

}  // namespace kq::json
