/*
 * Holds named text properties in sets that can include other sets, and a manager that owns the
 * sets by name. A property change goes to its owning set. That set's notify_changed runs the
 * updaters registered for the name, switches an include when the property is one, passes the
 * change to every set including it, then tells the manager's listeners. Includes form an acyclic
 * graph recorded at both ends: included_ and include_names_ on the includer, includers_ on the
 * target. unlink_all clears both ends before a set goes. The manager's modified flag follows
 * structural changes and every notification, and the manager saves on destruction when the flag is
 * set.
 */
#include "vetra/Property.h"

#include "vetra/PropertyHolder.h"
#include "vetra/PropertyUpdater.h"

#include <algorithm>

namespace vetra::properties {

// --- Property -----------------------------------------------------------------

Property::Property(const std::string& name, const std::string& value) : name_(name), value_(value) {}

void Property::set_value(const std::string& text) {
    // Equal text changes nothing, so no updater, listener or modified flag fires.
    if (text == value_) return;
    const std::string old_value = value_;
    value_ = text;
    if (owner_ != nullptr) owner_->notify_changed(this, old_value);
}

// --- Properties ---------------------------------------------------------------

Properties::Properties(const std::string& name) : name_(name) {}

Properties::~Properties() {
    unlink_all();
    // A property later added to another set points there instead, so only properties still owned
    // here are cleared.
    for (Property* property : list_)
        if (property->owner_ == this) property->owner_ = nullptr;
}

void Properties::unlink_all() {
    // No set may keep a pointer to this one once it goes.
    for (Properties* includer : std::set<Properties*>(includers_)) {
        // Every name entry pointing here is removed, since several names may map to this set.
        for (auto it = includer->include_names_.begin(); it != includer->include_names_.end();)
            it = it->second == this ? includer->include_names_.erase(it) : std::next(it);
        includer->included_.erase(this);
    }
    includers_.clear();
    for (Properties* included : included_) included->includers_.erase(this);
    included_.clear();
    include_names_.clear();
}

Property* Properties::find(const std::string& name) const {
    std::set<const Properties*> visited;
    return find_guarded(name, visited);
}

Property* Properties::find_guarded(const std::string& name, std::set<const Properties*>& visited) const {
    // visited keeps a set reachable through two includes from being searched twice. Own entries
    // win over included ones, and the first included match is returned.
    if (!visited.insert(this).second) return nullptr;
    auto own = map_.find(name);
    if (own != map_.end()) return own->second.get();
    for (const Properties* included : included_) {
        if (Property* found = included->find_guarded(name, visited)) return found;
    }
    return nullptr;
}

bool Properties::reaches(const Properties* target) const {
    // No visited set is kept here; this relies on include refusing cycles.
    if (this == target) return true;
    for (const Properties* included : included_)
        if (included->reaches(target)) return true;
    return false;
}

void Properties::add(const PropertyPtr& property) {
    if (!property) return;
    auto existing = map_.find(property->name());
    // Adding a different object named "x" drops the old "x" from list_ and from ownership. Adding
    // the same object again leaves list_ with one entry.
    if (existing != map_.end() && existing->second != property) {
        // The list must not keep a property the map no longer holds.
        Property* old = existing->second.get();
        list_.erase(std::remove(list_.begin(), list_.end(), old), list_.end());
        old->owner_ = nullptr;
    }
    if (existing == map_.end() || existing->second != property) list_.push_back(property.get());
    property->owner_ = this;
    map_[property->name()] = property;
    if (manager_ != nullptr) manager_->set_modified(true);
}

void Properties::remove(const std::string& name) {
    auto found = map_.find(name);
    if (found == map_.end()) return;
    // keep holds the property until its owner is cleared. The name's updaters are dropped along
    // with it.
    PropertyPtr keep = found->second;
    list_.erase(std::remove(list_.begin(), list_.end(), keep.get()), list_.end());
    map_.erase(found);
    keep->owner_ = nullptr;
    updaters_.erase(name);
    if (manager_ != nullptr) manager_->set_modified(true);
}

Properties* Properties::include(const std::string& name) {
    auto already = include_names_.find(name);
    if (already != include_names_.end()) return already->second;
    // Resolving a new name needs a manager, but an already included name is returned even without
    // one.
    if (manager_ == nullptr) return nullptr;
    Properties* target = manager_->find_set(name);
    if (target == nullptr) return nullptr;
    // A cycle of includes would make look-ups and notifications endless.
    if (target->reaches(this)) return nullptr;
    // Self-inclusion is refused too, since a set reaches itself. Example: when B includes A, A
    // including B is refused.
    included_.insert(target);
    include_names_[name] = target;
    target->includers_.insert(this);
    return target;
}

Properties* Properties::exclude(const std::string& name) {
    auto found = include_names_.find(name);
    if (found == include_names_.end()) return nullptr;
    Properties* target = found->second;
    include_names_.erase(found);
    // The target stays linked while another name still maps to it, and it is returned either way.
    const bool still_included = std::any_of(include_names_.begin(), include_names_.end(),
                                            [target](const auto& entry) { return entry.second == target; });
    if (!still_included) {
        included_.erase(target);
        target->includers_.erase(this);
    }
    return target;
}

void Properties::notify_changed(Property* property, const std::string& old_value) {
    // An updater or listener may remove the property or the set while this
    // runs; both stay alive until the notification is over.
    PropertyPtr keep_property;
    // The property is held only if its owner's map still holds that very object.
    if (Properties* owner = property->owner()) {
        auto held = owner->map_.find(property->name());
        if (held != owner->map_.end() && held->second.get() == property) keep_property = held->second;
    }
    PropertiesPtr keep_set;
    if (manager_ != nullptr) {
        auto held = manager_->sets_.find(name_);
        if (held != manager_->sets_.end() && held->second.get() == this) keep_set = held->second;
    }

    // Copies: an updater may register or drop updaters while it runs.
    auto by_name = updaters_.find(property->name());
    if (by_name != updaters_.end()) {
        // Updaters are gathered across all holders of the name. The value is read once, so every
        // updater sees the same text even if one of them changes it.
        std::vector<UpdaterPtr> calls;
        for (const auto& by_key : by_name->second)
            calls.insert(calls.end(), by_key.second.begin(), by_key.second.end());
        const std::string value = property->value();
        for (const UpdaterPtr& updater : calls) updater->update(value);
    }

    // Only the set that holds the include property switches its include; the
    // sets that include it hear the change as any other.
    if (property->is_include() && property->owner() == this) {
        exclude(old_value);
        if (Properties* now_included = include(property->value())) {
            // Each property of the newly included set is renotified with its current value as the
            // old value. That set's includers now contain this set, so the change reaches this
            // set's updaters and includers.
            const std::vector<Property*> renotify = now_included->list_;
            for (Property* p : renotify) now_included->notify_changed(p, p->value());
        }
    }

    // A listener may relink sets, so a copy is walked. The recursion ends because includes have no
    // cycles. Listeners hear a change once per set it passes: a change in A, which B includes,
    // reaches them twice.
    for (Properties* includer : std::set<Properties*>(includers_)) includer->notify_changed(property, old_value);

    if (manager_ != nullptr) manager_->notify_property_changed(property);
}

void Properties::add_updater(const std::string& name, PropertyHolder* key, const UpdaterPtr& updater) {
    // An updater registered twice is called twice.
    updaters_[name][key].push_back(updater);
}

void Properties::remove_updaters_of(PropertyHolder* key) {
    for (auto it = updaters_.begin(); it != updaters_.end();) {
        it->second.erase(key);
        // Emptied names are pruned, so updater_count and notify_changed find nothing for them.
        it = it->second.empty() ? updaters_.erase(it) : std::next(it);
    }
}

std::size_t Properties::updater_count(const std::string& name) const {
    auto found = updaters_.find(name);
    if (found == updaters_.end()) return 0;
    std::size_t count = 0;
    for (const auto& by_key : found->second) count += by_key.second.size();
    return count;
}

// --- PropertyManager ----------------------------------------------------------

PropertyManager::PropertyManager() = default;

PropertyManager::~PropertyManager() {
    if (modified_ && !file_name_.empty()) {
        // A destructor must not throw: a failed save leaves the old file.
        try {
            save_object_stream(file_name_.c_str());
        } catch (...) {
        }
        modified_ = false;
    }
    // Holders forget the manager first. Sets lose manager_, so a set still held elsewhere no
    // longer reaches this manager.
    for (PropertyHolder* holder : holders_) holder->forget_manager();
    holders_.clear();
    listeners_.clear();
    for (auto& entry : sets_) {
        entry.second->unlink_all();
        entry.second->manager_ = nullptr;
    }
    sets_.clear();
}

void PropertyManager::load(const char* file_name) { load_object_stream(file_name); }
void PropertyManager::save(const char* file_name) { save_object_stream(file_name); }

void PropertyManager::discard_sets() {
    // Every registered holder is detached, not only those holding a set, and all stay registered.
    for (PropertyHolder* holder : holders_) holder->detach();
    for (auto& entry : sets_) {
        entry.second->unlink_all();
        entry.second->manager_ = nullptr;
    }
    sets_.clear();
}

void PropertyManager::open(const char* file_name) {
    file_name_ = file_name != nullptr ? file_name : "";
    discard_sets();
    // Loading goes through add_set, which sets modified, so the flag is cleared afterwards. A null
    // name becomes empty, and later saves are then skipped.
    load(file_name_.c_str());
    modified_ = false;
}

void PropertyManager::save_if_modified() {
    if (modified_ && !file_name_.empty()) {
        save(file_name_.c_str());
        modified_ = false;
    }
}

Properties* PropertyManager::find_set(const std::string& name) const {
    auto found = sets_.find(name);
    return found == sets_.end() ? nullptr : found->second.get();
}

Properties* PropertyManager::create_set(const std::string& name) {
    // Going through add_set means an existing set of the same name is replaced.
    PropertiesPtr set(new Properties(name));
    add_set(set);
    return set.get();
}

void PropertyManager::add_set(const PropertiesPtr& set) {
    if (!set) return;
    // keep holds the set while remove_set in its former manager may drop the last other reference.
    PropertiesPtr keep = set;
    if (set->manager_ != nullptr) set->manager_->remove_set(set->name());
    // An earlier set of that name goes the way remove_set takes it, so that
    // no holder or include keeps a pointer to it.
    if (find_set(set->name()) != nullptr) remove_set(set->name());
    sets_[set->name()] = set;
    set->manager_ = this;
    modified_ = true;
    // Listeners are walked on a copy, so a listener may add or remove listeners while it is
    // called.
    for (PropertyManagerEvents* listener : std::set<PropertyManagerEvents*>(listeners_))
        listener->properties_added(set.get());
}

void PropertyManager::remove_set(const std::string& name) {
    auto found = sets_.find(name);
    if (found == sets_.end()) return;
    PropertiesPtr keep = found->second;
    Properties* set = keep.get();
    // Holders using the set are detached before its links are cleared.
    for (PropertyHolder* holder : holders_)
        if (holder->properties() == set) holder->detach();
    set->unlink_all();
    set->manager_ = nullptr;
    sets_.erase(name);
    modified_ = true;
}

void PropertyManager::register_holder(PropertyHolder* holder) {
    holders_.insert(holder);
    for (PropertyManagerEvents* listener : std::set<PropertyManagerEvents*>(listeners_))
        listener->holder_added(holder);
}

void PropertyManager::unregister_holder(PropertyHolder* holder) {
    holders_.erase(holder);
    for (PropertyManagerEvents* listener : std::set<PropertyManagerEvents*>(listeners_))
        listener->holder_removed(holder);
}

void PropertyManager::add_listener(PropertyManagerEvents* listener) { listeners_.insert(listener); }
void PropertyManager::remove_listener(PropertyManagerEvents* listener) { listeners_.erase(listener); }

void PropertyManager::notify_property_changed(Property* property) {
    for (PropertyManagerEvents* listener : std::set<PropertyManagerEvents*>(listeners_))
        listener->property_changed(property);
    modified_ = true;
}

}  // namespace vetra::properties
