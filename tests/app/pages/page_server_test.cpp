#include "app/pages/page_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <vector>

namespace mochi {
namespace {

std::vector<unsigned char> pack(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

class PageServerTest : public ::testing::Test {
  protected:
    const std::string index = "<!doctype html><title>pet</title>";
    const std::string script = "console.log('모찌');";
    std::vector<unsigned char> packed_index = pack(index);
    std::vector<unsigned char> packed_script = pack(script);
    std::vector<EmbeddedFile> files = {
        {"/assets/pet-1.js", packed_script.data(), packed_script.size(), script.size()},
        {"/index.html", packed_index.data(), packed_index.size(), index.size()},
    };
    PageServer server{files};
};

TEST_F(PageServerTest, ServesTableEntriesDecompressedWithTheirContentType) {
    auto page = server.serve("mochi://localhost/index.html?tab=1#top");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, index);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
    auto js = server.serve("mochi://localhost/assets/pet-1.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->body, script);
    EXPECT_EQ(js->content_type, "text/javascript; charset=utf-8");
    auto root = server.serve("mochi://localhost/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->body, index);
}

TEST_F(PageServerTest, RefusesTraversalAndServesNothingOutsideTheTable) {
    struct Case {
        const char* uri;
        PageError error;
    };
    const Case cases[] = {
        {"mochi://localhost/../index.html", PageError::Refused},
        {"mochi://localhost/assets/../index.html", PageError::Refused},
        {"mochi://localhost/%2e%2e/index.html", PageError::Refused},
        {"mochi://localhost/%2E%2e/index.html", PageError::Refused},
        {"mochi://localhost/assets%2fpet-1.js", PageError::Refused},
        {"mochi://localhost/assets%5cpet-1.js", PageError::Refused},
        {"mochi://localhost/assets\\pet-1.js", PageError::Refused},
        {"mochi://localhost/index.html%00", PageError::Refused},
        {"mochi://localhost/./index.html", PageError::Refused},
        {"mochi://localhost//index.html", PageError::Refused},
        {"mochi://localhost/index.html%", PageError::Refused},
        {"mochi://localhost/index.html%zz", PageError::Refused},
        {"mochi://localhost/etc/passwd", PageError::NotFound},
        {"mochi://localhost/assets/", PageError::NotFound},
        {"mochi://localhost.evil/index.html", PageError::NotFound},
        {"mochi://other/index.html", PageError::NotFound},
        {"http://localhost/index.html", PageError::NotFound},
    };
    for (const auto& c : cases) {
        auto page = server.serve(c.uri);
        ASSERT_FALSE(page) << c.uri;
        EXPECT_EQ(page.error(), c.error) << c.uri;
    }
}

TEST_F(PageServerTest, DecodesEscapesButNeverPathSyntax) {
    auto path = PageServer::request_path("mochi://localhost/index%2Ehtml");
    EXPECT_FALSE(path); // an encoded dot is refused even where it would be harmless
    path = PageServer::request_path("mochi://localhost/assets/pet%2D1.js");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, "/assets/pet-1.js");
}

TEST(ContentType, FollowsTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/fonts/Galmuri11.ttf", "font/ttf"},
        {"/sounds/tap.wav", "audio/wav"},
        {"/assets/pet.css", "text/css; charset=utf-8"},
        {"/fonts/Galmuri-OFL.txt", "text/plain; charset=utf-8"},
        {"/x.bin", "application/octet-stream"},
        {"/html", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(PageServer::content_type(path), type) << path;
}

TEST(BrotliDecompress, RejectsDamagedData) {
    const unsigned char junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(brotli_decompress(junk, sizeof junk, 10));
}

} // namespace
} // namespace mochi
