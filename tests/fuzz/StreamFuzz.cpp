// libFuzzer target: arbitrary bytes read as an object-stream file holding a
// small graph of test classes (shared and weak pointers, strings, every
// container kind, objects and a value read by plain reference). Built with
// -DLUMARIS_FUZZ=ON under clang; see CMakeLists.txt here.
//
// Built with -DSTREAM_FUZZ_SEEDS it is instead a program that writes the seed
// corpus into the folder given as its argument.
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "vetra/AbstractFactory.h"
#include "vetra/Allocator.h"
#include "vetra/ContainerStream.h"
#include "vetra/FileBuf.h"
#include "vetra/Log.h"
#include "vetra/SharedObject.h"
#include "vetra/Stream.h"

namespace {

using namespace vetra::io;

enum class Kind : std::uint32_t { A = 1, B = 2 };

struct Rec {
    std::int32_t id = 0;
    std::string label;
};
OStream& operator<<(OStream& out, const Rec& r) { return out << r.id << r.label; }
IStream& operator>>(IStream& in, Rec& r) { return in >> r.id >> r.label; }

struct Leaf : Object {
    std::string name;
    std::vector<bool> bits;
    float weight = 0;
    void write(OStream& out) const override { out << name << bits << weight; }
    void read(IStream& in) override { in >> name >> bits >> weight; }
};

struct Hub;
std::set<Hub*>& live_hubs() {
    static std::set<Hub*> hubs;
    return hubs;
}

struct Hub : Object {
    std::int32_t n = 0;
    std::string text;
    boost::shared_ptr<Hub> child;
    boost::weak_ptr<Hub> parent;
    boost::shared_ptr<Leaf> leaf;
    std::list<boost::shared_ptr<Leaf>> leaves;
    std::vector<std::string> names;
    std::vector<Kind> kinds;
    std::set<std::string> tags;
    std::map<std::string, std::int32_t> scores;
    std::map<Kind, std::int32_t> goals;
    std::map<std::string, Rec> records;
    std::list<Rec> queue;

    Hub() { live_hubs().insert(this); }
    ~Hub() override { live_hubs().erase(this); }

    void write(OStream& out) const override {
        out << n << text << child << parent << leaf << leaves << names << kinds << tags << scores
            << goals << records << queue;
    }
    void read(IStream& in) override {
        in >> n >> text >> child >> parent >> leaf >> leaves >> names >> kinds >> tags >> scores >>
            goals >> records >> queue;
    }
};

struct Special : Hub {
    std::int64_t big = 0;
    void write(OStream& out) const override {
        Hub::write(out);
        out << big;
    }
    void read(IStream& in) override {
        Hub::read(in);
        in >> big;
    }
};

// Read by plain reference, not through shared pointers: the reader owns what
// the stream makes, so every one is tracked and the harness deletes the rest.
struct Solo;
std::set<Solo*>& live_solos() {
    static std::set<Solo*> solos;
    return solos;
}

struct Solo : Object {
    std::string text;
    Solo* peer = nullptr;  // not owned: any Solo of the file, itself included

    Solo() { live_solos().insert(this); }
    ~Solo() override { live_solos().erase(this); }
    void write(OStream& out) const override {
        out << text;
        out.write_object(peer);
    }
    void read(IStream& in) override {
        in >> text;
        in.read_object(peer);
    }
};

// Memory of shared values read without a factory, with its sizes, so that it
// can be written back and freed.
class TrackingAllocator : public vetra::Allocator {
public:
    std::map<void*, std::size_t> blocks;
    ~TrackingAllocator() override {
        for (auto& block : blocks) vetra::Allocator::do_free(block.first);
    }
    std::uint32_t size_of(const void* memory) const {
        auto it = blocks.find(const_cast<void*>(memory));
        return it == blocks.end() ? 0 : static_cast<std::uint32_t>(it->second);
    }

protected:
    void* do_allocate(std::size_t size) override {
        void* memory = vetra::Allocator::do_allocate(size);
        if (memory) blocks[memory] = size;
        return memory;
    }
    void do_free(void* memory) override {
        blocks.erase(memory);
        vetra::Allocator::do_free(memory);
    }
};

vetra::Factory<Leaf, 3> leaf_factory("class fuzz::Leaf");
vetra::Factory<Solo, 3> solo_factory("class fuzz::Solo");
vetra::Factory<Hub, 3> hub_factory("class fuzz::Hub");
vetra::Factory<Special, 3> special_factory("class fuzz::Special");

// An in-memory file under the stream's own file buffer.
class MemoryFile : public vetra::AbstractFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data, data + size) {}
    std::string data_;

protected:
    bool do_open(const char*, int) override { return true; }
    bool do_close() override { return true; }
    std::uint32_t do_size() override { return static_cast<std::uint32_t>(data_.size()); }
    bool do_flush() override { return true; }
    int do_read(void* buffer, int count) override {
        const int n = std::max(0, std::min(count, static_cast<int>(data_.size()) - position_));
        if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    int do_write(const void* bytes, int count) override {
        if (static_cast<std::size_t>(position_ + count) > data_.size())
            data_.resize(static_cast<std::size_t>(position_ + count));
        std::memcpy(&data_[static_cast<std::size_t>(position_)], bytes, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    int do_seek(int offset, int origin) override {
        const long base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<long>(data_.size());
        if (base + offset < 0 || base + offset > 0x7FFFFFFF) return -1;
        position_ = static_cast<int>(base + offset);
        return position_;
    }
    const vetra::ErrorInfo& do_error_info() const override { return error_; }

private:
    int position_ = 0;
    vetra::ErrorInfo error_;
};

struct Document {
    boost::shared_ptr<Hub> root;
    boost::weak_ptr<Hub> watcher;
    std::list<boost::shared_ptr<Leaf>> leaves;
    std::vector<bool> flags;
    std::set<std::string> tags;
    vetra::RefsHandle<Hub> handle;
    Solo* solo = nullptr;
    void* blob = nullptr;
    std::uint32_t blob_size = 0;
};

[[maybe_unused]] void read_document(IStream& in, Document& doc,
                                    const TrackingAllocator* blocks = nullptr) {
    in >> doc.root >> doc.watcher >> doc.leaves >> doc.flags >> doc.tags >> doc.handle;
    in.read_object(doc.solo);
    doc.blob = in.read_shared_value();
    doc.blob_size = blocks ? blocks->size_of(doc.blob) : 0;
}

[[maybe_unused]] void write_document(OStream& out, const Document& doc) {
    out << doc.root << doc.watcher << doc.leaves << doc.flags << doc.tags << doc.handle;
    out.write_object(doc.solo);
    out.write_shared_value(doc.blob, doc.blob_size, "blob");
}

// Objects kept alive only by a cycle that a hostile file made: clear their
// pointers so that every object goes.
[[maybe_unused]] void break_cycles() {
    std::vector<boost::shared_ptr<void>> doomed;
    for (Hub* hub : live_hubs()) {
        doomed.push_back(hub->child);
        hub->child.reset();
        doomed.push_back(hub->leaf);
        hub->leaf.reset();
        for (auto& leaf : hub->leaves) doomed.push_back(leaf);
        hub->leaves.clear();
    }
    doomed.clear();
}

}  // namespace

#ifndef STREAM_FUZZ_SEEDS

std::string written(const Document& doc) {
    std::stringbuf buf(std::ios_base::out | std::ios_base::binary);
    OStream out(&buf);
    out.write_header();
    write_document(out, doc);
    return out.state() == 0 ? buf.str() : std::string("write failed");
}

bool read_back(const std::string& data, Document& doc, const TrackingAllocator& blocks) {
    std::stringbuf buf(data, std::ios_base::in | std::ios_base::binary);
    try {
        IStream in(&buf);
        in.read_header();
        read_document(in, doc, &blocks);
        return in.state() == 0;
    } catch (const Failure&) {
        return false;
    }
}

// Every channel shut, as the game starts (the settings file may open them).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vetra::set_global_log_level(7, -2147483647);
    return 0;
}

// A buffer that cannot seek: the bytes left are unknown to the stream.
class PipeBuf : public std::streambuf {
public:
    PipeBuf(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data), size) {
        setg(data_.data(), data_.data(), data_.data() + data_.size());
    }

private:
    std::string data_;
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the exception mask (bits 0-1) and the buffer (bits
    // 2-3: the file buffer, a string buffer, a buffer that cannot seek); the
    // rest is the file.
    static const std::uint32_t masks[] = {13, 5, 1, 0};
    const std::uint32_t mask = masks[data[0] & 3];
    const int kind = (data[0] >> 2) & 3;
    TrackingAllocator blocks;
    {
        MemoryFile file(data + 1, size - 1);
        file.open("fuzz", vetra::open_mode::in | vetra::open_mode::binary);
        BasicFileBuf filebuf;
        filebuf.set_file(&file);
        std::stringbuf stringbuf(std::string(reinterpret_cast<const char*>(data + 1), size - 1),
                                 std::ios_base::in | std::ios_base::binary);
        PipeBuf pipebuf(data + 1, size - 1);
        std::streambuf* buffers[] = {&filebuf, &stringbuf, &pipebuf, &filebuf};
        std::streambuf& buf = *buffers[kind];
        Document doc;
        bool read_cleanly = false;
        try {
            IStream in(&buf);
            in.exceptions(mask);
            in.read_header();
            read_document(in, doc, &blocks);
            read_cleanly = in.state() == 0;
        } catch (const Failure&) {
        }
        // Whatever was read is usable after the stream has gone, and a clean
        // read writes back to a file that reads and writes back the same.
        if (read_cleanly) {
            const std::string once = written(doc);
            Document again;
            if (!read_back(once, again, blocks)) __builtin_trap();
            if (written(again) != once) __builtin_trap();
        }
    }
    break_cycles();
    if (!live_hubs().empty()) __builtin_trap();
    const std::set<Solo*> solos = live_solos();
    for (Solo* solo : solos) delete solo;
    return 0;
}

#else

#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    auto save = [&](const std::string& name, char mask, const Document& doc) {
        std::stringbuf buf(std::ios_base::out | std::ios_base::binary);
        OStream out(&buf);
        out.write_header();
        write_document(out, doc);
        std::ofstream file(folder + "/" + name, std::ios::binary);
        file << mask << buf.str();
    };
    Document empty;
    save("empty", 0, empty);

    Document full;
    full.root = boost::make_shared<Special>();
    full.root->n = 3;
    full.root->text = "root";
    full.root->child = boost::make_shared<Hub>();
    full.root->child->parent = full.root;
    full.root->leaf = boost::make_shared<Leaf>();
    full.root->leaf->bits = {true, false};
    full.root->leaves = {full.root->leaf, boost::make_shared<Leaf>()};
    full.root->names = {"a", "bc"};
    full.root->kinds = {Kind::A, Kind::B};
    full.root->tags = {"t"};
    full.root->scores = {{"s", 1}};
    full.root->goals = {{Kind::B, 2}};
    full.root->records = {{"r", {1, "one"}}};
    full.root->queue = {{2, "two"}};
    full.watcher = full.root->child;
    full.leaves = full.root->leaves;
    full.flags = {true, true, false};
    full.tags = {"x", "y"};
    Solo first, second;
    first.text = "first";
    first.peer = &second;
    second.peer = &first;
    full.solo = &first;
    static std::uint32_t blob = 0x01020304u;
    full.blob = &blob;
    full.blob_size = 4;
    save("graph", 0, full);
    save("graph-lost-allowed", 1, full);
    return 0;
}

#endif
