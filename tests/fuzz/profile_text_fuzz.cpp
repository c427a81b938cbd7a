// Fuzz target for the profile-file editing: any file text, then [morl] sound set to "on" or
// "off". What a save must guarantee, whatever the file held before:
// - reading the key back gives the value saved;
// - every other key of every section keeps its value;
// - only that key's line changes: nothing of the old text goes except within one line;
// - saving the same value again changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "system/profile_text.h"

namespace {

using morl::FindProfileValue;
using morl::SetProfileValue;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lower(a[k]) != lower(b[k])) return false;
    }
    return true;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every (section, key) pair the text could hold, found loosely: each bracketed name and each
// name before an equals sign, on lines split at CR and LF. Pairs that are not really in the
// file read as missing before and after, which the check allows.
std::vector<std::pair<std::string, std::string>> CandidatePairs(const std::string& text) {
    std::vector<std::string> sections, keys;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string line = Trim(text.substr(start, end - start));
        if (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            sections.push_back(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            keys.push_back(Trim(line.substr(0, equals)));
        }
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& section : sections) {
        for (const auto& key : keys) pairs.emplace_back(section, key);
    }
    return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string value = provider.ConsumeBool() ? "on" : "off";
    const std::string before = provider.ConsumeRemainingBytesAsString();

    const std::string after = SetProfileValue(before, "morl", "sound", value);
    Check(FindProfileValue(after, "morl", "sound") == value);

    for (const auto& [section, key] : CandidatePairs(before)) {
        if (SameName(section, "morl") && SameName(key, "sound")) continue;
        Check(FindProfileValue(before, section, key) == FindProfileValue(after, section, key));
    }

    // What the save took away from the old text lies within one line.
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::string removed = before.substr(prefix, before.size() - prefix - suffix);
    Check(removed.find_first_of("\r\n") == std::string::npos);

    Check(SetProfileValue(after, "morl", "sound", value) == after);
    return 0;
}
