/*
 * Reads and writes a little-endian binary object format over a std::streambuf, recording failures
 * as state bits that throw Failure when they meet the exception mask. IStream and OStream move
 * bytes through sentry-checked read and write calls. Object and shared-value records go through
 * the stream's Registry, which turns repeated identities into tags, so one object is built or
 * written once however often it is referenced. File streams reopen their FileBuf, reset the
 * registry and shared-pointer records, and then read or write the header whose flag word decides
 * whether each object body carries a length. Reading checks lengths and counts against the bytes
 * left before allocating and bounds nesting depth.
 */
#include "vetra/Stream.h"

#include <algorithm>
#include <cstring>

#include "vetra/AbstractFactory.h"
#include "vetra/Allocator.h"
#include "vetra/Registry.h"
#include "vetra/SharedObject.h"
#include "vetra/StreamLog.h"

namespace vetra::io {

namespace {

using streamlog::Kind;

// Angle brackets are escaped so that a class name cannot break the tag-like trace lines. A null
// name gives "".
std::string escape_name(const char* name) {
    std::string out;
    for (const char* c = name ? name : ""; *c; ++c) {
        if (*c == '<') out += "&lt;";
        else if (*c == '>') out += "&gt;";
        else out += *c;
    }
    return out;
}

// Gives a printable class name for error messages, so that a null object or an unregistered class
// still yields text.
const char* name_or_unknown(const Object* object) {
    const char* name = object ? factory_name_of(*object) : nullptr;
    return name ? name : "an unregistered class";
}

// Two null types count as the same and one null as different; otherwise the type_info objects are
// compared by value, not by address.
bool same_type(const std::type_info* a, const std::type_info* b) {
    if (!a || !b) return a == b;
    return *a == *b;
}

}  // namespace

Object::~Object() = default;

// An empty text is replaced as well as a null one, so a Failure always carries a message.
Failure::Failure(const char* text) : Exception(text && *text ? text : "i/o error") {}

Failure::Failure(const ErrorInfo& info) : Exception(info) {}

const char* Failure::type_name() const noexcept { return "class vetra::io::Failure"; }

// ---------------------------------------------------------------- Stream

Stream::Stream(std::streambuf* buffer, Registry* registry)
    : buffer_(buffer), registry_(registry), state_(buffer ? 0 : badbit) {}

// Shared records are freed while the registry they may refer to still exists; only a registry made
// by registry() is deleted.
Stream::~Stream() {
    free_shared_records();
    if (owns_registry_) delete registry_;
}

std::string Stream::name() const { return std::string(); }

// Only the bad bit follows the buffer; other bits are kept, so attaching a buffer does not clear
// an earlier failure.
void Stream::attach_buffer(std::streambuf* buffer, StreamBufEx* extended) {
    buffer_ = buffer;
    extended_ = extended;
    state_ = buffer ? (state_ & ~badbit) : (state_ | badbit);
}

// A missing buffer re-adds bad on every call, so bad can never be cleared while there is no
// buffer. Throwing tests the whole state, not just the new bits, so an old bit that is in the mask
// throws again.
void Stream::setstate(std::uint32_t bits, const ErrorInfo* info) {
    state_ |= bits | (buffer_ ? 0u : badbit);
    if (state_ & mask_) throw_failure_(info);
}

// Unlike setstate, this can throw only when there is no buffer and bad is in the mask.
void Stream::clear() {
    state_ = buffer_ ? 0u : badbit;
    if (state_ & mask_) throw_failure_(nullptr);
}

// As with std::ios, a new mask throws at once if the current state already matches it.
void Stream::exceptions(std::uint32_t mask) {
    mask_ = mask;
    if (state_ & mask_) throw_failure_(nullptr);
}

// The Registry2 is made lazily and owned, so a stream given no registry still resolves tags;
// set_registry and the destructor delete it.
Registry& Stream::registry() {
    if (!registry_) {
        registry_ = new Registry2();
        owns_registry_ = true;
    }
    return *registry_;
}

// Records are freed before the switch because they belong to the file read or written under the
// old registry. The new registry is never owned by the stream.
void Stream::set_registry(Registry* registry) {
    if (registry == registry_) return;
    free_shared_records();
    if (owns_registry_) delete registry_;
    registry_ = registry;
    owns_registry_ = false;
}

stream::BoostRegistry& Stream::boost_registry() {
    if (!boost_) boost_ = std::make_unique<stream::BoostRegistry>();
    return *boost_;
}

stream::KeepAliveSet& Stream::keep_alive() {
    if (!keep_alive_) keep_alive_ = std::make_unique<stream::KeepAliveSet>();
    return *keep_alive_;
}

void Stream::free_shared_records() {
    keep_alive_.reset();
    boost_.reset();
}

// TextualErrorInfo lives on this frame, so the message stays valid while setstate builds and
// throws the exception.
void Stream::fail_with(const char* message) {
    TextualErrorInfo info(message);
    setstate(failbit, &info);
}

// When the cause has no text, the buffer's own name (or name_) is used as the description, so a
// bare failure still names its source.
void Stream::throw_failure_(const ErrorInfo* info) {
    TextualErrorInfo fallback("i/o error");
    const ErrorInfo* cause = info ? info : &fallback;
    std::string own;
    if (!cause->text() || !*cause->text()) own = extended_ ? extended_->name() : name_;
    ErrorInfo described(own.empty() ? nullptr : own.c_str(), cause);
    report_and_throw(SourceLocation{"stream", 75, "vetra::io::Stream::throw_failure_"},
                     Failure(described));
}

// ---------------------------------------------------------------- IStream

IStream::IStream(std::streambuf* buffer, Registry* registry) : Stream(buffer, registry) {
    // The cast is null for a plain streambuf. In that case bytes_left falls back to seeking and
    // throw_failure_ uses name_.
    extended_ = dynamic_cast<StreamBufEx*>(buffer);
}

IStream::IStream() = default;

// legacy_registry_ is destroyed before the virtual base Stream, so registry_ is detached here
// rather than left pointing at it during ~Stream.
IStream::~IStream() {
    if (registry_ && registry_ == legacy_registry_.get()) {
        free_shared_records();
        registry_ = nullptr;
    }
}

// Any bit other than lost refuses the read and sets fail, so with the default mask a read on a
// failed stream throws. This is the "loud" refusal, in contrast to OStream::sentry.
bool IStream::sentry() {
    if (state_ & ~lostbit) {
        setstate(failbit);
        return false;
    }
    if (!buffer_) {
        setstate(badbit | failbit);
        return false;
    }
    return true;
}

// A short read counts as failure. Example: asking for 4 bytes with 3 left sets eof and fail and
// returns false.
bool IStream::read(void* address, std::size_t n) {
    if (!sentry()) return false;
    std::streamsize got = 0;
    try {
        got = buffer_->sgetn(static_cast<char*>(address), static_cast<std::streamsize>(n));
    } catch (...) {
        // The bits are set directly, not through setstate, so the buffer's own exception is what
        // propagates instead of a Failure.
        state_ |= badbit | failbit;
        throw;
    }
    if (got < static_cast<std::streamsize>(n)) {
        setstate(eofbit | failbit);
        return false;
    }
    return true;
}

std::size_t IStream::read_some(void* address, std::size_t n) {
    if (!sentry()) return 0;
    std::streamsize got = 0;
    try {
        got = buffer_->sgetn(static_cast<char*>(address), static_cast<std::streamsize>(n));
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
    // A partial read is not a failure: 5 of 10 bytes sets only eof, and 0 of 10 sets eof and fail.
    if (got < static_cast<std::streamsize>(n)) setstate(got == 0 ? (eofbit | failbit) : eofbit);
    return static_cast<std::size_t>(got);
}

std::int64_t IStream::tell() {
    // A failed stream reports no position, and callers treat -1 as "position unknown".
    if (!buffer_ || (state_ & failbit)) return -1;
    try {
        return static_cast<std::int64_t>(buffer_->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
}

bool IStream::seek(std::int64_t position) {
    if (!buffer_ || (state_ & failbit) || position < 0) return false;
    try {
        return buffer_->pubseekpos(position, std::ios_base::in) != std::streampos(-1);
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
}

// Without the extended buffer, the end is found by seeking there and back. The position is
// restored before the end result is checked, so a failed end seek leaves the input where it was.
std::int64_t IStream::bytes_left() {
    if (!buffer_) return -1;
    if (extended_) return extended_->remaining();
    const auto here = buffer_->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here == std::streampos(-1)) return -1;
    const auto end = buffer_->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    buffer_->pubseekpos(here, std::ios_base::in);
    if (end == std::streampos(-1)) return -1;
    const std::int64_t left = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(here);
    return left > 0 ? left : 0;
}

// An unknown size (-1) or a zero item size passes, so the check only refuses what is known to be
// impossible. Dividing avoids overflow in count*item_size. Example: 10 items of 4 bytes with 30
// left gives 30/4 = 7 < 10, so it fails.
bool IStream::check_available(std::uint64_t count, std::uint64_t item_size, const char* what) {
    if (!usable()) return false;
    const std::int64_t left = bytes_left();
    if (left < 0 || item_size == 0) return true;
    if (count > static_cast<std::uint64_t>(left) / item_size) {
        fail_with(what);
        return false;
    }
    return true;
}

bool IStream::read_growing(std::string& out, std::uint32_t n) {
    out.clear();
    // When the bytes left are unknown, memory grows only with what arrives.
    constexpr std::uint32_t chunk = 64 * 1024;
    const std::int64_t left = bytes_left();
    // With a known size, check_available has already bounded n, so one allocation is used. Example
    // of the chunked path: n = 200000 with unknown size grows by 65536, 65536, 65536 and then 3392
    // bytes, stopping at the first short read.
    if (left >= 0 || n <= chunk) {
        out.resize(n);
        return read(out.data(), n);
    }
    while (out.size() < n) {
        const std::size_t at = out.size();
        const std::size_t step = std::min<std::size_t>(chunk, n - at);
        out.resize(at + step);
        if (!read(out.data() + at, step)) return false;
    }
    return true;
}

bool IStream::read_u32(std::uint32_t& value) {
    unsigned char b[4];
    if (!read(b, 4)) return false;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}

// A stream that cannot tell its position cannot patch object lengths, so they are turned off
// before the header decides.
void IStream::read_header() {
    const std::int64_t start = tell();
    if (start < 0) flags_ &= ~flag_object_lengths;
    if (registry_ && registry_ == legacy_registry_.get()) set_registry(nullptr);
    legacy_registry_.reset();
    set_registry(nullptr);

    // Probe four bytes with only bad throwing: a short file is legacy.
    const std::uint32_t saved_state = state_;
    const std::uint32_t saved_mask = mask_;
    mask_ = badbit;
    // With only bad in the mask, re-applying the old state throws only for bad, so a short legacy
    // file can fail the probe without raising Failure.
    setstate(saved_state);
    char probe[4] = {};
    read(probe, 4);
    const bool probed = (state_ & failbit) == 0;
    // The probe's eof and fail are discarded. The saved state returns and the caller's mask is
    // restored; only then is a matching state thrown.
    state_ = saved_state | (buffer_ ? 0u : badbit);
    mask_ = saved_mask;
    if (state_ & mask_) throw_failure_(nullptr);

    if (probed && std::memcmp(probe, header_text, 4) == 0) {
        char rest[header_size - 4];
        if (read_some(rest, sizeof rest) == sizeof rest &&
            std::memcmp(rest, header_text + 4, sizeof rest) == 0) {
            std::uint32_t word = 0;
            read_u32(word);
            if (usable()) {
                // The object-lengths flag is cleared before merging, so the file's word alone
                // decides whether bodies carry lengths.
                word &= ~flag_unused;
                flags_ &= ~flag_object_lengths;
                flags_ |= word;
                return;
            }
        }
    }

    // Anything that is not the full header is read as legacy: the probed bytes are given back by
    // seeking to start, and Registry1 interprets the records. When start was -1 the seek fails and
    // the stream fails with the legacy message.
    clear();
    legacy_registry_ = std::make_unique<Registry1>();
    set_registry(legacy_registry_.get());
    flags_ &= ~flag_object_lengths;
    if (!seek(start)) {
        TextualErrorInfo info("Failed to open legacy stream.");
        setstate(failbit, &info);
    }
}

Object* IStream::read_object(AbstractFactory* factory) {
    return read_object_impl(factory, false, nullptr, nullptr);
}

Object* IStream::read_owned_object() { return read_object_impl(nullptr, true, nullptr, nullptr); }

namespace {
// Decrements on every exit of read_object_impl, including early returns and exceptions, so depth_
// always matches the bodies still being read.
struct DepthGuard {
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    int& depth_;
};
}  // namespace

Object* IStream::read_object_impl(AbstractFactory* factory, bool owned, bool* created,
                                  std::uint32_t* tag_out) {
    if (created) *created = false;
    Registry& reg = registry();
    ReadSlot slot;
    slot.factory = factory;
    std::uint32_t tag = 0;
    // When this returns false, no body follows: tag 0 is a null reference, and any other tag names
    // an identity already read.
    const bool body = reg.read_object_ref(*this, slot, tag);
    if (tag_out) *tag_out = tag;
    if (!body) {
        if (tag == 0) return nullptr;
        if (slot.entry.kind == ReadEntry::Kind::Value) {
            fail_with("An object reference names a shared value.");
            return nullptr;
        }
        return slot.entry.object();
    }
    AbstractFactory* maker = slot.factory;
    // No factory means the class is unknown, so the record is stepped over and the lost bit marks
    // the data dropped.
    if (!maker) {
        skip_object(tag);
        return nullptr;
    }
    if (!maker->makes_objects()) {
        fail_with("An object reference names a factory of plain values.");
        return nullptr;
    }
    // Bodies nest on the call stack: a hostile file must not exhaust it.
    DepthGuard depth(depth_);
    // The guard is constructed before the test, so depth_ counts this body. The 201st nested body
    // fails.
    if (depth_ > max_object_depth) {
        fail_with("Objects are nested too deeply.");
        return nullptr;
    }
    std::uint32_t length = 0;
    std::int64_t start = -1;
    const bool with_length = (flags_ & flag_object_lengths) != 0;
    if (with_length) {
        if (!read_u32(length)) return nullptr;
        // The stated length is checked before create_obj, so a huge length in a short file fails
        // without building anything.
        if (!check_available(length, 1, "Object longer than the data left.")) return nullptr;
        start = tell();
    }
    Object* object = static_cast<Object*>(maker->create_obj());
    // An owned object goes to the BoostRegistry at once, so on failure it is released there
    // instead of through the factory.
    if (owned) boost_registry().adopt(object);
    try {
        ReadEntry entry;
        entry.kind = ReadEntry::Kind::Object;
        entry.address = object;
        // Before the body, so references from inside it resolve to it.
        reg.add_read_object(entry, tag);
        object->read(*this);
        if (with_length) {
            const std::int64_t consumed = tell() - start;
            // Example: a length of 20 with 24 bytes consumed logs "loaded more than must" and sets
            // bad and fail, because the following data is misaligned.
            if (consumed != static_cast<std::int64_t>(length)) {
                streamlog::main_error("Object: " + maker->name() + " - " +
                                      (consumed > static_cast<std::int64_t>(length)
                                           ? "loaded more than must"
                                           : "loaded less than must"));
                setstate(badbit | failbit);
            }
        }
    } catch (...) {
        // Removing the tag first keeps the registry from keeping the address of an object about to
        // be destroyed. A second exception here is swallowed so the original one propagates.
        try {
            reg.remove_read_object(tag);
        } catch (...) {
        }
        if (owned) boost_registry().forget(object);
        else maker->delete_obj(object);
        throw;
    }
    if (created) *created = true;
    return object;
}

// Without object lengths the body size is unknown, so the record cannot be stepped over.
void IStream::skip_object(std::uint32_t tag) {
    std::uint32_t length = 0;
    if (!read_u32(length)) return;
    if (!(flags_ & flag_object_lengths)) {
        streamlog::io(Kind::Error, "Failed to skip object.");
        setstate(failbit);
        return;
    }
    // The all-ones length is the placeholder write_object leaves when it could not patch the real
    // length.
    if (length == 0xFFFFFFFFu) {
        streamlog::io(Kind::Error, "Data length is not available for skipping.");
        setstate(failbit);
        return;
    }
    if (!skip_forward(length)) {
        streamlog::io(Kind::Error, "Seek failed while skipping data.");
        setstate(failbit);
        return;
    }
    // An empty entry is recorded under the tag, so later references to the skipped identity find a
    // record rather than an unknown tag.
    registry().add_read_object(ReadEntry{}, tag);
    streamlog::io(Kind::Warning, "Object skipped.");
    setstate(lostbit);
}

bool IStream::skip_forward(std::uint32_t length) {
    const std::int64_t left = bytes_left();
    // A jump past the known end is refused instead of seeking beyond the data.
    if (left >= 0 && static_cast<std::int64_t>(length) > left) return false;
    try {
        return buffer_->pubseekoff(static_cast<std::streamoff>(length), std::ios_base::cur,
                                   std::ios_base::in) != std::streampos(-1);
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
}

// Only an object this read just made and that no BoostRegistry owns is destroyed; a reused
// identity still belongs to whoever got it first.
void IStream::wrong_class(Object* object, bool created, std::uint32_t tag, bool owned) {
    const std::string message =
        std::string("Object of ") + name_or_unknown(object) + " is not of the class expected.";
    if (created && !owned) {
        registry().remove_read_object(tag);
        delete object;
    }
    fail_with(message.c_str());
}

void* IStream::read_shared_value(AbstractFactory* factory) {
    bool created = false;
    return read_shared_value_ex(factory, &created);
}

// When this returns null, created stays false, so the caller must not free anything.
void* IStream::read_shared_value_ex(AbstractFactory* factory, bool* created) {
    *created = false;
    Registry& reg = registry();
    ReadSlot slot;
    slot.factory = factory;
    std::uint32_t tag = 0;
    if (!reg.read_object_ref(*this, slot, tag)) {
        if (tag == 0) return nullptr;
        const ReadEntry& entry = slot.entry;
        if (entry.kind == ReadEntry::Kind::Skipped) return nullptr;
        // A reference returns the stored memory only when its recorded value type matches the
        // factory's. A value read without a factory matches only a null factory.
        if (entry.kind == ReadEntry::Kind::Value &&
            same_type(entry.value_type, factory ? &factory->value_type() : nullptr))
            return entry.address;
        fail_with("A shared value reference names an identity of another kind.");
        return nullptr;
    }
    AbstractFactory* maker = factory ? factory : slot.factory;
    // A value is never read into the memory of an object.
    if (maker && maker->makes_objects()) maker = nullptr;
    std::uint32_t size = 0;
    if (!read_u32(size)) return nullptr;
    void* memory = nullptr;
    if (maker) {
        // With a typed factory, the stored size must equal the type's size exactly before its
        // memory is made, so the read cannot overrun it.
        if (size != maker->value_size()) {
            fail_with("Stored size of a shared value differs from its type's size.");
            return nullptr;
        }
        memory = maker->create_obj();
    } else {
        if (!check_available(size, 1, "Shared value longer than the data left.")) return nullptr;
        // Read first, so that an unknown length never sizes the allocation.
        std::string staged;
        // The bytes are staged before Allocator::allocate, so the allocation is sized only after
        // the data has actually arrived.
        if (!read_growing(staged, size) || !usable()) return nullptr;
        memory = Allocator::allocate(size);
        if (size) std::memcpy(memory, staged.data(), size);
    }
    // Memory is returned the same way it was obtained: factory memory goes back to the factory,
    // and raw memory goes to the Allocator.
    auto give_back = [&] {
        if (maker) maker->delete_obj(memory);
        else Allocator::free(memory);
    };
    if (maker) {
        try {
            read(memory, size);
        } catch (...) {
            give_back();
            throw;
        }
    }
    if (!usable()) {
        give_back();
        return nullptr;
    }
    ReadEntry entry;
    entry.kind = ReadEntry::Kind::Value;
    entry.address = memory;
    entry.value_type = maker ? &maker->value_type() : nullptr;
    // Only a fully read value is recorded, so a failed read leaves no tag pointing at freed
    // memory.
    reg.add_read_object(entry, tag);
    *created = true;
    return memory;
}

// The registry is reset rather than replaced, so one installed by set_registry stays in place for
// the next file.
void Stream::reset_file_state() {
    free_shared_records();
    if (registry_) registry_->reset();
}

// ---------------------------------------------------------------- OStream

OStream::OStream(std::streambuf* buffer, Registry* registry) : Stream(buffer, registry) {
    extended_ = dynamic_cast<StreamBufEx*>(buffer);
}

OStream::OStream() = default;

OStream::~OStream() = default;

// A failed stream drops writes silently, which is the "quiet" refusal; only a missing buffer
// raises bad and fail.
bool OStream::sentry() {
    if (state_ & ~lostbit) return false;
    if (!buffer_) {
        setstate(badbit | failbit);
        return false;
    }
    return true;
}

bool OStream::write(const void* address, std::size_t n) {
    // An empty write succeeds even on a failed stream, before sentry is consulted.
    if (n == 0) return true;
    if (!sentry()) return false;
    std::streamsize put = 0;
    try {
        put = buffer_->sputn(static_cast<const char*>(address), static_cast<std::streamsize>(n));
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
    if (put < static_cast<std::streamsize>(n)) {
        setstate(eofbit | failbit);
        return false;
    }
    return true;
}

std::int64_t OStream::tell() {
    if (!buffer_ || (state_ & failbit)) return -1;
    try {
        return static_cast<std::int64_t>(buffer_->pubseekoff(0, std::ios_base::cur, std::ios_base::out));
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
}

bool OStream::seek(std::int64_t position) {
    if (!buffer_ || (state_ & failbit) || position < 0) return false;
    try {
        return buffer_->pubseekpos(position, std::ios_base::out) != std::streampos(-1);
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
}

void OStream::write_header() {
    // Object lengths need a seekable output to patch, so a stream that cannot tell its position
    // writes a header without that flag.
    if (tell() < 0) flags_ &= ~flag_object_lengths;
    write(header_text, header_size);
    write_u32(flags_);
}

void OStream::write_u32(std::uint32_t value) {
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16),
                                static_cast<unsigned char>(value >> 24)};
    write(b, 4);
}

const char* OStream::dynamic_name(const Object* object) {
    if (!object) return "";
    const char* name = factory_name_of(*object);
    return name ? name : "";
}

// The registry writes the reference. When it returns false, the object was already written (or is
// null), and only the tag went out.
void OStream::write_object(const Object* object, const char* factory_name, bool unshared) {
    if (!registry().write_object_ref(*this, object, factory_name, unshared)) {
        streamlog::trace("<reference/>");
        return;
    }
    streamlog::trace("<object tag=\"" + escape_name(factory_name) + "\">");
    auto write_body = [&] {
        try {
            object->write(*this);
        } catch (...) {
            state_ |= badbit | failbit;
            throw;
        }
    };
    if (flags_ & flag_object_lengths) {
        const std::int64_t p0 = tell();
        // A placeholder length reserves 4 bytes, which are patched after the body. Example: p0 =
        // 100 and a 20-byte body give p1 = 124, so 124 - 100 - 4 = 20 is written back at 100.
        write_u32(0xFFFFFFFFu);
        if (!(state_ & failbit)) {
            write_body();
            const std::int64_t p1 = tell();
            if (p0 < 0 || p1 < 0 || !seek(p0)) {
                // When patching is impossible, the all-ones placeholder stays in the file;
                // skip_object refuses it and read_object_impl's length check does not apply to it.
                setstate(lostbit);
            } else {
                write_u32(static_cast<std::uint32_t>(p1 - p0 - 4));
                // After patching, the position must return to p1 or the next record would
                // overwrite this body.
                if (!(state_ & failbit) && !seek(p1)) setstate(failbit);
            }
        }
    } else {
        write_body();
    }
    streamlog::trace("</object>");
}

void OStream::write_shared_value(const void* address, std::uint32_t size, const char* type_name,
                                 bool unshared) {
    // Only the first occurrence writes the size and bytes; later ones are references.
    if (!registry().write_object_ref(*this, address, type_name, unshared)) return;
    write_u32(size);
    if (usable()) write(address, size);
}

// ---------------------------------------------------------------- file streams

bool Stream::reopen_file(FileBuf& file, const char* path, int mode, std::uint32_t mask) {
    if (file.is_open()) {
        file.close();
        reset_file_state();
    }
    clear();
    exceptions(mask);
    if (file.open(path, mode)) return true;
    // The path is attached to the buffer's error, so the Failure names the file that failed to
    // open.
    ErrorInfo info(path, file.error_info());
    setstate(failbit, &info);
    return false;
}

// The member FileBuf serves as both the plain and the extended buffer, so bytes_left and error
// names come from it.
IFStream::IFStream() : Stream(nullptr) { attach_buffer(&filebuf_, &filebuf_); }

IFStream::IFStream(const char* path, int mode, std::uint32_t mask) : IFStream() {
    open(path, mode, mask);
}

IFStream::~IFStream() = default;

void IFStream::open(const char* path, int mode, std::uint32_t mask) {
    // The header is read only after a successful open and only when flag_no_header is clear.
    if (reopen_file(filebuf_, path, mode | open_mode::in | open_mode::binary, mask) && !(flags_ & flag_no_header))
        read_header();
}

void IFStream::close() {
    filebuf_.close();
    reset_file_state();
}

OFStream::OFStream() : Stream(nullptr) { attach_buffer(&filebuf_, &filebuf_); }

OFStream::OFStream(const char* path, int mode, std::uint32_t mask) : OFStream() {
    open(path, mode, mask);
}

OFStream::~OFStream() = default;

void OFStream::open(const char* path, int mode, std::uint32_t mask) {
    if (reopen_file(filebuf_, path, mode | open_mode::out | open_mode::binary, mask) && !(flags_ & flag_no_header))
        write_header();
}

void OFStream::close() {
    const bool was_open = filebuf_.is_open();
    // Records are dropped whether or not the close worked.
    const bool closed = filebuf_.close() != nullptr;
    free_shared_records();
    if (registry_) registry_->reset();
    // A lost write-out must not pass for a saved file.
    if (was_open && !closed) {
        ErrorInfo info(nullptr, filebuf_.error_info());
        setstate(badbit | failbit, &info);
    }
}

// ---------------------------------------------------------------- plain values

namespace {

// Bytes go out least significant first. Example: 0x0102 writes 02 01 followed by six zero bytes.
void put_u64(OStream& out, std::uint64_t value) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
    out.write(b, 8);
}

// The value is only assigned after all 8 bytes arrive.
bool get_u64(IStream& in, std::uint64_t& value) {
    unsigned char b[8];
    if (!in.read(b, 8)) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return true;
}

}  // namespace

OStream& operator<<(OStream& out, std::int32_t value) {
    out.write_u32(static_cast<std::uint32_t>(value));
    return out;
}

OStream& operator<<(OStream& out, std::uint32_t value) {
    out.write_u32(value);
    return out;
}

OStream& operator<<(OStream& out, std::int64_t value) {
    put_u64(out, static_cast<std::uint64_t>(value));
    return out;
}

OStream& operator<<(OStream& out, std::uint64_t value) {
    put_u64(out, value);
    return out;
}

OStream& operator<<(OStream& out, bool value) {
    write_byte(out, value);
    return out;
}

OStream& operator<<(OStream& out, float value) {
    std::uint32_t bits;
    // memcpy copies the bit pattern without aliasing float as an integer.
    std::memcpy(&bits, &value, 4);
    out.write_u32(bits);
    return out;
}

OStream& operator<<(OStream& out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    put_u64(out, bits);
    return out;
}

OStream& operator<<(OStream& out, const std::string& value) {
    out.write_u32(static_cast<std::uint32_t>(value.size()));
    // After a failed length, the bytes are not written, so a reader is not fed text without its
    // length.
    if (!(out.state() & failbit)) out.write(value.data(), value.size());
    return out;
}

// A null pointer is written as an empty string.
OStream& operator<<(OStream& out, const char* value) { return out << std::string(value ? value : ""); }

// On a failed read every >> below leaves the destination unchanged.
IStream& operator>>(IStream& in, std::int32_t& value) {
    std::uint32_t raw = 0;
    if (in.read_u32(raw)) value = static_cast<std::int32_t>(raw);
    return in;
}

IStream& operator>>(IStream& in, std::uint32_t& value) {
    std::uint32_t raw = 0;
    if (in.read_u32(raw)) value = raw;
    return in;
}

IStream& operator>>(IStream& in, std::int64_t& value) {
    std::uint64_t raw = 0;
    if (get_u64(in, raw)) value = static_cast<std::int64_t>(raw);
    return in;
}

IStream& operator>>(IStream& in, std::uint64_t& value) {
    std::uint64_t raw = 0;
    if (get_u64(in, raw)) value = raw;
    return in;
}

IStream& operator>>(IStream& in, bool& value) {
    read_byte(in, value);
    return in;
}

IStream& operator>>(IStream& in, float& value) {
    std::uint32_t raw = 0;
    if (in.read_u32(raw)) std::memcpy(&value, &raw, 4);
    return in;
}

IStream& operator>>(IStream& in, double& value) {
    std::uint64_t raw = 0;
    if (get_u64(in, raw)) std::memcpy(&value, &raw, 8);
    return in;
}

IStream& operator>>(IStream& in, std::string& value) {
    std::uint32_t length = 0;
    if (!in.read_u32(length)) return in;
    if (length == 0xFFFFFFFFu) {
        value.clear();
        return in;
    }
    // The length is checked before anything is allocated. The text is read into a temporary and
    // swapped in, so value keeps its old content on failure.
    if (!in.check_available(length, 1, "String longer than the data left.")) return in;
    std::string text;
    if (!in.read_growing(text, length)) return in;
    value.swap(text);
    return in;
}

void write_byte(OStream& out, bool value) { write_byte(out, static_cast<std::uint8_t>(value ? 1 : 0)); }

void write_byte(OStream& out, std::uint8_t value) { out.write(&value, 1); }

// Any nonzero byte reads as true.
void read_byte(IStream& in, bool& value) {
    std::uint8_t raw = 0;
    if (in.read(&raw, 1)) value = raw != 0;
}

void read_byte(IStream& in, std::uint8_t& value) {
    std::uint8_t raw = 0;
    if (in.read(&raw, 1)) value = raw;
}

}  // namespace vetra::io
