#include "lesson_import/document_font.h"

namespace keyvora::lesson_import {

namespace {

// ASCII lower case only: the names we look for are ASCII, and a byte-wise fold leaves the
// UTF-8 of other scripts untouched.
std::string lower_ascii(const std::string& name, bool drop_spaces) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (drop_spaces && c == ' ') {
            continue;
        }
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

}  // namespace

std::optional<std::string> _pick_document_font(const std::vector<std::string>& fonts) {
    for (const auto& name : fonts) {
        const std::string key = lower_ascii(name, true);
        if (key.find("krutidev") != std::string::npos || key.find("devlys") != std::string::npos) {
            return "Kruti Dev 010";
        }
    }
    for (const auto& name : fonts) {
        const std::string key = lower_ascii(name, false);
        if (key.find("mangal") != std::string::npos) {
            return "Mangal";
        }
        if (key.find("nirmala") != std::string::npos) {
            return "Nirmala UI";
        }
    }
    if (fonts.empty()) {
        return std::nullopt;
    }
    return fonts.front();
}

}  // namespace keyvora::lesson_import
