#include "storage/installation_settings.h"

#include <sodium.h>

#include <mutex>
#include <vector>

#include "storage/atomic_file.h"
#include "storage/paths.h"
#include "storage/storage.h"

namespace keyvora::storage {

namespace {

constexpr std::string_view ARGON2ID_PREFIX = "$argon2id$";

struct Line {
    std::string text;     // as in the file, without its line end
    std::string section;  // the section it belongs to
    std::string key;      // empty unless the line is key=value
    std::string value;
};

std::string_view strip(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits the file into lines; nothing when it is not of the form this file takes
// ([section] headers, key=value lines inside a section, ';' or '#' comments, blank lines).
std::optional<std::vector<Line>> parse(std::string_view content) {
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);  // editors on Windows like to add one
    }
    std::vector<Line> lines;
    std::string section;
    while (!content.empty()) {
        const auto end = content.find('\n');
        std::string_view raw = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (raw.ends_with('\r')) {
            raw.remove_suffix(1);
        }
        Line line{std::string(raw), {}, {}, {}};
        const auto text = strip(raw);
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            // blank or comment
        } else if (text.front() == '[') {
            if (text.back() != ']') {
                return std::nullopt;
            }
            section = std::string(strip(text.substr(1, text.size() - 2)));
        } else {
            const auto equals = text.find('=');
            if (equals == std::string_view::npos || section.empty()) {
                return std::nullopt;
            }
            line.key = std::string(strip(text.substr(0, equals)));
            line.value = std::string(strip(text.substr(equals + 1)));
            if (line.key.empty()) {
                return std::nullopt;
            }
        }
        line.section = section;
        lines.push_back(std::move(line));
    }
    return lines;
}

InstallationSettings settings_from(const std::vector<Line>& lines) {
    InstallationSettings settings;
    for (const auto& line : lines) {
        if (line.section == "web" && line.key == "address" && !line.value.empty()) {
            settings.web_address = line.value;
        } else if (line.section == "exam" && line.key == "password_hash") {
            // Only a hash counts as a password; anything else leaves Examination Mode unset.
            if (line.value.starts_with(ARGON2ID_PREFIX) &&
                line.value.size() < crypto_pwhash_STRBYTES) {
                settings.password_hash = line.value;
            } else {
                settings.password_hash.reset();
            }
        }
    }
    return settings;
}

void init_sodium() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready) {
        throw StorageError("The password library could not be initialised");
    }
}

}  // namespace

std::filesystem::path installation_settings_path() {
    return rp("keyvora.ini");
}

InstallationSettings load_installation_settings(const std::filesystem::path& file) {
    try {
        const auto lines = parse(read_whole_file(file));
        return lines ? settings_from(*lines) : InstallationSettings{};
    } catch (const std::exception&) {
        return {};
    }
}

bool verify_exam_password(const InstallationSettings& settings, std::string_view password) {
    if (!settings.password_hash) {
        return false;
    }
    try {
        init_sodium();
    } catch (const StorageError&) {
        return false;
    }
    const std::string& hash = *settings.password_hash;
    if (hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void set_exam_password(const std::filesystem::path& file, std::string_view password) {
    if (password.empty()) {
        throw StorageError("The exam password must not be empty");
    }
    init_sodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw StorageError("Not enough memory to hash the exam password");
    }
    const std::string hash_line = "password_hash=" + std::string(hash);

    std::vector<Line> lines;
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        auto parsed = parse(read_whole_file(file));
        if (!parsed) {
            // Rewriting it would lose whatever the administrator meant by it.
            throw StorageError("\"" + path_text(file) +
                               "\" is not a valid settings file; correct or remove it first");
        }
        lines = std::move(*parsed);
    } else {
        lines.push_back({"[web]", "web", {}, {}});
        lines.push_back({"address=" + InstallationSettings{}.web_address, "web", "address", {}});
    }

    // Keep every other line; the hash replaces the old one or joins the [exam] section.
    std::string content;
    bool written = false;
    bool in_exam = false;
    for (const auto& line : lines) {
        if (in_exam && line.section != "exam" && !written) {
            content += hash_line + "\n";
            written = true;
        }
        in_exam = line.section == "exam";
        if (line.section == "exam" && line.key == "password_hash") {
            if (!written) {
                content += hash_line + "\n";
                written = true;
            }
            continue;
        }
        content += line.text + "\n";
    }
    if (!written) {
        if (!in_exam) {
            content += "\n[exam]\n";
        }
        content += hash_line + "\n";
    }
    write_file_atomically(file, content);
}

}  // namespace keyvora::storage
