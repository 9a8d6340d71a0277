#include "json/json_writer.h"

#include "core/json_text.h"

#include <vector>

namespace mochi {


namespace {

std::size_t child_count(const JsonValue& value) {
    return value.is_object() ? value.members().size() : value.is_array() ? value.elements().size() : 0;
}

void append_scalar(std::string& out, const JsonValue& value) {
    switch (value.kind()) {
    case JsonKind::Object:
        out += "{}";
        break;
    case JsonKind::Array:
        out += "[]";
        break;
    case JsonKind::String:
        append_json_string(out, value.text());
        break;
    case JsonKind::Number:
        out += value.text();
        break;
    case JsonKind::Bool:
        out += value.as_bool() ? "true" : "false";
        break;
    case JsonKind::Null:
        out += "null";
        break;
    }
}

} // namespace

std::string render_document(const JsonValue& root) {
    // One frame per open container, so depth costs heap, not call stack.
    struct Frame {
        const JsonValue* container;
        std::size_t next;
        std::size_t level;
    };
    std::string out;
    if (child_count(root) == 0) {
        append_scalar(out, root);
        return out;
    }
    std::vector<Frame> open{{&root, 0, 0}};
    out += root.is_object() ? "{\n" : "[\n";
    while (!open.empty()) {
        Frame& top = open.back();
        const std::size_t count = child_count(*top.container);
        if (top.next == count) {
            out.append(top.level, ' ');
            out.push_back(top.container->is_object() ? '}' : ']');
            open.pop_back();
            if (!open.empty()) out += open.back().next < child_count(*open.back().container) ? ",\n" : "\n";
            continue;
        }
        const std::size_t index = top.next++;
        const std::size_t level = top.level + 2;
        out.append(level, ' ');
        const JsonValue* child;
        if (top.container->is_object()) {
            const JsonMember& member = top.container->members()[index];
            append_json_string(out, member.key);
            out += ": ";
            child = &member.value;
        } else {
            child = &top.container->elements()[index];
        }
        if (child_count(*child) > 0) {
            out += child->is_object() ? "{\n" : "[\n";
            open.push_back(Frame{child, 0, level}); // `top` is not used after this
            continue;
        }
        append_scalar(out, *child);
        out += top.next < count ? ",\n" : "\n";
    }
    return out;
}

} // namespace mochi
