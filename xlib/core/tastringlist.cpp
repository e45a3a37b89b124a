/*
 * Splits comma-separated text into lines and looks lines up by name. The constructor scans s once
 * with index i, taking either a quoted run or a run of characters above space up to a comma, and
 * skipping blanks between parts. Every lookup goes through indexOfName, which compares the text
 * before the first '=' ignoring case.
 */
#include "xlib/core/tastringlist.h"

#include <QString>
#include <charconv>

#include "platform/text/ascii_text.h"

taStringlist::taStringlist(std::string_view s) {
    constexpr char kDelimiter = ',';
    constexpr char kQuote = '"';
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < s.size() && kq::text::isBlankOrControl(s[i])) ++i;
    };
    skipBlanks();
    // A NUL byte ends parsing even when s goes on past it.
    while (i < s.size() && s[i] != '\0') {
        std::string part;
        if (s[i] == kQuote) {
            ++i;
            while (i < s.size()) {
                if (s[i] == kQuote) {
                    if (i + 1 < s.size() && s[i + 1] == kQuote) {
                        part.push_back(kQuote);
                        i += 2;
                        continue;
                    }
                    ++i;
                    // An unclosed quote takes the rest of s as the part.
                    break;
                }
                part.push_back(s[i++]);
            }
        } else {
            const std::size_t start = i;
            // A blank also ends an unquoted part, so "a b" gives the parts "a" and "b".
            while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ' && s[i] != kDelimiter)
                ++i;
            part.assign(s.substr(start, i - start));
        }
        lines_.push_back(std::move(part));
        skipBlanks();
        if (i < s.size() && s[i] == kDelimiter) {
            // A trailing comma adds an empty last part; in the middle, "a,,b" gives a, "", b
            // through the unquoted branch.
            if (i + 1 == s.size()) lines_.emplace_back();
            ++i;
            skipBlanks();
        }
    }
}

int taStringlist::indexOfName(std::string_view aname) const {
    const QString wanted = QString::fromUtf8(aname.data(), static_cast<qsizetype>(aname.size()));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const QString name = QString::fromUtf8(line.data(), static_cast<qsizetype>(eq));
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool taStringlist::vExists(std::string_view aname) const {
    return indexOfName(aname) >= 0;
}

std::string taStringlist::vStr(std::string_view aname, const std::string& adefault) const {
    const int i = indexOfName(aname);
    if (i < 0) return adefault;
    const std::string& line = lines_[static_cast<std::size_t>(i)];
    // indexOfName only matches lines holding '=', so find never gives npos here.
    return line.substr(line.find('=') + 1);
}

int taStringlist::vInt(std::string_view aname, int adefault) const {
    if (!vExists(aname)) return adefault;
    const std::string text = vStr(aname, {});
    std::string_view digits = text;
    // from_chars takes '-' but not '+', so one leading '+' is stripped; a lone "+" is kept and
    // fails.
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    int value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must parse: "12x", empty or out-of-range values give adefault.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || digits.empty())
        return adefault;
    return value;
}

bool taStringlist::vBool(std::string_view aname, bool adefault) const {
    if (!vExists(aname)) return adefault;
    const QString value = QString::fromStdString(vStr(aname, {})).toLower();
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return adefault;
}
