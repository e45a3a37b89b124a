/*
 * Takes the CPU model from /proc/cpuinfo text and total and available memory from /proc/meminfo
 * text, both through one key-colon-value line splitter.
 */
#include "platform/sysinfo/proc_info.h"

#include "platform/sysinfo/text_lines.h"

namespace kq::sysinfo {

namespace {

// "key<TAB>: value" as key and value, both trimmed.
bool splitField(std::string_view line, std::string_view& key, std::string_view& value) {
    // Splits at the first colon, so colons inside a value stay in it.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    key = kq::text::trim(line.substr(0, colon), detail::kBlanks);
    value = kq::text::trim(line.substr(colon + 1), detail::kBlanks);
    return true;
}

}  // namespace

std::string parseCpuModel(std::string_view cpuinfo) {
    for (const auto line : detail::splitLines(cpuinfo)) {
        std::string_view key, value;
        if (splitField(line, key, value) && key == "model name") return std::string(value);
    }
    return {};
}

MemoryInfo parseMeminfo(std::string_view meminfo) {
    MemoryInfo memory;
    for (const auto line : detail::splitLines(meminfo)) {
        std::string_view key, value;
        if (!splitField(line, key, value)) continue;
        // Other keys are ignored. A repeated key overwrites the earlier value.
        std::int64_t* target = key == "MemTotal"       ? &memory.totalBytes
                               : key == "MemAvailable" ? &memory.availableBytes
                                                       : nullptr;
        if (!target) continue;
        const auto words = detail::splitWords(value);
        if (words.empty()) continue;
        const auto kilobytes = detail::parseDecimal(words[0]);
        // The first word is kilobytes, so "MemTotal: 16384 kB" gives 16777216. Negative or
        // non-numeric values leave the field as it was.
        if (kilobytes && *kilobytes >= 0) *target = *kilobytes * 1024;
    }
    return memory;
}

}  // namespace kq::sysinfo
