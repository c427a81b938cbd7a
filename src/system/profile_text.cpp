#include "system/profile_text.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace morl {

namespace {

struct Line {
    std::size_t start;    // offset of the line's first byte
    std::size_t end;      // offset just past its content, before the line end
    std::size_t next;     // offset of the next line
};

// Lines end in CR LF, LF or a lone CR, as the system's profile functions read them.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::size_t next = end;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        lines.push_back(Line{start, end, next});
        start = next;
    }
    return lines;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lower(a[k]) != lower(b[k])) return false;
    }
    return true;
}

// The name of a section header line, or nothing for any other line.
std::optional<std::string> SectionName(const std::string& content) {
    const std::string trimmed = Trim(content);
    if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
    const auto close = trimmed.find(']');
    return Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a key=value line, or nothing for comments and other lines.
std::optional<std::string> KeyName(const std::string& content) {
    const std::string trimmed = Trim(content);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) return std::nullopt;
    return Trim(trimmed.substr(0, equals));
}

std::string ValueOf(const std::string& content) {
    std::string value = Trim(content.substr(content.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// Where a section's lines are: its header line and the index just past its last line.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, const std::string& text,
                                       const std::string& section) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto name = SectionName(text.substr(lines[k].start, lines[k].end - lines[k].start));
        if (!name || !SameName(*name, section)) continue;
        std::size_t end = k + 1;
        while (end < lines.size() && !SectionName(text.substr(lines[end].start, lines[end].end - lines[end].start))) {
            ++end;
        }
        return SectionSpan{k, end};
    }
    return std::nullopt;
}

// The file's own line end, from its first line: CR LF, LF or a lone CR (LF for a file of one
// line).
std::string LineEndOf(const std::string& text) {
    const auto end = text.find_first_of("\r\n");
    if (end == std::string::npos) return "\n";
    if (text[end] == '\n') return "\n";
    return end + 1 < text.size() && text[end + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

std::optional<std::string> FindProfileValue(const std::string& text, const std::string& section,
                                             const std::string& key) {
    const auto lines = SplitLines(text);
    const auto span = FindSection(lines, text, section);
    if (!span) return std::nullopt;
    for (std::size_t k = span->header + 1; k < span->end; ++k) {
        const std::string content = text.substr(lines[k].start, lines[k].end - lines[k].start);
        const auto name = KeyName(content);
        if (name && SameName(*name, key)) return ValueOf(content);
    }
    return std::nullopt;
}

std::string SetProfileValue(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value, NewSectionPlace place) {
    const auto lines = SplitLines(text);
    const std::string line_end = LineEndOf(text);
    const auto span = FindSection(lines, text, section);

    if (!span && place == NewSectionPlace::BeforeFirstSection) {
        const std::string added = "[" + section + "]" + line_end + key + "=" + value + line_end;
        for (const Line& line : lines) {
            if (SectionName(text.substr(line.start, line.end - line.start))) {
                return text.substr(0, line.start) + added + text.substr(line.start);
            }
        }
        return added + text;
    }
    if (!span) {
        std::string result = text;
        if (!result.empty() && result.back() != '\n' && result.back() != '\r') result += line_end;
        return result + "[" + section + "]" + line_end + key + "=" + value + line_end;
    }

    std::size_t last_content = span->header;
    for (std::size_t k = span->header + 1; k < span->end; ++k) {
        const std::string content = text.substr(lines[k].start, lines[k].end - lines[k].start);
        const auto name = KeyName(content);
        if (name && SameName(*name, key)) {
            // Keep the key as the file spells it; only the value changes.
            return text.substr(0, lines[k].start) + *name + "=" + value + text.substr(lines[k].end);
        }
        if (!Trim(content).empty()) last_content = k;
    }

    // A new key goes after the section's last non-blank line, before any blank lines that
    // separate it from the next section.
    const Line& after = lines[last_content];
    std::string head = text.substr(0, after.next);
    if (after.next == after.end) head += line_end;  // the file ended without a line end
    return head + key + "=" + value + line_end + text.substr(after.next);
}

}  // namespace morl
