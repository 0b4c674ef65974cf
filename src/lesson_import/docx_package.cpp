#include "lesson_import/docx_package.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "lesson_import/lesson.h"

namespace keyvora::lesson_import {

namespace {

zip_t* as_zip(void* archive) {
    return static_cast<zip_t*>(archive);
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

DocxPackage::DocxPackage(const std::filesystem::path& path)
    : display_name_(path.filename().string()) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw ImportError("Cannot open \"" + display_name_ + "\": No such file or directory.");
    }
    int code = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ) {
            throw ImportError("Cannot open \"" + display_name_ + "\": " + reason + ".");
        }
        throw ImportError("\"" + display_name_ +
                          "\" is not a valid Word document: the file is damaged or is not a "
                          ".docx package (" +
                          reason + ").");
    }
    archive_ = archive;
}

DocxPackage::~DocxPackage() {
    if (archive_ != nullptr) {
        zip_discard(as_zip(archive_));
    }
}

std::optional<std::string> DocxPackage::read_part(const char* name, std::size_t limit) {
    zip_t* archive = as_zip(archive_);
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    if (index < 0) {
        return std::nullopt;
    }
    const auto damaged = [&](const std::string& reason) {
        return ImportError("\"" + display_name_ + "\" is damaged: its part " + name +
                           " cannot be read (" + reason + ").");
    };
    const auto too_large = [&] {
        const std::size_t mb = std::size_t{1024} * 1024;
        const std::string bound =
            limit % mb == 0 ? std::to_string(limit / mb) + " MB" : std::to_string(limit) + " bytes";
        return ImportError("\"" + display_name_ + "\" is too large to import: its part " + name +
                           " holds more than " + bound + " of text and markup.");
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    std::size_t expected = 0;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0) {
        if (stat.size > limit) {
            throw too_large();
        }
        expected = static_cast<std::size_t>(stat.size);
    }
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        throw damaged(zip_strerror(archive));
    }
    std::string bytes;
    // One spare byte lets a part that is larger than its header says show itself without a
    // second allocation for the common, honest case.
    bytes.resize(std::min(expected, limit) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > limit) {
                throw too_large();
            }
            bytes.resize(std::min(limit + 1, std::max<std::size_t>(bytes.size() * 2, 65536)));
        }
        const zip_int64_t got = zip_fread(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            throw damaged(zip_file_strerror(file.get()));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
        if (filled > limit) {
            throw too_large();
        }
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace keyvora::lesson_import
