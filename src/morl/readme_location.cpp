#include "morl/readme_location.h"

#include <filesystem>
#include <system_error>

namespace morl {

namespace {
const char* const ReadmeName = "morl.txt";
}

std::string ChooseReadme(bool current_folder_has_one, const std::string& program, const std::string& data_from_program) {
    if (current_folder_has_one || program.empty()) return ReadmeName;
    const std::filesystem::path folder = std::filesystem::path(program).parent_path();
    return (folder / data_from_program / ReadmeName).lexically_normal().string();
}

std::string FindReadme(const std::string& data_from_program) {
    std::error_code error;
    const bool here = std::filesystem::exists(ReadmeName, error);
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return ChooseReadme(here, error ? std::string() : program.string(), data_from_program);
}

}  // namespace morl
