#include "vetra/SharedObject.h"

namespace vetra::io {

namespace stream {

BoostRegistry::~BoostRegistry() {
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
