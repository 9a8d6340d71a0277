// Signatures made by the real minisign tool with throwaway keys, checked by our verifier.
#include "release_fixture.h"
#include "update/minisign.h"
#include "update/release_manifest.h"

#include <gtest/gtest.h>

namespace mochi {
namespace {

class Minisign : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mochi-minisign-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        m_folder = pattern;
        m_key = test::SigningKey::make(m_folder, "release");
        m_file = m_folder / "mochi-0.9.0-linux-x86_64.tar.gz";
        std::ofstream(m_file) << "release bytes";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    Result<std::string> verify(const std::string& signature, const std::string& key_setting) {
        auto key = parse_minisign_key(key_setting);
        if (!key) return failure(key.error());
        auto hash = hash_file(m_file.string());
        if (!hash) return failure(hash.error());
        return verify_minisign(*key, signature, *hash);
    }

    std::filesystem::path m_folder, m_file;
    test::SigningKey m_key;
};

TEST_F(Minisign, AcceptsTheReleaseKeysPrehashedSignatureAndYieldsTheTrustedComment) {
    auto comment = verify(m_key.sign(m_file), m_key.setting());
    ASSERT_TRUE(comment) << comment.error();
    EXPECT_NE(comment->find("file:mochi-0.9.0-linux-x86_64.tar.gz"), std::string::npos) << *comment;
    EXPECT_EQ(test::base64_of(test::read_text(m_key.public_file)).size(), 152u); // the setting's size
}

TEST_F(Minisign, RefusesEveryForgery) {
    const std::string good = m_key.sign(m_file);
    const auto other = test::SigningKey::make(m_folder, "other");
    const std::string by_other = other.sign(m_file);
    const std::string legacy = m_key.sign(m_file, "", "-l");

    // The other key's signature with our key id in front: only the signature check can catch it.
    auto sig_line = *decode_base64(by_other.substr(by_other.find('\n') + 1, 100));
    auto our_line = *decode_base64(good.substr(good.find('\n') + 1, 100));
    sig_line.replace(2, 8, our_line.substr(2, 8));
    std::string disguised = by_other;
    disguised.replace(disguised.find('\n') + 1, 100, test::base64_of(sig_line));

    std::string edited = good;
    edited.replace(edited.find("file:"), 5, "FILE:");

    struct Case {
        const char* name;
        std::string signature;
        const char* reason;
    };
    const Case cases[] = {
        {"another key", by_other, "another key"},
        {"another key behind our key id", disguised, "does not match"},
        {"edited trusted comment", edited, "trusted comment was altered"},
        {"legacy (not prehashed)", legacy, "prehashed"},
        {"missing", "", "not a minisign signature"},
        {"cut short", good.substr(0, good.size() / 2), "not a minisign signature"},
    };
    for (const auto& c : cases) {
        auto result = verify(c.signature, m_key.setting());
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().find(c.reason), std::string::npos) << c.name << ": " << result.error();
    }

    std::ofstream(m_file, std::ios::app) << "!"; // tampered bytes after signing
    auto tampered = verify(good, m_key.setting());
    ASSERT_FALSE(tampered);
    EXPECT_NE(tampered.error().find("does not match"), std::string::npos) << tampered.error();
}

TEST_F(Minisign, RefusesKeysThatAreNotMinisignPublicKeys) {
    for (const std::string& setting :
         {std::string(), std::string("not base64!"), test::base64_of("untrusted comment: x\nAAAA\n"),
          test::base64_of(test::read_text(m_key.secret))}) {
        EXPECT_FALSE(parse_minisign_key(setting)) << setting;
    }
}

TEST(TrustedComment, MustNameTheDownloadAndTheManifestVersion) {
    const std::string file = "mochi-0.9.0-linux-x86_64.tar.gz";
    struct Case {
        std::string comment;
        const char* version;
        const char* reason; // nullptr: accepted
    };
    const Case cases[] = {
        {"timestamp:1\tfile:" + file + "\thashed", "0.9.0", nullptr},
        {"file:" + file, "0.9.0", nullptr},
        {"timestamp:1\tfile:mochi-0.9.0-linux-x86_64.tar.gz.bak\thashed", "0.9.0", "another file"},
        {"timestamp:1\tfile:mochi-0.7.0-linux-x86_64.tar.gz\thashed", "0.9.0", "another file"},
        {"timestamp:1\tfile:" + file, "0.9.1", "another version"},
        {"timestamp:1\thashed", "0.9.0", "names no file"},
        {"file:" + file + "\tfile:" + file, "0.9.0", "more than one file"},
        {"hello", "0.9.0", "names no file"},
    };
    for (const auto& c : cases) {
        auto result = check_trusted_comment(c.comment, file, c.version, "linux-x86_64");
        if (!c.reason) {
            EXPECT_TRUE(result) << c.comment << ": " << result.error();
        } else {
            ASSERT_FALSE(result) << c.comment;
            EXPECT_NE(result.error().find(c.reason), std::string::npos)
                << c.comment << ": " << result.error();
        }
    }
}

TEST(ReleaseManifest, ReadsTheEntryOfThisPlatformOnlyOverHttps) {
    const std::string signature = test::base64_of("untrusted comment: x\n");
    auto manifest_with = [&](const std::string& version, const std::string& url, const std::string& sig) {
        return R"({"version": ")" + version + R"(", "notes": "n", "pub_date": "2026-12-15T08:00:00Z",
                   "platforms": {"linux-x86_64": {"url": ")" +
               url + R"(", "signature": ")" + sig + R"("}}})";
    };
    const std::string url = "https://example.com/d/mochi-0.9.0-linux-x86_64.tar.gz?x=1";
    auto good = parse_release_manifest(manifest_with("0.9.0", url, signature), "linux-x86_64");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->version, "0.9.0");
    EXPECT_EQ(good->date, "2026-12-15T08:00:00Z");
    EXPECT_EQ(good->signature, "untrusted comment: x\n");
    EXPECT_EQ(url_file_name(good->url), "mochi-0.9.0-linux-x86_64.tar.gz");

    struct Case {
        const char* name;
        std::string text;
        const char* platform;
    };
    const Case refused[] = {
        {"http download",
         manifest_with("0.9.0", "http://example.com/mochi-0.9.0-linux-x86_64.tar.gz", signature),
         "linux-x86_64"},
        {"no host", manifest_with("0.9.0", "https:///mochi.tar.gz", signature), "linux-x86_64"},
        {"signature not Base64", manifest_with("0.9.0", url, "%%%"), "linux-x86_64"},
        {"bad version", manifest_with("nine", url, signature), "linux-x86_64"},
        {"other platform", manifest_with("0.9.0", url, signature), "linux-aarch64"},
        {"not json", "<html>", "linux-x86_64"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(parse_release_manifest(c.text, c.platform)) << c.name;
}

} // namespace
} // namespace mochi
