#pragma once
// Binary object streams. A stream file starts with the 17 bytes
// "vetra::io::Stream" and a u32 flag word; then the owner's items follow.
// Every value is little-endian fixed-width whatever the host: 4-byte integers,
// 8-byte integers, bool as one byte, a string as a u32 length and its bytes.
// Objects are stored by reference with their class name (see read_object and
// write_object), shared pointers with their sharing (SharedObject.h), and
// containers with a u32 count (ContainerStream.h).
//
// Failures set state bits; a bit in the exception mask (default 13: bad, fail,
// lost) throws vetra::io::Failure. A stream whose fail bit is set refuses
// further reads loudly and further writes quietly.
//
// Reading is safe against damaged or hostile input: every length and count is
// checked against the bytes left before anything is allocated, the class of
// every object read is checked against the type asked for, and nesting depth
// is bounded.
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <type_traits>

#include "vetra/Exception.h"
#include "vetra/FileBuf.h"
#include "vetra/StreamObject.h"

namespace vetra {
class AbstractFactory;
}

namespace vetra::io {

class IStream;
class OStream;
class Registry;
class Registry1;
namespace stream {
class BoostRegistry;
class KeepAliveSet;
}  // namespace stream

// State bits.
constexpr std::uint32_t badbit = 1;
constexpr std::uint32_t eofbit = 2;
constexpr std::uint32_t failbit = 4;
// Data was dropped but the stream stays usable (a skipped object, an object
// length that could not be patched).
constexpr std::uint32_t lostbit = 8;
constexpr std::uint32_t default_exception_mask = badbit | failbit | lostbit;

// Stream flags (also the file header's word).
constexpr std::uint32_t flag_unused = 1;
// Each object body is preceded by its length.
constexpr std::uint32_t flag_object_lengths = 2;
// Opening neither writes nor checks the header.
constexpr std::uint32_t flag_no_header = 4;

// The 17 header bytes, without a terminating zero.
constexpr char header_text[] = "vetra::io::Stream";
constexpr int header_size = 17;

// Limit of nested objects on reading; deeper files are refused.
constexpr int max_object_depth = 200;

class Failure : public Exception {
public:
    // An empty or null text becomes "i/o error".
    explicit Failure(const char* text = nullptr);
    explicit Failure(const ErrorInfo& info);
    const char* type_name() const noexcept override;
};

class Stream {
public:
    // Always empty in this system.
    virtual std::string name() const;
    virtual ~Stream();

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::uint32_t state() const { return state_; }
    // True while the fail bit is clear (only that bit is tested).
    explicit operator bool() const { return (state_ & failbit) == 0; }
    // No bit other than lost is set.
    bool usable() const { return (state_ & ~lostbit) == 0; }

    // Adds bits (and bad without a buffer); throws when a bit is in the mask.
    // `info` describes the cause for the exception.
    void setstate(std::uint32_t bits, const ErrorInfo* info = nullptr);
    void clear();
    void exceptions(std::uint32_t mask);
    std::uint32_t exceptions() const { return mask_; }
    std::uint32_t flags() const { return flags_; }

    // The registry in use; an owned Registry2 is made on first use.
    Registry& registry();
    // Installs a registry that the stream does not own.
    void set_registry(Registry* registry);

    stream::BoostRegistry& boost_registry();
    stream::KeepAliveSet& keep_alive();

    [[noreturn]] void throw_failure_(const ErrorInfo* info);

    std::streambuf* rdbuf() const { return buffer_; }

protected:
    explicit Stream(std::streambuf* buffer = nullptr, Registry* registry = nullptr);

    // Sets the byte buffer; `extended` is the same buffer when it can report
    // its name and errors.
    void attach_buffer(std::streambuf* buffer, StreamBufEx* extended);
    // Frees the shared-pointer records of the file in progress.
    void free_shared_records();
    // Forgets the records of the file in progress (on close).
    void reset_file_state();
    // Records a failure with a fixed message (kept alive for the throw).
    void fail_with(const char* message);
    // Closes the file if open, takes the mask and opens the file anew; false
    // (with the failure recorded) when it cannot be opened.
    bool reopen_file(FileBuf& file, const char* path, int mode, std::uint32_t mask);

    std::string name_;
    std::streambuf* buffer_ = nullptr;
    StreamBufEx* extended_ = nullptr;
    Registry* registry_ = nullptr;
    bool owns_registry_ = false;
    std::uint32_t state_ = 0;
    std::uint32_t mask_ = default_exception_mask;
    std::uint32_t flags_ = flag_object_lengths;
    std::unique_ptr<stream::BoostRegistry> boost_;
    std::unique_ptr<stream::KeepAliveSet> keep_alive_;
    int depth_ = 0;

    friend class IStream;
    friend class OStream;
};

class IStream : public virtual Stream {
public:
    explicit IStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~IStream() override;

    // Reads exactly n bytes; fewer set eof and fail. Returns success.
    bool read(void* address, std::size_t n);
    // Reads up to n bytes; fewer set eof, none sets eof and fail.
    std::size_t read_some(void* address, std::size_t n);
    // Input position, or -1 when failed or the buffer cannot tell.
    std::int64_t tell();
    bool seek(std::int64_t position);
    // Checks the header; a file without one is read as the legacy form.
    void read_header();

    // Bytes left in the input, or -1 when the buffer cannot tell.
    std::int64_t bytes_left();
    // Fails the stream (with `what` as the message) unless `count` items of at
    // least `item_size` bytes each can still be in the input.
    bool check_available(std::uint64_t count, std::uint64_t item_size, const char* what);

    // Reads exactly n bytes into `out`; when the bytes left are unknown the
    // memory grows with what arrives. False on failure.
    bool read_growing(std::string& out, std::uint32_t n);

    // Reads the u32 of a plain value, length or count; false on failure.
    bool read_u32(std::uint32_t& value);

    // Reads one object record. The caller owns a new object; a second
    // reference to an identity returns the same object; an object of an
    // unknown class is skipped (null, lost bit). `factory` overrides the one
    // that the record names.
    Object* read_object(AbstractFactory* factory = nullptr);
    // The same for an expected class: an object of another class fails the
    // stream, and a new one is then destroyed.
    template <class T>
    IStream& read_object(T*& out) {
        out = nullptr;
        bool created = false;
        std::uint32_t tag = 0;
        Object* object = read_object_impl(nullptr, false, &created, &tag);
        if (!object) return *this;
        out = dynamic_cast<T*>(object);
        if (!out) wrong_class(object, created, tag, false);
        return *this;
    }

    // Reads one shared plain value record; its memory comes from `factory`,
    // else from the current allocator (Allocator.h); null on failure. The
    // caller owns new memory.
    void* read_shared_value(AbstractFactory* factory = nullptr);

    // Read sentry: false (setting fail, which throws by the mask) unless the
    // stream is usable and has a buffer.
    bool sentry();

    // Shared-pointer support (SharedObject.h): reads an object that the
    // stream's BoostRegistry owns from its creation on.
    Object* read_owned_object();
    // Reads a shared value through `factory`; `created` tells a new one.
    void* read_shared_value_ex(AbstractFactory* factory, bool* created);
    // Fails the stream with a fixed message.
    void fail(const char* message) { fail_with(message); }

protected:
    IStream();

    Object* read_object_impl(AbstractFactory* factory, bool owned, bool* created,
                             std::uint32_t* tag_out);
    void skip_object(std::uint32_t tag);
    bool skip_forward(std::uint32_t length);
    void wrong_class(Object* object, bool created, std::uint32_t tag, bool owned);
    std::unique_ptr<Registry1> legacy_registry_;

    friend class Registry;
};

class OStream : public virtual Stream {
public:
    explicit OStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~OStream() override;

    // Writes n bytes (0 does nothing); fewer accepted set eof and fail.
    bool write(const void* address, std::size_t n);
    std::int64_t tell();
    bool seek(std::int64_t position);
    void write_header();

    void write_u32(std::uint32_t value);

    // Writes one object record under `factory_name` (the stored name of the
    // object's class). Later references to the same object write its tag only.
    void write_object(const Object* object, const char* factory_name, bool unshared = false);
    // The same under the stored name of the object's dynamic class.
    template <class T>
    OStream& write_object(const T* object) {
        write_object(static_cast<const Object*>(object), dynamic_name(object), false);
        return *this;
    }

    void write_shared_value(const void* address, std::uint32_t size, const char* type_name,
                            bool unshared = false);

    // Write sentry: false when the stream is not usable (silently), or when it
    // has no buffer (setting bad and fail).
    bool sentry();

    // The stored name of an object's dynamic class ("" when it has none).
    static const char* dynamic_name(const Object* object);

protected:
    OStream();
};

// File streams: the stream reads or writes its own FileBuf.
class FStreamMixin {
public:
    FileBuf& filebuf() { return filebuf_; }
    bool is_open() const { return filebuf_.is_open(); }

protected:
    FileBuf filebuf_;
};

class IFStream : public IStream, public FStreamMixin {
public:
    IFStream();
    // Mode 1 is what the game uses; 0x21 (in, binary) is always added.
    IFStream(const char* path, int mode = 1, std::uint32_t mask = default_exception_mask);
    ~IFStream() override;

    void open(const char* path, int mode = 1, std::uint32_t mask = default_exception_mask);
    void close();
};

class OFStream : public OStream, public FStreamMixin {
public:
    OFStream();
    // Mode 18 (out, trunc) is what the game uses; 0x22 (out, binary) is added.
    OFStream(const char* path, int mode = 18, std::uint32_t mask = default_exception_mask);
    ~OFStream() override;

    void open(const char* path, int mode = 18, std::uint32_t mask = default_exception_mask);
    // Writes out and closes. A lost write-out sets bad and fail (throwing by
    // the mask); the destructor closes as well but cannot report it, so savers
    // call close before they trust the file.
    void close();
};

// Plain values. Note that long and std::size_t are the 8-byte forms on this
// host: cast counts and sizes to std::uint32_t for the 4-byte form.
OStream& operator<<(OStream& out, std::int32_t value);
OStream& operator<<(OStream& out, std::uint32_t value);
OStream& operator<<(OStream& out, std::int64_t value);
OStream& operator<<(OStream& out, std::uint64_t value);
OStream& operator<<(OStream& out, bool value);
// The IEEE bit patterns, 4 and 8 bytes.
OStream& operator<<(OStream& out, float value);
OStream& operator<<(OStream& out, double value);
OStream& operator<<(OStream& out, const std::string& value);
OStream& operator<<(OStream& out, const char* value);

IStream& operator>>(IStream& in, std::int32_t& value);
IStream& operator>>(IStream& in, std::uint32_t& value);
IStream& operator>>(IStream& in, std::int64_t& value);
IStream& operator>>(IStream& in, std::uint64_t& value);
IStream& operator>>(IStream& in, bool& value);
IStream& operator>>(IStream& in, float& value);
IStream& operator>>(IStream& in, double& value);
// A length of 0xFFFFFFFF reads as "".
IStream& operator>>(IStream& in, std::string& value);

// Enumerations travel as u32.
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
OStream& operator<<(OStream& out, E value) {
    return out << static_cast<std::uint32_t>(value);
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
IStream& operator>>(IStream& in, E& value) {
    std::uint32_t raw = 0;
    if (in.read_u32(raw)) value = static_cast<E>(static_cast<std::underlying_type_t<E>>(raw));
    return in;
}

// One byte.
void write_byte(OStream& out, bool value);
void write_byte(OStream& out, std::uint8_t value);
void read_byte(IStream& in, bool& value);
void read_byte(IStream& in, std::uint8_t& value);

}  // namespace vetra::io
