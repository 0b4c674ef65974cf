#pragma once
// Temporary folders, environment and working-directory changes that undo themselves.

#include <filesystem>
#include <optional>
#include <string>

namespace keyvora::storage::testing {

/// A fresh empty folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

/// Sets (or, with nothing, unsets) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

/// Changes the working directory for the scope.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;
    ~ScopedCwd();

private:
    std::filesystem::path old_;
};

/// A path from UTF-8 text.
std::filesystem::path u8path(std::string_view text);
/// A path's UTF-8 text, for messages and command lines.
std::string u8text(const std::filesystem::path& path);

std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, std::string_view bytes);

/// Names of the entries in a folder, sorted.
std::string listing(const std::filesystem::path& dir);

}  // namespace keyvora::storage::testing
