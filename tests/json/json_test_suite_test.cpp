// JSONTestSuite (nst/JSONTestSuite, test_parsing): every valid text reads, whatever reads survives
// a write and a read, and no file crashes or hangs the reader.
#include "json/json_document.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace mochi {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> suite_files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(MOCHI_TESTDATA) / "jsontestsuite"))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(JsonTestSuite, EveryFileReadsOrFailsCleanlyAndWhatReadsRoundTrips) {
    const auto files = suite_files();
    ASSERT_EQ(files.size(), 318u);
    int valid = 0;
    int deep = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        auto doc = parse_document(read_bytes(path));
        if (name.starts_with("y_")) {
            ++valid;
            ASSERT_TRUE(doc.has_value()) << doc.error();
        }
        if (name == "n_structure_100000_opening_arrays.json" ||
            name == "n_structure_open_array_object.json") {
            ++deep;
            ASSERT_FALSE(doc.has_value());
            EXPECT_NE(doc.error().find("중첩이"), std::string::npos) << doc.error();
        }
        if (!doc) {
            EXPECT_FALSE(doc.error().empty());
            continue;
        }
        const std::string rendered = render_document(*doc);
        auto again = parse_document(rendered);
        ASSERT_TRUE(again.has_value()) << again.error() << "\n" << rendered;
        EXPECT_TRUE(json_equal(*doc, *again)) << rendered;
        EXPECT_EQ(render_document(*again), rendered);
    }
    EXPECT_EQ(valid, 95);
    EXPECT_EQ(deep, 2);
}

} // namespace
} // namespace mochi
