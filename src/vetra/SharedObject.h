#pragma once
// Shared and weak pointers on object streams. A pointer is stored as two
// records: the object record of what it points to (Stream.h), then a shared
// value record for its count pair, named "long", 4 bytes, always 0. Reading
// gives every pointer that shared an object when written one shared object
// again.
//
// While reading, the stream's BoostRegistry owns each object from the moment
// it is made (so a failure half-way never leaks or frees it twice); readers
// get shared pointers that share that owner, and the registry lets go when the
// stream is closed. An object first met through a weak pointer stays alive
// until then too (the keep-alive set).
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "vetra/AbstractFactory.h"
#include "vetra/Stream.h"

namespace vetra {

struct PtrRefsData {
    std::int32_t use_count = 0;
    std::int32_t weak_count = 0;
};

// A count pair of a RefsHandle.
class PtrRefs : public PtrRefsData {
public:
    // Destroys the object that the counts belong to.
    virtual void dispose() = 0;
    // Deletes the pair itself.
    virtual void destroy() { delete this; }
    virtual ~PtrRefs() = default;
    // The object the counts belong to.
    virtual const void* pointer() const = 0;

    void add_ref() {
        ++use_count;
        ++weak_count;
    }
    void release() {
        if (--use_count < 1) dispose();
        release_weak();
    }
    void release_weak() {
        if (--weak_count < 1) destroy();
    }
};

template <class T>
struct CheckedDeleter {
    void operator()(T* p) const {
        static_assert(sizeof(T) > 0, "complete type needed");
        delete p;
    }
};

template <class P, class D>
class PtrRefsImpl;

template <class T, class D>
class PtrRefsImpl<T*, D> : public PtrRefs {
public:
    explicit PtrRefsImpl(T* p) : ptr_(p) {}
    void dispose() override {
        if (ptr_) deleter_(ptr_);
        ptr_ = nullptr;
    }
    const void* pointer() const override { return ptr_; }

private:
    T* ptr_;
    D deleter_;
};

// The library's own counted handle: an object pointer and its count pair.
template <class T>
class RefsHandle {
public:
    RefsHandle() = default;
    RefsHandle(const RefsHandle& other) : ptr_(other.ptr_), refs_(other.refs_) {
        if (refs_) refs_->add_ref();
    }
    RefsHandle& operator=(const RefsHandle& other) {
        RefsHandle copy(other);
        std::swap(ptr_, copy.ptr_);
        std::swap(refs_, copy.refs_);
        return *this;
    }
    ~RefsHandle() { reset(); }

    void reset() {
        PtrRefs* refs = refs_;
        ptr_ = nullptr;
        refs_ = nullptr;
        if (refs) refs->release();
    }
    // Holds p with the given pair (one more reference), or with a new pair.
    void assign(T* p, PtrRefs* refs) {
        if (p == ptr_) return;
        reset();
        if (!p) return;
        if (!refs) refs = new PtrRefsImpl<T*, CheckedDeleter<T>>(p);
        ptr_ = p;
        refs_ = refs;
        refs_->add_ref();
    }
    void reset(T* p) { assign(p, nullptr); }
    // Gives back only the weak reference (the object is not disposed).
    void release_weak_only() {
        PtrRefs* refs = refs_;
        ptr_ = nullptr;
        refs_ = nullptr;
        if (refs) refs->release_weak();
    }

    T* get() const { return ptr_; }
    PtrRefs* refs() const { return refs_; }
    bool operator==(const T* p) const { return ptr_ == p; }

    // Shares `refs` with one more reference.
    RefsHandle(T* p, PtrRefs* refs) : ptr_(p), refs_(refs) {
        if (refs_) refs_->add_ref();
    }

private:
    T* ptr_ = nullptr;
    PtrRefs* refs_ = nullptr;
};

template <class T, class U>
RefsHandle<T> static_refs_cast(const RefsHandle<U>& handle) {
    return RefsHandle<T>(static_cast<T*>(handle.get()), handle.refs());
}

// Sets a pair's use count to 0 for its lifetime.
class UseCountGuard {
public:
    explicit UseCountGuard(PtrRefs* refs) : refs_(refs), saved_(refs ? refs->use_count : 0) {
        if (refs_) refs_->use_count = 0;
    }
    ~UseCountGuard() {
        if (refs_) refs_->use_count = saved_;
    }
    UseCountGuard(const UseCountGuard&) = delete;
    UseCountGuard& operator=(const UseCountGuard&) = delete;

private:
    PtrRefs* refs_;
    std::int32_t saved_;
};

// Makes the count pairs of one object while reading; never registered.
template <class T>
class RefsIoFactory : public AbstractFactory {
public:
    using Pair = PtrRefsImpl<T*, CheckedDeleter<T>>;
    explicit RefsIoFactory(T* object) : object_(object) {}

    void* allocate() override { return ::operator new(sizeof(Pair)); }
    // Gives up a pair without touching its object.
    void delete_obj(void* counts) override {
        if (counts) delete static_cast<PtrRefs*>(static_cast<PtrRefsData*>(counts));
    }
    void* create_obj() override { return static_cast<PtrRefsData*>(new Pair(object_)); }
    void* uninitialized_copy(void*, const void*) override {
        throw_factory_exception(
            "vx::Factory::uninitialized_copy(): The factory does not support this method.");
    }
    bool makes_objects() const override { return false; }
    std::size_t value_size() const override { return sizeof(std::int32_t); }
    // One kind for every T: a pair may be met again through a pointer of
    // another class of the same object.
    const std::type_info& value_type() const override { return typeid(PtrRefsData); }

private:
    T* object_;
};

namespace io {
namespace stream {

class BoostRegistry {
public:
    BoostRegistry() = default;
    BoostRegistry(const BoostRegistry&) = delete;
    BoostRegistry& operator=(const BoostRegistry&) = delete;
    virtual ~BoostRegistry();

    // Writing: the handle and the owner recorded for an object.
    RefsHandle<const Object> find_refs(const Object* object) const;
    boost::shared_ptr<void> find_shared(const Object* object) const;
    void insert(const boost::shared_ptr<void>& owner, const RefsHandle<const Object>& handle);

    // Reading: the owner of an object made by the stream.
    boost::shared_ptr<Object> adopt(Object* object);
    boost::shared_ptr<Object> owner_of(const Object* object) const;
    void forget(const Object* object);
    // Count pairs made while reading for an object; deleted with the registry.
    void adopt_pair(PtrRefs* pair, const Object* object);
    // The object a pair read earlier was made for (null when unknown).
    const Object* pair_object(const PtrRefs* pair) const;
    // The pair of the handles read for an object: its disposal lets go of a
    // share of the object's owner, so handles and shared pointers agree.
    PtrRefs* handle_refs(Object* object, const void* typed);

private:
    struct Entry {
        boost::shared_ptr<void> owner;
        RefsHandle<const Object> handle;
    };
    std::map<const Object*, Entry> entries_;
    std::map<const Object*, boost::shared_ptr<Object>> owned_;
    std::map<const PtrRefs*, const Object*> pairs_;
    std::map<const Object*, PtrRefs*> handle_pairs_;
};

class KeepAliveSet {
public:
    void insert(const boost::shared_ptr<void>& object) { items_.insert(object); }
    std::size_t size() const { return items_.size(); }

private:
    std::set<boost::shared_ptr<void>> items_;
};

}  // namespace stream

// Writes the object record and the count record of a handle.
void write_handle(OStream& out, const Object* object, PtrRefs* refs);
// Writes a shared pointer by its object; `owner` keeps the object alive while
// the file is written.
void write_shared_pointer(OStream& out, const Object* object, const boost::shared_ptr<void>& owner);
// After the object and count records are read: the owner to share, or empty.
boost::shared_ptr<Object> finish_shared_read(IStream& in, Object* object, void* counts,
                                             bool created);

template <class T>
OStream& operator<<(OStream& out, const RefsHandle<T>& handle) {
    write_handle(out, handle.get(), handle.refs());
    return out;
}

// A handle read from a stream shares the object with the shared pointers read
// for it, and keeps it alive after the stream is closed.
template <class T>
IStream& operator>>(IStream& in, RefsHandle<T>& handle);

template <class T>
OStream& operator<<(OStream& out, const boost::shared_ptr<T>& pointer) {
    const Object* object = pointer.get();
    write_shared_pointer(out, object,
                         boost::const_pointer_cast<void>(boost::static_pointer_cast<const void>(pointer)));
    return out;
}

template <class T>
IStream& operator>>(IStream& in, boost::shared_ptr<T>& pointer) {
    pointer.reset();
    Object* object = in.read_owned_object();
    T* typed = nullptr;
    if (object) {
        typed = dynamic_cast<T*>(object);
        if (!typed) {
            in.fail("A shared pointer names an object of another class.");
            return in;
        }
    }
    if (in.state() & (badbit | failbit)) return in;
    RefsIoFactory<T> factory(typed);
    bool created = false;
    void* counts = in.read_shared_value_ex(&factory, &created);
    boost::shared_ptr<Object> owner = finish_shared_read(in, object, counts, created);
    if (owner) pointer = boost::shared_ptr<T>(owner, typed);
    return in;
}

template <class T>
IStream& operator>>(IStream& in, RefsHandle<T>& handle) {
    boost::shared_ptr<T> pointer;
    in >> pointer;
    if (!pointer) {
        handle.reset();
        return in;
    }
    Object* object = pointer.get();
    handle.assign(pointer.get(), in.boost_registry().handle_refs(object, pointer.get()));
    return in;
}

template <class T>
OStream& operator<<(OStream& out, const boost::weak_ptr<T>& pointer) {
    return out << pointer.lock();
}

template <class T>
IStream& operator>>(IStream& in, boost::weak_ptr<T>& pointer) {
    boost::shared_ptr<T> strong;
    in >> strong;
    if (strong) in.keep_alive().insert(boost::static_pointer_cast<void>(strong));
    pointer = strong;
    return in;
}

}  // namespace io
}  // namespace vetra
