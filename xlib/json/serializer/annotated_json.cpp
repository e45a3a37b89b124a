/*
 * Parses annotated JSON, in which members named "$field-kind" carry notes about a sibling field,
 * and writes such notes back. tAJO::parse walks a document depth-first and stores each annotation
 * in a TAJInfo keyed by the value it describes. It also runs the tAJC converter named by each
 * "dtype" annotation, applies "order" moves and then strips the annotation members. TAJInfo owns
 * one value and a flat list of its annotations; prepare writes that list back into the value, and
 * jvString prints it, optionally unescaping through JSONUnescape. Converters enter a shared name
 * map through setName, where tAJO finds them, and tAJO owns the TAJInfo objects that joInfo
 * creates.
 */
#include "xlib/json/serializer/annotated_json.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "xlib/json/serializer/json_print.h"
#include "xlib/json/tokens/json_error.h"
#include "zorv/client/tlogtest.h"

using kq::json::EAJOEscapeError;
using kq::json::EConvertError;
using kq::json::JValue;
using kq::json::XJSONError;

namespace {

// Builds the stored key: field "width" and kind "order" give "$width-order", the same form the
// annotation members have.
std::string StoreKey(const std::string& field, const std::string& kind) {
    return "$" + field + "-" + kind;
}

std::string WithoutQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '"') out.push_back(c);
    return out;
}

// A member name of the annotation form: "$", then a "-" that is not the last character.
bool HasAnnotationForm(std::string_view name) {
    if (name.empty() || name.front() != '$') return false;
    const std::size_t dash = name.find('-');
    // "$a-" fails because nothing follows the dash, while "$-x" passes with an empty field.
    return dash != std::string_view::npos && dash + 1 < name.size();
}

// A whole decimal integer text, as the order and highlight annotations hold them.
bool ParseInt(const std::string& text, int& out) {
    // Eleven characters are enough for "-2147483648", and with at most 11 digits the long long
    // accumulator cannot overflow. The range test below rejects anything outside int, and a lone
    // "+" or "-" is refused by the next check.
    if (text.empty() || text.size() > 11) return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    // The sign is applied after accumulating, so "-2147483648" accumulates 2147483648 and lands
    // exactly on INT32_MIN.
    if (text[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Encodes one code point as one to four UTF-8 bytes: 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98
// 80.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The 1-based position of the byte at `index` counted in UTF-16 code units.
std::size_t Utf16Position(std::string_view text, std::size_t index) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte
        // A four-byte lead stands for a surrogate pair, so it counts two units. For "aé\q" with
        // the backslash at byte 3: 'a' counts 1, C3 counts 1, A9 is skipped, and the result is
        // position 3.
        units += b >= 0xF0 ? 2 : 1;
    }
    return units + 1;
}

[[noreturn]] void InvalidEscape(std::string_view text, std::size_t index) {
    throw EAJOEscapeError("Invalid escape at position " +
                          std::to_string(Utf16Position(text, index)));
}

// Takes digits of either case, most significant first, so "00e9" gives 0xE9. Any other character
// throws EConvertError naming the digits.
std::uint32_t HexCode(std::string_view digits) {
    std::uint32_t code = 0;
    for (char c : digits) {
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            throw EConvertError("'$" + std::string(digits) + "' is not a valid integer value");
        }
        code = code * 16 + d;
    }
    return code;
}

// Annotations of the value `target`: into an object and into the object elements of its arrays.
void WriteAnnotations(const TAJInfo::PropList& props, JValue& target) {
    // Each stored key, such as "$x-order", is set on the object as a string member, replacing a
    // member of that name already there.
    if (target.isObject()) {
        for (const auto& [key, text] : props) {
            if (JValue* member = target.find(key)) {
                *member = JValue::String(text);
            } else {
                target.add(key, JValue::String(text));
            }
        }
        // Only array members are descended into. Objects held directly by a member get no
        // annotations; object elements of arrays do, at any depth reached through arrays.
        for (std::size_t i = 0; i < target.size(); ++i)
            if (target.at(i).isArray()) WriteAnnotations(props, target.at(i));
    } else if (target.isArray()) {
        for (std::size_t i = 0; i < target.size(); ++i)
            if (target.at(i).isObject()) WriteAnnotations(props, target.at(i));
    }
}

}  // namespace

// ---- TAJInfo

TAJInfo::TAJInfo(JValue value) : jv_(std::make_unique<JValue>(std::move(value))) {}

TAJInfo::~TAJInfo() {
    zorvCFG("TAJInfo").Send("AJINFO DESTROY!", xNormal);
}

// Keeps one entry per key: a repeated field and kind overwrites the text in place, so the entry
// keeps the position where it was first inserted.
void TAJInfo::AddProp(const std::string& field, const std::string& kind, const std::string& value) {
    std::string key = StoreKey(field, kind);
    for (auto& [k, v] : props_) {
        if (k == key) {
            v = value;
            return;
        }
    }
    props_.emplace_back(std::move(key), value);
}

// An absent key gives an empty string, the same as stored empty text; isHL tests presence instead.
std::string TAJInfo::Prop(const std::string& field, const std::string& kind) const {
    const std::string key = StoreKey(field, kind);
    for (const auto& [k, v] : props_)
        if (k == key) return v;
    return {};
}

void TAJInfo::dtype(const std::string& field, const std::string& value) {
    AddProp(field, "dtype", value);
}

void TAJInfo::Order(const std::string& field, int position) {
    AddProp(field, "order", std::to_string(position));
}

void TAJInfo::hl(const std::string& field, int level) {
    AddProp(field, "hl", std::to_string(level));
}

void TAJInfo::hltop(const std::string& field, int position) {
    hl1(field);
    Order(field, position);
}

bool TAJInfo::isHL(const std::string& field) const {
    const std::string key = StoreKey(field, "hl");
    for (const auto& entry : props_)
        if (entry.first == key) return true;
    return false;
}

int TAJInfo::getHL(const std::string& field) const {
    // Returns -1 for an empty field, a field with no "hl" entry, or text that ParseInt rejects,
    // such as "x" or "99999999999".
    if (field.empty() || !isHL(field)) return -1;
    int level = 0;
    return ParseInt(Prop(field, "hl"), level) ? level : -1;
}

void TAJInfo::prepare() {
    try {
        WriteAnnotations(props_, *jv_);
        prepared = true;
    } catch (const std::exception& e) {
        zorvCFG("TAJInfo").error("DoObject", e.what(), xError);
    }
}

std::string TAJInfo::jvString() {
    // A negative indent is treated as 0.
    const auto indent = static_cast<std::size_t>(std::max(0, stringOptions_.indent));
    std::string printed;
    try {
        printed = kq::json::FormatJson(kq::json::PrintEscaped(*jv_), indent);
        // With RemoveEsc, each \n escape becomes "\r\n" and \r escapes vanish (see JSONUnescape).
        // An invalid escape throws and is handled by the catch below.
        if (stringOptions_.RemoveEsc) return JSONUnescape(printed, "\r\n");
        return printed;
    } catch (const std::exception& e) {
        // Returns empty after logging the error and the printed text, which is itself empty when
        // printing failed.
        tlogtest& log = zorvCFG("TAJInfo");
        log.error("JVString", e.what(), xError);
        log.Send("String", printed, xNormal);
        return {};
    }
}

std::string TAJInfo::JSONUnescape(std::string_view text, std::string_view lineBreak) {
    if (text.empty()) return {};
    const bool quoted = text.front() == '"' && text.back() == '"';
    // Escapes must end before this index: the closing quote of a quoted text, else the end.
    const std::size_t limit = quoted ? text.size() - 1 : text.size();
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = text.find('\\', from);
        if (slash == std::string_view::npos) break;
        out.append(text.substr(from, slash - from));
        // A backslash right before the closing quote of a quoted text, or at the very end, has no
        // escape character after it and is refused.
        if (slash + 1 >= limit) InvalidEscape(text, slash);
        std::size_t length = 2;
        switch (text[slash + 1]) {
            case '"':
            case '/':
            case '\\':
                out.push_back(text[slash + 1]);
                break;
            case 'n':
                // \n becomes lineBreak and \r is dropped, so the escaped text a\r\nb with
                // lineBreak "\r\n" gives a, CR, LF, b.
                out.append(lineBreak);
                break;
            case 'r':
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                // The four hex digits must also end before the limit.
                if (slash + 6 > limit) InvalidEscape(text, slash);
                std::uint32_t code = HexCode(text.substr(slash + 2, 4));
                length = 6;
                // A high surrogate followed by an escaped low one is one character.
                if (code >= 0xD800 && code < 0xDC00 && slash + 12 <= limit &&
                    text[slash + 6] == '\\' && text[slash + 7] == 'u') {
                    const std::uint32_t low = HexCode(text.substr(slash + 8, 4));
                    if (low >= 0xDC00 && low < 0xE000) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        length = 12;
                    }
                }
                if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;  // a lone surrogate
                AppendUtf8(out, code);
                break;
            }
            default:
                InvalidEscape(text, slash);
        }
        // Resumes after the escape; the text after the last escape, closing quote included, is
        // appended after the loop.
        from = slash + length;
    }
    out.append(text.substr(from));
    return out;
}

// ---- tAJC

std::map<std::string, tAJC*>& ajcList() {
    // Maps names to converters for all tAJC instances and for tAJO::GetAJC; it holds raw pointers,
    // and a converter's entry is removed in its destructor.
    static kq::NoDestructor<std::map<std::string, tAJC*>> list;
    return *list;
}

tAJC::tAJC() {
    // A new converter is not in the map until setName is called.
    init();
}

tAJC::~tAJC() {
    auto& list = ajcList();
    const auto it = list.find(name_);
    // Removes the entry only when it still points to this converter, so one that later took the
    // same name keeps its registration.
    if (it != list.end() && it->second == this) list.erase(it);
}

void tAJC::setName(const std::string& name) {
    auto& list = ajcList();
    const auto old = list.find(name_);
    if (old != list.end() && old->second == this) list.erase(old);
    name_ = name;
    // Any other converter already under this name is replaced, and its own destructor then leaves
    // this entry alone.
    list[name_] = this;
}

std::optional<JValue> tAJC::Convert(const JValue&) {
    // The base converter changes nothing: nullopt leaves the member as it is.
    return std::nullopt;
}

// ---- tAJO

tAJO& aJ() {
    // The single processor returned by aJ, built on the first call.
    static kq::NoDestructor<tAJO> processor;
    return *processor;
}

tAJO::~tAJO() = default;

TAJInfo* tAJO::joInfo(std::string_view text) {
    std::string error;
    std::optional<JValue> parsed = kq::json::ParseDocument(text, &error);
    // A parse failure is logged and gives null rather than throwing.
    if (!parsed) {
        zorvCFG("tAJO").error("joinfo", error, xError);
        return nullptr;
    }
    return joInfo(std::move(*parsed));
}

TAJInfo* tAJO::joInfo(JValue value) {
    auto info = std::make_unique<TAJInfo>(std::move(value));
    TAJInfo* answer = info.get();
    // Keyed by the address of the value the info holds, not of the argument, so infoOf finds it
    // only through info->jv(). infoList_ owns the info.
    infoList_.emplace(&answer->jv(), std::move(info));
    return answer;
}

TAJInfo* tAJO::infoOf(const JValue* value) const {
    const auto it = infoList_.find(value);
    return it == infoList_.end() ? nullptr : it->second.get();
}

tAJC* tAJO::GetAJC(const std::string& name) const {
    const auto& list = ajcList();
    const auto it = list.find(name);
    return it == list.end() ? nullptr : it->second;
}

// Returns everything after the first dash: "$a-b-order" gives "b-order", so processObject never
// treats a field containing a dash as an "order" or "dtype" annotation.
std::string tAJO::isProp(std::string_view name) {
    if (name.empty() || name.front() != '$') return {};
    const std::size_t dash = name.find('-');
    return dash == std::string_view::npos ? std::string() : std::string(name.substr(dash + 1));
}

// Drops every quote, then takes the text between "$" and the first dash: "\"$x-dtype\"" gives "x".
std::string tAJO::propField(std::string_view name) {
    const std::string bare = WithoutQuotes(name);
    if (bare.empty() || bare.front() != '$') return {};
    const std::size_t dash = bare.find('-');
    return dash == std::string::npos ? std::string() : bare.substr(1, dash - 1);
}

void tAJO::parse(JValue& value, bool noinfo) {
    if (!value.isArray() && !value.isObject()) return;
    // infoOf matches only a value that is itself some registered info's jv(); for any other value
    // a fresh info collects the annotations.
    TAJInfo* root = infoOf(&value);
    // An unregistered root collects its annotations here and is registered at the end.
    std::unique_ptr<TAJInfo> fresh;
    if (!root) {
        fresh = std::make_unique<TAJInfo>(JValue());
        root = fresh.get();
    }
    if (value.isArray()) {
        // For an array root noinfo is ignored, and every object element stores its annotations.
        for (std::size_t i = 0; i < value.size(); ++i)
            if (value.at(i).isObject()) processObject(root, value.at(i), false);
    } else {
        processObject(root, value, noinfo);
    }
    // A fresh info is registered only when annotations were found. joInfo gets the value as it is
    // now, with annotation members already removed, and then receives the collected entries. If
    // processObject throws, nothing is registered, but value keeps the changes made so far.
    if (fresh && !fresh->Props().empty()) {
        TAJInfo* registered = joInfo(value);
        for (const auto& [key, text] : fresh->Props())
            registered->AddProp(propField(key), isProp(key), text);
    }
}

void tAJO::processObject(TAJInfo* root, JValue& object, bool noinfo) {
    // Nested objects first, their annotations stored flat on the same root.
    for (std::size_t i = 0; i < object.size(); ++i) {
        JValue& member = object.at(i);
        if (member.isArray()) {
            for (std::size_t k = 0; k < member.size(); ++k)
                if (member.at(k).isObject()) processObject(root, member.at(k), false);
        } else if (member.isObject()) {
            processObject(root, member, false);
        }
    }
    // Every annotation is stored; converters apply "dtype". The order moves come after, in the
    // order of their members.
    std::vector<std::pair<std::string, std::string>> orders;
    for (std::size_t i = 0; i < object.size(); ++i) {
        const std::string name(object.nameAt(i));
        // Annotation members holding objects or arrays are skipped here but are still removed at
        // the end.
        if (!HasAnnotationForm(name) || !object.at(i).isScalar()) continue;
        const std::string field = propField(name);
        const std::string kind = isProp(name);
        const std::string text = object.at(i).scalarText();
        // noinfo only stops the storing; converters and order moves still run.
        if (!noinfo) root->AddProp(field, kind, text);
        if (kind == "dtype") {
            // The converter is chosen by the annotation text: "$when-dtype":"date" uses the
            // converter registered as "date".
            tAJC* converter = GetAJC(text);
            if (!converter) continue;
            // The target member is matched ignoring quotes and ASCII case, and only the first
            // match is converted; the order move below needs the exact name.
            const std::string wanted = kq::text::lowerAscii(WithoutQuotes(field));
            for (std::size_t k = 0; k < object.size(); ++k) {
                if (kq::text::lowerAscii(WithoutQuotes(object.nameAt(k))) != wanted) continue;
                if (std::optional<JValue> converted = converter->Convert(object.at(k)))
                    object.at(k) = std::move(*converted);
                break;
            }
        } else if (kind == "order") {
            orders.emplace_back(field, text);
        }
    }
    // Positions count the annotation members still present. For {"a":1,"b":2,"$b-order":"0"}, b
    // moves to 0, giving [b, a, $b-order], and stripping leaves {"b":2,"a":1}. A field with no
    // matching member is skipped, and non-integer text throws EConvertError.
    for (const auto& [field, text] : orders) {
        int position = 0;
        if (!ParseInt(text, position))
            throw EConvertError("'" + text + "' is not a valid integer value");
        for (std::size_t k = 0; k < object.size(); ++k) {
            if (object.nameAt(k) != field) continue;
            // Taken out, the member may go back anywhere up to the end of the shorter list.
            if (position < 0 || static_cast<std::size_t>(position) >= object.size()) {
                throw std::out_of_range("List index out of bounds (" + std::to_string(position) +
                                        ")");
            }
            JValue moved = std::move(object.at(k));
            object.erase(k);
            object.insert(static_cast<std::size_t>(position), field, std::move(moved));
            break;
        }
    }
    // Walks backwards so that erasing does not shift the indices still to visit.
    for (std::size_t i = object.size(); i-- > 0;)
        if (HasAnnotationForm(object.nameAt(i))) object.erase(i);
}

TAJInfo* tAJO::ArraytoList(std::string_view text, const std::string& nameField) {
    std::string error;
    std::optional<JValue> parsed = kq::json::ParseDocument(text, &error);
    // A parse failure and non-array text both throw XJSONError, unlike joInfo, which only logs.
    if (!parsed) throw XJSONError("ArraytoList: " + error);
    if (!parsed->isArray()) throw XJSONError("ArraytoList: the text is not a JSON array");
    TAJInfo* info = joInfo(JValue::Object());
    JValue& list = info->jv();
    for (std::size_t i = 0; i < parsed->size(); ++i) {
        JValue& element = parsed->at(i);
        // Non-object elements, and objects without a member named nameField, are left out.
        if (!element.isObject()) continue;
        for (std::size_t k = 0; k < element.size(); ++k) {
            if (element.nameAt(k) != nameField) continue;
            // With nameField "id", [{"id":"x","v":1}] gives {"x":{"v":1}}: the key is the member's
            // scalar text, and that member is removed before the element is added.
            const std::string key = element.at(k).scalarText();
            element.erase(k);
            list.add(key, std::move(element));
            // Each key gets hltop(key, 0), so all keys carry the same order position, 0.
            info->hltop(key, 0);
            break;
        }
    }
    return info;
}
