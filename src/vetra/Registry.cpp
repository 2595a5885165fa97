/*
 * Tracks object identities and factory names while object references are written to or read from a
 * stream, in two encodings. Writing a reference emits a tag: 0 for null, 1 for an unshared object,
 * the identity of an object already written, or a new identity followed by its factory. Reading
 * mirrors this and reports whether an object body follows. Factories are numbered from 1 in
 * first-written order, so later references carry only the number. Registry2 marks a new name with
 * a leading 0, while Registry1 marks a known number with a leading 0; errors are logged and set
 * failbit with an error object.
 */
#include "vetra/Registry.h"

#include <cstdio>
#include <cstring>

#include "vetra/AbstractFactory.h"
#include "vetra/Exception.h"
#include "vetra/Stream.h"
#include "vetra/StreamLog.h"

namespace vetra::io {

namespace {

using streamlog::Kind;

// Writes the subclass's own text first, truncated to fit, then lets the base ErrorInfo format
// append after it; the qualified call avoids recursing into the override. snprintf reports the
// untruncated length, so the count is capped at size-1.
int format_with_base(const ErrorInfo& info, const std::string& own, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    int used = std::snprintf(buffer, static_cast<std::size_t>(size), "%s", own.c_str());
    if (used < 0) used = 0;
    if (used > size - 1) used = size - 1;
    return used + info.ErrorInfo::format(buffer + used, size - used);
}

}  // namespace

std::size_t FactoryNameHash::operator()(const std::string& name) const {
    std::uint32_t hash = 0x811C9DC5u;
    for (char c : name) {
        hash *= 16777619u;
        // Characters above 127 are sign-extended before the XOR, so they change the upper bits as
        // well; the empty name hashes to the starting value.
        hash ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    }
    return hash;
}

int InvalidFactoryNameLengthError::format(char* buffer, int size) const {
    return format_with_base(*this, "Invalid factory name length (" + std::to_string(length_) + ").",
                            buffer, size);
}

int InvalidFactoryIdError::format(char* buffer, int size) const {
    return format_with_base(*this,
                            "Invalid factory id (" + std::to_string(number_) +
                                ") while loading object. There are " + std::to_string(count_) +
                                " factories loaded at this time.",
                            buffer, size);
}

void Registry::reset() {
    // Forgets both object identities and factory numbers, so the next stream starts again from
    // identity 2 and factory number 1.
    clear_objects();
    clear_factories();
}

void BasicRegistry::clear_objects() {
    read_identities_.clear();
    written_objects_.clear();
    // Tags 0 and 1 mean null and unshared, so identities of shared objects start at 2.
    next_identity_ = 2;
}

void BasicRegistry::clear_factories() {
    factories_read_.clear();
    numbers_written_.clear();
}

bool BasicRegistry::write_object_ref(OStream& out, const void* object, const char* factory_name,
                                     bool unshared) {
    std::uint32_t tag = 1;
    bool known = false;
    if (!unshared) {
        if (!object) {
            tag = 0;
        } else {
            auto it = written_objects_.find(object);
            known = it != written_objects_.end();
            tag = known ? it->second : next_identity_;
        }
    }
    out.write_u32(tag);
    // A failed tag write returns before any registry state changes.
    if (out.state() & failbit) return false;
    if (!unshared && (!object || known)) return false;
    if (!write_factory(out, factory_name)) return false;
    // Recorded before the body, so a reference from inside it is a bare tag.
    if (!unshared) written_objects_.emplace(object, next_identity_++);
    return true;
}

// Returns true when a body follows, that is for tag 1 or an unseen identity. A known identity
// fills slot.entry and returns false; tag 0 or a failed read also return false and leave tag at 0.
bool BasicRegistry::read_object_ref(IStream& in, ReadSlot& slot, std::uint32_t& tag) {
    tag = 0;
    std::uint32_t value = 0;
    if (!in.read_u32(value) || value == 0) return false;
    tag = value;
    if (value != 1) {
        auto it = read_identities_.find(value);
        if (it != read_identities_.end()) {
            slot.entry = it->second;
            return false;
        }
    }
    // A slot that already names a factory keeps it; the stream's factory field is still read to
    // move past it, without requiring the factory to be known.
    const bool must_find = slot.factory == nullptr;
    AbstractFactory* factory = read_factory(in, must_find);
    if (must_find) slot.factory = factory;
    return true;
}

void BasicRegistry::add_read_object(const ReadEntry& entry, std::uint32_t tag) {
    // Tag 1 marks an unshared object that is never referred to again, so it is not stored.
    if (tag != 1) read_identities_[tag] = entry;
}

void BasicRegistry::remove_read_object(std::uint32_t tag) {
    if (tag != 1) read_identities_.erase(tag);
}

// Returns true for any non-null reference; a known identity has no factory field to skip, while
// tag 1 or an unseen identity is followed by one.
bool BasicRegistry::skip_object_ref(IStream& in) {
    std::uint32_t value = 0;
    if (!in.read_u32(value) || value == 0) return false;
    if (read_identities_.count(value)) return true;
    read_factory(in, false);
    return true;
}

// Returns the stored number of a known name, or else size+1, the number store_name would give
// next; callers tell the two apart by comparing with the current count.
std::uint32_t BasicRegistry::number_for(const std::string& name) const {
    auto it = numbers_written_.find(name);
    if (it != numbers_written_.end()) return it->second;
    return static_cast<std::uint32_t>(numbers_written_.size() + 1);
}

void BasicRegistry::store_name(const std::string& name) {
    const std::uint32_t number = static_cast<std::uint32_t>(numbers_written_.size() + 1);
    numbers_written_.emplace(name, number);
}

// Each name read successfully takes the next slot in factories_read_, even when no factory
// matches, so numbered references stay aligned with the writer's order. A missing factory is only
// warned about when it was required.
AbstractFactory* BasicRegistry::read_name(IStream& in, std::uint32_t length, bool must_find) {
    if (length == 0 || length > max_factory_name_length) {
        streamlog::io(Kind::Error, "Invalid factory name length (" + std::to_string(length) + ").");
        InvalidFactoryNameLengthError error(length);
        in.setstate(failbit, &error);
        return nullptr;
    }
    std::string name(length, '\0');
    if (!in.read(name.data(), length)) {
        streamlog::io(Kind::Error, "Reading factory name failed.");
        return nullptr;
    }
    AbstractFactory* factory = find_factory(name);
    factories_read_.push_back(factory);
    if (!factory && must_find) {
        streamlog::io(Kind::Warning, "`" + name + "' factory not found.");
        return nullptr;
    }
    return factory;
}

AbstractFactory* BasicRegistry::factory_number(IStream& in, std::uint32_t number) {
    // Numbers are 1-based. Example: with three names read, 3 maps to index 2, while 0 or 4 set
    // failbit.
    if (number >= 1 && number <= factories_read_.size()) return factories_read_[number - 1];
    const auto count = static_cast<std::uint32_t>(factories_read_.size());
    streamlog::io(Kind::Error, "Invalid factory id (" + std::to_string(number) +
                                   ") while loading object. There are " + std::to_string(count) +
                                   " factories loaded at the time.");
    InvalidFactoryIdError error(number, count);
    in.setstate(failbit, &error);
    return nullptr;
}

// A known name is written as its number alone. A new name is written as 0, its length and its
// bytes, and its number is recorded only after the bytes are out, so a failed write leaves the
// numbering unchanged. An empty name that was never stored throws.
bool Registry2::write_factory(OStream& out, const char* name) {
    const std::string text(name ? name : "");
    const std::uint32_t number = number_for(text);
    if (number <= numbers_written_.size()) {
        out.write_u32(number);
        if (out.state() & failbit) {
            streamlog::io(Kind::Error, "Failed to write factory id.");
            return false;
        }
        return true;
    }
    if (text.empty()) {
        report_and_throw(SourceLocation{"Registry2", 45, "vetra::io::Registry2::write_factory"},
                         Exception("Invalid attempt to store empty factory name."));
    }
    out.write_u32(0);
    out.write_u32(static_cast<std::uint32_t>(text.size()));
    if (out.usable() && out.write(text.data(), text.size())) {
        store_name(text);
        return true;
    }
    streamlog::io(Kind::Error, "Failed to write factory name.");
    return false;
}

AbstractFactory* Registry2::read_factory(IStream& in, bool must_find) {
    std::uint32_t number = 0;
    if (!in.read_u32(number)) return nullptr;
    // A leading 0 announces a name; any other value is a factory number.
    if (number != 0) return factory_number(in, number);
    std::uint32_t length = 0;
    if (!in.read_u32(length)) {
        streamlog::io(Kind::Error, "Failed to read factory name length.");
        return nullptr;
    }
    return read_name(in, length, must_find);
}

// Markers are reversed here: a new name starts with its nonzero length, and a known one starts
// with 0 followed by its number.
bool Registry1::write_factory(OStream& out, const char* name) {
    const std::string text(name ? name : "");
    const std::uint32_t number = number_for(text);
    if (number > numbers_written_.size()) {
        if (text.empty()) {
            report_and_throw(SourceLocation{"Registry1", 43, "vetra::io::Registry1::write_factory"},
                             Failure("Invalid attempt to store empty factory name."));
        }
        out.write_u32(static_cast<std::uint32_t>(text.size()));
        if (out.usable() && out.write(text.data(), text.size())) {
            store_name(text);
            return true;
        }
        streamlog::io(Kind::Error, "Failed to write factory name.");
        return false;
    }
    out.write_u32(0);
    out.write_u32(number);
    if (out.state() & failbit) {
        streamlog::io(Kind::Error, "Failed to write factory id.");
        return false;
    }
    return true;
}

AbstractFactory* Registry1::read_factory(IStream& in, bool must_find) {
    std::uint32_t length = 0;
    if (!in.read_u32(length)) return nullptr;
    // A nonzero first word is the name's length, so names cannot be empty in this encoding; 0
    // introduces a factory number.
    if (length != 0) return read_name(in, length, must_find);
    std::uint32_t number = 0;
    if (!in.read_u32(number)) {
        streamlog::io(Kind::Error, "Failed to read factory id.");
        return nullptr;
    }
    return factory_number(in, number);
}

}  // namespace vetra::io
