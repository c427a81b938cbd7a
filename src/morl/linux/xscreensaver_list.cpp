#include "morl/linux/xscreensaver_list.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "morl/linux/whole_file.h"

namespace morl {

namespace {

namespace fs = std::filesystem;

// Morl's entry, laid out as the daemon's defaults lay theirs out.
const char* const MorlEntry = "\t\t\t\tmorl --root\t\t\t\t    \\n";

const char* const Blanks = " \t";

std::string TrimmedRight(const std::string& text) {
    const std::size_t end = text.find_last_not_of(Blanks);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(Blanks);
    return begin == std::string::npos ? std::string() : TrimmedRight(text.substr(begin));
}

// The file's lines without their line ends.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A value goes on in the next line when its line ends in a backslash that is not itself
// escaped by one before it.
bool GoesOn(const std::string& line) {
    std::size_t backslashes = 0;
    for (auto at = line.rbegin(); at != line.rend() && *at == '\\'; ++at) ++backslashes;
    return backslashes % 2 == 1;
}

// The programs resource's lines: from its name (written "programs:" by the daemon, "*programs:"
// in the defaults) to the last line its value goes on into. The last one counts, as it does
// for the daemon.
struct ListLines {
    std::size_t first = 0;
    std::size_t last = 0;
};

std::optional<ListLines> FindList(const std::vector<std::string>& lines) {
    std::optional<ListLines> found;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string line = Trimmed(lines[k]);
        const bool comment = line.empty() || line[0] == '!' || line[0] == '#';
        const std::size_t colon = line.find(':');
        if (!comment && colon != std::string::npos) {
            std::string name = Trimmed(line.substr(0, colon));
            if (!name.empty() && name[0] == '*') name.erase(0, 1);
            if (name == "programs") found = ListLines{k, k};
        }
        // A comment does not go on; any other value's further lines are not names.
        std::size_t end = k;
        while (!comment && GoesOn(lines[end]) && end + 1 < lines.size()) ++end;
        if (found && found->first == k) found->last = end;
        k = end;
    }
    return found;
}

// The part of a list's line that is its value: after the name on the first line.
std::string ValuePart(const std::vector<std::string>& lines, const ListLines& list, std::size_t k) {
    return k == list.first ? lines[k].substr(lines[k].find(':') + 1) : lines[k];
}

// The list's entries: its value with the line ends taken out, cut at each "\n".
std::vector<std::string> EntriesOf(const std::vector<std::string>& lines, const ListLines& list) {
    std::string value;
    for (std::size_t k = list.first; k <= list.last; ++k) {
        std::string part = ValuePart(lines, list, k);
        if (GoesOn(part)) part.pop_back();
        value += part;
    }
    std::vector<std::string> entries;
    for (std::size_t from = 0; from <= value.size();) {
        const std::size_t cut = value.find("\\n", from);
        entries.push_back(Trimmed(value.substr(from, cut == std::string::npos ? std::string::npos : cut - from)));
        if (cut == std::string::npos) break;
        from = cut + 2;
    }
    return entries;
}

// An entry as the daemon reads it: "-" when turned off, a visual ("GL:"), a name in quotes,
// then the command. Whether its command is morl, and whether it is on.
MorlListed EntryIsMorl(std::string entry) {
    bool on = true;
    if (!entry.empty() && entry[0] == '-') {
        on = false;
        entry = Trimmed(entry.substr(1));
    }
    std::istringstream words(entry);
    std::string word;
    words >> word;
    if (!word.empty() && word.back() == ':') words >> word;
    if (!word.empty() && word[0] == '"') {
        // The name in quotes, then the command's first word after it.
        const std::size_t open = entry.find('"');
        const std::size_t close = entry.find('"', open + 1);
        if (close == std::string::npos) return MorlListed::No;
        std::istringstream rest(entry.substr(close + 1));
        word.clear();
        rest >> word;
    }
    if (fs::path(word).filename() != "morl") return MorlListed::No;
    return on ? MorlListed::On : MorlListed::Off;
}

MorlListed MorlInLines(const std::vector<std::string>& lines) {
    const std::optional<ListLines> list = FindList(lines);
    if (!list) return MorlListed::No;
    MorlListed listed = MorlListed::No;
    for (const std::string& entry : EntriesOf(lines, *list)) {
        const MorlListed this_one = EntryIsMorl(entry);
        if (this_one == MorlListed::On) return MorlListed::On;
        if (this_one == MorlListed::Off) listed = MorlListed::Off;
    }
    return listed;
}

// Adds Morl's entry at the end of the list in lines: after the last line that holds an entry,
// which is made to end its entry and go on.
void AddEntry(std::vector<std::string>& lines, const ListLines& list) {
    std::size_t k = list.last;
    while (k > list.first && Trimmed(lines[k]).empty()) --k;
    if (Trimmed(ValuePart(lines, list, k)).empty() || Trimmed(ValuePart(lines, list, k)) == "\\") {
        // No entry yet: the name's line goes on into Morl's, which ends the list there.
        lines[k] = lines[k].substr(0, lines[k].find(':') + 1) + "\t\\";
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                    lines.begin() + static_cast<std::ptrdiff_t>(list.last) + 1);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k) + 1, MorlEntry);
        return;
    }
    const bool went_on = GoesOn(lines[k]);
    std::string line = went_on ? lines[k].substr(0, lines[k].size() - 1) : lines[k];
    if (!TrimmedRight(line).ends_with("\\n")) line = TrimmedRight(line) + " \\n";
    lines[k] = line + "\\";
    // Morl's entry goes on where the line before it went on (into the list's blank last line).
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::string(MorlEntry) + (went_on ? "\\" : ""));
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The defaults' list, written as the user's file writes it (without the '*').
std::optional<std::vector<std::string>> DefaultsList(const std::string& defaults_text) {
    const std::vector<std::string> lines = LinesOf(defaults_text);
    const std::optional<ListLines> list = FindList(lines);
    if (!list) return std::nullopt;
    std::vector<std::string> copy(lines.begin() + static_cast<std::ptrdiff_t>(list->first),
                                  lines.begin() + static_cast<std::ptrdiff_t>(list->last) + 1);
    copy[0] = "programs:" + copy[0].substr(copy[0].find(':') + 1);
    return copy;
}

std::optional<std::string> ReadFile(const std::string& path, int& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = errno;
        return std::nullopt;
    }
    // A folder opens as a stream too, and reads as nothing.
    std::error_code unknown;
    if (fs::is_directory(path, unknown)) {
        error = EISDIR;
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = EIO;
        return std::nullopt;
    }
    return text.str();
}

// "morl VERSION for USER on DATE", as the daemon's heading names its writer.
std::string WrittenBy() {
    const passwd* user = getpwuid(getuid());
    const std::time_t now = std::time(nullptr);
    char date[64] = "";
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", std::localtime(&now));
    return std::string("morl ") + MORL_VERSION + " for " + (user ? user->pw_name : "?") + " on " + date;
}

}  // namespace

MorlListed MorlInList(const std::string& text) { return MorlInLines(LinesOf(text)); }

std::string WithMorlAdded(const std::string& user_text, const std::string& defaults_text) {
    std::vector<std::string> lines = LinesOf(user_text);
    if (!FindList(lines)) {
        const std::optional<std::vector<std::string>> defaults = DefaultsList(defaults_text);
        if (!defaults) return {};
        if (!lines.empty() && !Trimmed(lines.back()).empty()) lines.emplace_back();
        lines.insert(lines.end(), defaults->begin(), defaults->end());
    }
    AddEntry(lines, *FindList(lines));
    return Joined(lines);
}

std::string NewUserFileWithMorl(const std::string& defaults_text, const std::string& written_by) {
    return WithMorlAdded("# XScreenSaver Preferences File\n# Written by " + written_by + ".\n\n", defaults_text);
}

int AddMorlToXScreenSaver(const char* home, const std::string& defaults_path, std::ostream& out, std::ostream& err) {
    if (!home || home[0] != '/') {
        err << "morl: no home folder for ~/.xscreensaver: HOME is not set to one\n";
        return 1;
    }
    std::string path = (fs::path(home) / ".xscreensaver").string();
    // A file kept elsewhere and linked here (by a dotfiles manager) is changed where it is.
    std::error_code no_link;
    if (fs::is_symlink(path, no_link)) path = fs::weakly_canonical(path, no_link).string();

    int error = 0;
    const std::optional<std::string> user_text = ReadFile(path, error);
    if (!user_text && error != ENOENT) {
        err << "morl: cannot read " << path << ": " << std::strerror(error) << "\n";
        return 1;
    }
    if (const MorlListed listed = user_text ? MorlInList(*user_text) : MorlListed::No; listed != MorlListed::No) {
        out << "morl: Morl is in XScreenSaver's list already (" << path << "), "
            << (listed == MorlListed::Off ? "turned off there; " : "") << "nothing changed\n";
        return 0;
    }
    const bool own_list = user_text && FindList(LinesOf(*user_text));
    std::string defaults_text;
    if (!own_list) {
        const std::optional<std::string> defaults = ReadFile(defaults_path, error);
        if (!defaults) {
            err << "morl: cannot read XScreenSaver's defaults " << defaults_path << ": " << std::strerror(error)
                << " (is xscreensaver installed?)\n";
            return 1;
        }
        defaults_text = *defaults;
    }
    const std::string text =
        user_text ? WithMorlAdded(*user_text, defaults_text) : NewUserFileWithMorl(defaults_text, WrittenBy());
    if (text.empty()) {
        err << "morl: XScreenSaver's defaults " << defaults_path << " have no list of programs\n";
        return 1;
    }
    // The file keeps its permissions; a new one is readable as the daemon's own are.
    struct stat status {};
    const mode_t mode = user_text && stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
    if (const std::string failed = WriteWholeFile(path, text, mode); !failed.empty()) {
        err << "morl: " << failed << "\n";
        return 1;
    }
    out << "morl: Morl added to XScreenSaver's list in " << path;
    if (!user_text) out << ", a new file with the daemon's list from " << defaults_path;
    else if (!own_list) out << ", after the daemon's list from " << defaults_path;
    out << "\n";
    return 0;
}

}  // namespace morl
