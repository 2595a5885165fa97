#pragma once
// Helpers of the object-stream tests: byte strings, in-memory streams, a log
// capture and a few streamable classes.
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "vetra/AbstractFactory.h"
#include "vetra/SharedObject.h"
#include "vetra/Stream.h"
#include "vetra/StreamLog.h"

namespace streamtest {

inline std::string u32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

inline std::string header(std::uint32_t flags = 2) { return std::string("vetra::io::Stream") + u32(flags); }

inline std::uint32_t u32_at(const std::string& data, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data.at(offset + i));
    return v;
}

// An output stream over memory.
struct MemOut {
    std::stringbuf buf{std::ios_base::out | std::ios_base::binary};
    vetra::io::OStream out{&buf};
    std::string str() const { return buf.str(); }
};

// An input stream over the given bytes (the header is not checked unless asked).
struct MemIn {
    explicit MemIn(const std::string& data, bool check_header = false)
        : buf(data, std::ios_base::in | std::ios_base::binary) {
        if (check_header) in.read_header();
    }
    std::stringbuf buf;
    vetra::io::IStream in{&buf};
    std::int64_t offset() { return in.tell(); }
};

// Captures the streams' log lines as "channel|text".
class LogCapture {
public:
    LogCapture() {
        vetra::io::streamlog::set_sink([this](const std::string& channel, vetra::io::streamlog::Kind,
                                              const std::string& text) {
            lines.push_back(channel + "|" + text);
        });
    }
    ~LogCapture() { vetra::io::streamlog::set_sink(nullptr); }
    bool has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines) n += l == line;
        return n;
    }
    std::vector<std::string> lines;
};

// Stand-in for the game holder: its body is the u32 0.
struct Holder : vetra::io::Object {
    void write(vetra::io::OStream& out) const override { out << std::uint32_t{0}; }
    void read(vetra::io::IStream& in) override {
        std::uint32_t ignored = 0;
        in >> ignored;
    }
};

// A body of a text, so its length can be chosen.
struct Texted : vetra::io::Object {
    std::string text;
    void write(vetra::io::OStream& out) const override { out << text; }
    void read(vetra::io::IStream& in) override { in >> text; }
};

// A node of a graph: shared and weak pointers, a raw self pointer.
struct Node : vetra::io::Object {
    std::int32_t value = 0;
    boost::shared_ptr<Node> next;
    boost::weak_ptr<Holder> holder;
    void write(vetra::io::OStream& out) const override { out << value << next << holder; }
    void read(vetra::io::IStream& in) override;
    static int alive;
    Node() { ++alive; }
    Node(const Node& other) : vetra::io::Object(), value(other.value) { ++alive; }
    ~Node() override { --alive; }
};

// Reads `take` u32 words whatever was written (for length checks).
struct Misreader : vetra::io::Object {
    static int take;
    void write(vetra::io::OStream& out) const override { out << std::uint32_t{1} << std::uint32_t{2}; }
    void read(vetra::io::IStream& in) override {
        std::uint32_t word = 0;
        for (int i = 0; i < take; ++i) in >> word;
    }
};

// Refers to itself through a raw pointer.
struct SelfRef : vetra::io::Object {
    SelfRef* self = nullptr;
    void write(vetra::io::OStream& out) const override { out.write_object(self); }
    void read(vetra::io::IStream& in) override { in.read_object(self); }
};

constexpr const char* node_name = "class vetra::test::Node";
constexpr const char* misreader_name = "class vetra::test::Misreader";
constexpr const char* selfref_name = "class vetra::test::SelfRef";

}  // namespace streamtest
