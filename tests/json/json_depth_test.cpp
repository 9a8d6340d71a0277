// Hostile nesting: the reader refuses it with its own message, and every operation on a deep
// value (copy, compare, render, destroy) works without the call stack growing with the depth.
#include "json/json_document.h"
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace mochi {
namespace {

TEST(Nesting, TooManyOpenBracketsFailWithTheDepthMessage) {
    const std::string limit = std::to_string(kMaxJsonNesting);
    const std::string expected = limit + "번째 글자에서 중첩이 " + limit + "단계를 넘는다";
    for (const std::string& text :
         {std::string(100000, '['), std::string(100000, '[') + std::string(100000, ']'),
          std::string(kMaxJsonNesting, '[') + "{}" + std::string(kMaxJsonNesting, ']')}) {
        auto result = parse_document(text);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), expected);
    }
    std::string deepest_objects;
    for (std::size_t i = 0; i < kMaxJsonNesting; ++i)
        deepest_objects += "{\"a\":";
    deepest_objects += "1" + std::string(kMaxJsonNesting, '}');
    auto accepted = parse_document(deepest_objects);
    ASSERT_TRUE(accepted.has_value()) << accepted.error();
    auto again = parse_document(render_document(*accepted));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(json_equal(*accepted, *again));
}

struct DeepWork {
    std::size_t depth = 0;
    bool copies_equal = false;
    bool differs_at_the_bottom = false;
    std::size_t rendered_size = 0;
};

// Runs in a thread with a 64 KiB stack: recursion over thousands of levels would overflow it.
void* deep_work(void* arg) {
    auto* work = static_cast<DeepWork*>(arg);
    JsonValue deep = JsonValue::number("1");
    for (std::size_t i = 0; i < work->depth; ++i) {
        JsonValue wrapper = i % 2 ? JsonValue::array() : JsonValue::object();
        if (wrapper.is_array())
            wrapper.elements().push_back(std::move(deep));
        else
            wrapper.members().push_back(JsonMember{"k", std::move(deep)});
        deep = std::move(wrapper);
    }
    JsonValue copy = deep;
    work->copies_equal = json_equal(deep, copy);
    JsonValue* bottom = &copy;
    while (bottom->kind() != JsonKind::Number)
        bottom = bottom->is_array() ? &bottom->elements()[0] : &bottom->members()[0].value;
    *bottom = JsonValue::number("2");
    work->differs_at_the_bottom = !json_equal(deep, copy);
    if (work->depth <= 3000) work->rendered_size = render_document(deep).size();
    return nullptr; // both trees are destroyed here, one level at a time
}

DeepWork run_with_small_stack(std::size_t depth) {
    DeepWork work;
    work.depth = depth;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, deep_work, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return work;
}

TEST(Nesting, DeepValuesAreCopiedComparedAndDestroyedWithoutRecursion) {
    DeepWork work = run_with_small_stack(100000);
    EXPECT_TRUE(work.copies_equal);
    EXPECT_TRUE(work.differs_at_the_bottom);
}

TEST(Nesting, DeepValuesRenderWithoutRecursion) {
    // 3000 levels: the text is about 2 * 3000^2 spaces, and a recursive writer would need far
    // more than 64 KiB of stack.
    DeepWork work = run_with_small_stack(3000);
    EXPECT_TRUE(work.copies_equal);
    EXPECT_GT(work.rendered_size, 3000u * 3000u * 2u);
}

} // namespace
} // namespace mochi
