#include <gtest/gtest.h>

#include "storage/storage.h"
#include "test_support.h"

namespace keyvora::storage {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

const std::string SAMPLE_HASH =
    "$argon2id$v=19$m=65536,t=2,p=1$lGvnqkBvImvEj0c3MLMzBw$"
    "f1cvh0yK+ZZaQxKWjB5m7JybwMDX4hH45+c9gliHIsY";

class SettingsTest : public ::testing::Test {
protected:
    TempDir tmp_;
    std::filesystem::path file_ = tmp_ / "keyvora.ini";
};

TEST_F(SettingsTest, ShippedFileHoldsTheAddressAndNoPassword) {
    const auto settings = load_installation_settings(KEYVORA_SHIPPED_SETTINGS);
    EXPECT_EQ(settings.web_address, "www.ombriq.example");
    EXPECT_FALSE(settings.password_hash.has_value());
    EXPECT_FALSE(verify_exam_password(settings, ""));
}

TEST_F(SettingsTest, LoadRules) {
    struct Case {
        const char* what;
        std::string content;
        std::string address;
        bool has_password;
    };
    const std::string hash_line = "password_hash=" + SAMPLE_HASH;
    const Case cases[] = {
        {"both values", "[web]\naddress=keys.example.org\n[exam]\n" + hash_line + "\n",
         "keys.example.org", true},
        {"CR LF, byte-order mark, spaces and comments",
         "\xEF\xBB\xBF; note\r\n[ web ]\r\n  address = keys.example.org  \r\n# c\r\n[exam]\r\n" +
             hash_line + "\r\n",
         "keys.example.org", true},
        {"keys of another section ignored", "[other]\naddress=evil.example\n" + hash_line,
         "www.ombriq.example", false},
        {"empty address keeps the default", "[web]\naddress=\n", "www.ombriq.example", false},
        {"clear text is no password", "[exam]\npassword_hash=ABCD1234\n", "www.ombriq.example",
         false},
        {"empty hash is no password", "[exam]\npassword_hash=\n", "www.ombriq.example", false},
        {"malformed: line without '='", "[web]\naddress=keys.example.org\njunk\n",
         "www.ombriq.example", false},
        {"malformed: key before any section", "address=keys.example.org\n", "www.ombriq.example",
         false},
        {"malformed: unclosed section", "[web\naddress=keys.example.org\n", "www.ombriq.example",
         false},
        {"empty file", "", "www.ombriq.example", false},
    };
    for (const auto& c : cases) {
        write_bytes(file_, c.content);
        const auto settings = load_installation_settings(file_);
        EXPECT_EQ(settings.web_address, c.address) << c.what;
        EXPECT_EQ(settings.password_hash.has_value(), c.has_password) << c.what;
    }
}

TEST_F(SettingsTest, MissingOrUnreadableFileGivesDefaults) {
    for (const auto& path : {file_, tmp_.path()}) {
        const auto settings = load_installation_settings(path);
        EXPECT_EQ(settings.web_address, "www.ombriq.example");
        EXPECT_FALSE(settings.password_hash.has_value());
    }
}

TEST_F(SettingsTest, SetPasswordStoresOnlyAHashThatVerifiesExactly) {
    write_bytes(file_, read_bytes(KEYVORA_SHIPPED_SETTINGS));
    set_exam_password(file_, "ABCD1234");

    const std::string content = read_bytes(file_);
    EXPECT_EQ(content.find("ABCD1234"), std::string::npos);
    const auto settings = load_installation_settings(file_);
    ASSERT_TRUE(settings.password_hash.has_value());
    EXPECT_TRUE(settings.password_hash->starts_with("$argon2id$"));
    EXPECT_EQ(settings.web_address, "www.ombriq.example");
    EXPECT_NE(content.find("; Keyvora installation settings"), std::string::npos)
        << "comments kept";

    struct Case {
        const char* attempt;
        bool accepted;
    };
    const Case cases[] = {{"ABCD1234", true},   {"abcd1234", false},  {"ABCD123", false},
                          {"ABCD12345", false}, {" ABCD1234", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(verify_exam_password(settings, c.attempt), c.accepted) << c.attempt;
    }
}

TEST_F(SettingsTest, SetPasswordAgainReplacesTheOldOneAndKeepsTheRest) {
    write_bytes(file_,
                "[exam]\npassword_hash=" + SAMPLE_HASH + "\n\n[web]\naddress=keys.example.org\n");
    set_exam_password(file_, "New Pass 1");
    const std::string content = read_bytes(file_);
    EXPECT_EQ(content.find(SAMPLE_HASH), std::string::npos);
    EXPECT_EQ(content.find("password_hash="), content.rfind("password_hash=")) << content;
    const auto settings = load_installation_settings(file_);
    EXPECT_EQ(settings.web_address, "keys.example.org");
    EXPECT_TRUE(verify_exam_password(settings, "New Pass 1"));
}

TEST_F(SettingsTest, SetPasswordCreatesAMissingFile) {
    set_exam_password(file_, "पासवर्ड");
    const auto settings = load_installation_settings(file_);
    EXPECT_EQ(settings.web_address, "www.ombriq.example");
    EXPECT_TRUE(verify_exam_password(settings, "पासवर्ड"));
}

TEST_F(SettingsTest, SetPasswordRefusesAndLeavesTheFileAlone) {
    struct Case {
        const char* what;
        std::string content;
        std::string password;
    };
    const Case cases[] = {
        {"empty password", "[web]\naddress=keys.example.org\n", ""},
        {"malformed file", "[web]\naddress=keys.example.org\nnot a setting\n", "ABCD1234"},
    };
    for (const auto& c : cases) {
        write_bytes(file_, c.content);
        EXPECT_THROW(set_exam_password(file_, c.password), StorageError) << c.what;
        EXPECT_EQ(read_bytes(file_), c.content) << c.what;
    }
    std::filesystem::remove(file_);
    std::filesystem::create_directory(file_);
    EXPECT_THROW(set_exam_password(file_, "ABCD1234"), StorageError) << "folder at the path";
}

#ifndef _WIN32
TEST_F(SettingsTest, SetPasswordThroughALinkWritesTheLinkedFile) {
    // An installation may link the resource folder's file to one kept elsewhere.
    std::filesystem::create_directory(tmp_ / "etc");
    write_bytes(tmp_ / "etc" / "keyvora.ini", "[web]\naddress=keys.example.org\n");
    std::filesystem::create_symlink("etc/keyvora.ini", file_);
    set_exam_password(file_, "ABCD1234");
    EXPECT_TRUE(std::filesystem::is_symlink(file_));
    EXPECT_TRUE(
        verify_exam_password(load_installation_settings(tmp_ / "etc" / "keyvora.ini"), "ABCD1234"));
}

TEST_F(SettingsTest, SetPasswordKeepsThePermissionsOfTheFile) {
    using std::filesystem::perms;
    write_bytes(file_, "[web]\naddress=keys.example.org\n");
    const auto mode = perms::owner_read | perms::owner_write | perms::group_read;
    std::filesystem::permissions(file_, mode);
    set_exam_password(file_, "ABCD1234");
    EXPECT_EQ(std::filesystem::status(file_).permissions(), mode);
}
#endif

}  // namespace
}  // namespace keyvora::storage
