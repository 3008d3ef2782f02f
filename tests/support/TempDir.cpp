#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace skid::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skidline-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have made the directory read-only to provoke a failed write.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace skid::testing
