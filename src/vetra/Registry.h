#pragma once
// The per-file registries of an object stream. A registry writes and reads the
// identity tag before every object, remembers what was already written or
// read so that a second reference is a bare tag, and numbers class names so
// that each is stored once per file.
//
// Identity tags (u32): 0 null, 1 an object without identity, anything else an
// identity. Writers number identities per file from 2 (never addresses).
// Factory references: Registry2 (current) writes a known name as its number
// and a new one as 0, length, bytes; Registry1 (legacy, read-only in practice)
// writes a new name as length, bytes and a known one as 0, number.
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vetra/ErrorInfo.h"

namespace vetra {
class AbstractFactory;
}

namespace vetra::io {

class IStream;
class OStream;
class Object;

// Longest factory name a reader accepts.
constexpr std::uint32_t max_factory_name_length = 4096;

// What a read identity stands for.
struct ReadEntry {
    enum class Kind : std::uint8_t {
        Skipped,  // an object of an unknown class: reads as null
        Object,   // `address` is the io::Object
        Value,    // `address` is a shared plain value
    };
    Kind kind = Kind::Skipped;
    void* address = nullptr;
    // For values: what made them (the factory's value_type), null for raw memory.
    const std::type_info* value_type = nullptr;

    Object* object() const {
        return kind == Kind::Object ? static_cast<Object*>(address) : nullptr;
    }
};

// The object slot of read_object_ref: the remembered entry of a known tag, and
// the factory (given by the caller beforehand, else found from the name).
struct ReadSlot {
    ReadEntry entry;
    AbstractFactory* factory = nullptr;
};

// 32-bit FNV-1 over the name's bytes taken as signed chars.
struct FactoryNameHash {
    std::size_t operator()(const std::string& name) const;
};

class Registry {
public:
    explicit Registry(std::uint32_t identity_size = 4) : identity_size_(identity_size) {}
    virtual ~Registry() = default;

    virtual void reset();
    virtual void clear_objects() = 0;
    virtual void clear_factories() = 0;
    // Writes the tag and, when a body must follow, the factory reference;
    // returns whether the body must follow.
    virtual bool write_object_ref(OStream& out, const void* object, const char* factory_name,
                                  bool unshared) = 0;
    // Reads the tag and, on a first occurrence, the factory reference; returns
    // whether a body follows. `tag` is 0 for null or a failed read.
    virtual bool read_object_ref(IStream& in, ReadSlot& slot, std::uint32_t& tag) = 0;
    virtual void add_read_object(const ReadEntry& entry, std::uint32_t tag) = 0;
    virtual void remove_read_object(std::uint32_t tag) = 0;
    virtual bool skip_object_ref(IStream& in) = 0;

    std::uint32_t identity_size() const { return identity_size_; }

private:
    std::uint32_t identity_size_;
};

class BasicRegistry : public Registry {
public:
    void clear_objects() override;
    void clear_factories() override;
    bool write_object_ref(OStream& out, const void* object, const char* factory_name,
                          bool unshared) override;
    bool read_object_ref(IStream& in, ReadSlot& slot, std::uint32_t& tag) override;
    void add_read_object(const ReadEntry& entry, std::uint32_t tag) override;
    void remove_read_object(std::uint32_t tag) override;
    bool skip_object_ref(IStream& in) override;

    virtual bool write_factory(OStream& out, const char* name) = 0;
    virtual AbstractFactory* read_factory(IStream& in, bool must_find) = 0;

    std::size_t factories_read() const { return factories_read_.size(); }

protected:
    // The number a name gets or has for writing.
    std::uint32_t number_for(const std::string& name) const;
    void store_name(const std::string& name);
    // Reads a name of length n, looks it up and numbers it.
    AbstractFactory* read_name(IStream& in, std::uint32_t length, bool must_find);
    AbstractFactory* factory_number(IStream& in, std::uint32_t number);

    std::unordered_map<std::uint32_t, ReadEntry> read_identities_;
    std::vector<AbstractFactory*> factories_read_;
    // Written objects and the identity each was given.
    std::unordered_map<const void*, std::uint32_t> written_objects_;
    std::unordered_map<std::string, std::uint32_t, FactoryNameHash> numbers_written_;
    std::uint32_t next_identity_ = 2;
};

class Registry2 : public BasicRegistry {
public:
    bool write_factory(OStream& out, const char* name) override;
    AbstractFactory* read_factory(IStream& in, bool must_find) override;
};

class Registry1 : public BasicRegistry {
public:
    bool write_factory(OStream& out, const char* name) override;
    AbstractFactory* read_factory(IStream& in, bool must_find) override;
};

class InvalidFactoryNameLengthError : public ErrorInfo {
public:
    explicit InvalidFactoryNameLengthError(std::uint32_t length) : length_(length) {}
    int format(char* buffer, int size) const override;
    std::uint32_t length() const { return length_; }

private:
    std::uint32_t length_;
};

class InvalidFactoryIdError : public ErrorInfo {
public:
    InvalidFactoryIdError(std::uint32_t number, std::uint32_t count)
        : number_(number), count_(count) {}
    int format(char* buffer, int size) const override;

private:
    std::uint32_t number_;
    std::uint32_t count_;
};

}  // namespace vetra::io
