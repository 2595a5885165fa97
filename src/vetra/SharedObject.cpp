#include "vetra/SharedObject.h"

namespace vetra::io {

namespace stream {

namespace {
// Count pair of handles read from a stream: it holds a share of the object's
// owner while any handle uses it.
class OwnerRefs : public PtrRefs {
public:
    OwnerRefs(boost::shared_ptr<Object> owner, const void* typed)
        : owner_(std::move(owner)), typed_(typed) {}
    void dispose() override { owner_.reset(); }
    const void* pointer() const override { return typed_; }
    void rearm(const boost::shared_ptr<Object>& owner) { owner_ = owner; }

private:
    boost::shared_ptr<Object> owner_;
    const void* typed_;
};
}  // namespace

BoostRegistry::~BoostRegistry() {
    // Handles read from the stream keep their pairs; the stream gives up its hold.
    for (auto& item : handle_pairs_) item.second->release_weak();
    handle_pairs_.clear();
    // The owners keep sole charge of the objects: handles give back only
    // their weak reference, so no pair disposes an object.
    for (auto& item : entries_) item.second.handle.release_weak_only();
    entries_.clear();
    owned_.clear();
    for (auto& pair : pairs_) delete pair.first;
}

RefsHandle<const Object> BoostRegistry::find_refs(const Object* object) const {
    auto it = entries_.find(object);
    return it == entries_.end() ? RefsHandle<const Object>() : it->second.handle;
}

boost::shared_ptr<void> BoostRegistry::find_shared(const Object* object) const {
    auto it = entries_.find(object);
    return it == entries_.end() ? boost::shared_ptr<void>() : it->second.owner;
}

void BoostRegistry::insert(const boost::shared_ptr<void>& owner,
                           const RefsHandle<const Object>& handle) {
    const Object* key = handle.get();
    Entry& entry = entries_[key];
    entry.owner = owner;
    if (entry.handle.get() != handle.get()) entry.handle = handle;
}

boost::shared_ptr<Object> BoostRegistry::adopt(Object* object) {
    boost::shared_ptr<Object> owner(object);
    owned_[object] = owner;
    return owner;
}

boost::shared_ptr<Object> BoostRegistry::owner_of(const Object* object) const {
    auto it = owned_.find(object);
    return it == owned_.end() ? boost::shared_ptr<Object>() : it->second;
}

void BoostRegistry::forget(const Object* object) {
    auto it = owned_.find(object);
    if (it == owned_.end()) return;
    // Released outside the map: the object's destructor may read streams' records.
    boost::shared_ptr<Object> owner;
    owner.swap(it->second);
    owned_.erase(it);
}

void BoostRegistry::adopt_pair(PtrRefs* pair, const Object* object) { pairs_[pair] = object; }

PtrRefs* BoostRegistry::handle_refs(Object* object, const void* typed) {
    auto it = handle_pairs_.find(object);
    if (it == handle_pairs_.end()) {
        auto* refs = new OwnerRefs(owner_of(object), typed);
        refs->weak_count = 1;  // the registry's hold
        handle_pairs_.emplace(object, refs);
        return refs;
    }
    // Every handle went and the share was given back: take it again.
    if (it->second->use_count < 1) static_cast<OwnerRefs*>(it->second)->rearm(owner_of(object));
    return it->second;
}

const Object* BoostRegistry::pair_object(const PtrRefs* pair) const {
    auto it = pairs_.find(pair);
    return it == pairs_.end() ? nullptr : it->second;
}

}  // namespace stream

void write_handle(OStream& out, const Object* object, PtrRefs* refs) {
    out.write_object(object, OStream::dynamic_name(object), false);
    UseCountGuard guard(refs);
    out.write_shared_value(refs ? static_cast<PtrRefsData*>(refs) : nullptr, 4, "long", false);
}

void write_shared_pointer(OStream& out, const Object* object, const boost::shared_ptr<void>& owner) {
    if (!object) {
        write_handle(out, nullptr, nullptr);
        return;
    }
    stream::BoostRegistry& records = out.boost_registry();
    RefsHandle<const Object> handle = records.find_refs(object);
    if (!handle.get()) {
        handle.reset(object);
        records.insert(owner, handle);
    }
    write_handle(out, object, handle.refs());
}

boost::shared_ptr<Object> finish_shared_read(IStream& in, Object* object, void* counts,
                                             bool created) {
    PtrRefs* pair = counts ? static_cast<PtrRefs*>(static_cast<PtrRefsData*>(counts)) : nullptr;
    if (pair && created) in.boost_registry().adopt_pair(pair, object);
    if (in.state() & (badbit | failbit)) return {};
    if (pair && in.boost_registry().pair_object(pair) != object) {
        in.fail("A shared counter belongs to another object.");
        return {};
    }
    if (!object) return {};
    boost::shared_ptr<Object> owner = in.boost_registry().owner_of(object);
    if (!owner) in.fail("An object read by itself is referred to by a shared pointer.");
    return owner;
}

}  // namespace vetra::io
