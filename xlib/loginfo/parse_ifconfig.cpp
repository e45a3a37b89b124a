// tLogInfo::ParseIFConfig: adapter records from the text a BSD/macOS ifconfig prints, for
// machines whose network facts come from no other source.

#include <QStringList>
#include <string_view>

#include "platform/text/ascii_text.h"
#include "xlib/loginfo/tloginfo.h"
#include "zorv/client/tlogtest.h"

namespace {

// The text after `key` up to `stops` (or the end), from its first place in `block`.
std::string after(const std::string& block, std::string_view key, std::string_view stops) {
    const auto at = block.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    const auto end = block.find_first_of(stops, from);
    return block.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

std::unique_ptr<taObjectList<tLogNetCard>> tLogInfo::ParseIFConfig(const std::string& s) const {
    // A block is an interface's first line and its indented lines. ifconfig indents with a TAB;
    // a blank indent continues the block too, so the Linux net-tools layout reads the same.
    std::vector<std::string> blocks;
    std::string_view rest = s;
    while (!rest.empty()) {
        const auto eol = rest.find('\n');
        const std::string_view raw = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        const std::string_view line = kq::text::trim(raw, " \t\r");
        const bool continues = !raw.empty() && (raw.front() == '\t' || raw.front() == ' ');
        if (continues && !blocks.empty()) {
            blocks.back() += '\n';
            blocks.back() += line;
        } else {
            blocks.emplace_back(line);
        }
    }

    auto cards = std::make_unique<taObjectList<tLogNetCard>>();
    for (const std::string& block : blocks) {
        if (block.find("inet ") == std::string::npos) continue;
        tLogNetCard* card = cards->add();
        card->Name = card->AdapterName = q(block.substr(0, block.find(':')));
        card->IPAddress = q(after(block, "inet ", " \n"));
        card->MTU = q(after(block, "mtu ", " \n"));
        card->Status = q(after(block, "status: ", "\n"));
        card->Speed = q(after(block, "media: ", "\n"));
        card->CardType = q(after(block, "type: ", "\n"));
        card->LinkQuality = q(after(block, "link quality: ", "\n"));
        card->LinkRate = q(after(block, "link rate: ", "\n"));
        card->LowPowerMode = q(after(block, "low power mode: ", "\n"));
        card->OSXDetail = q(block);
        const bool active = card->Status == QStringLiteral("active");
        card->OperStatus = active ? QStringLiteral("1") : QStringLiteral("0");
        if (active)
            kq::log::zorvOf(*this).Send("   CARD " + card->IPAddress.toStdString(), *card, xNormal);
    }
    return cards;
}
