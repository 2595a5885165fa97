/*
 * Binds a holder to one property set of a manager and reads values through it: each read finds or
 * creates the property, may register an updater, and calls that updater once with the current
 * text. A top-level holder files its updaters in its own set under its own key and removes them
 * when destroyed. A child holder mirrors each property into its parent's set and files updaters
 * there under the parent's key. Once the set is detached or the manager is forgotten, each getter
 * returns its default. Including goes through a property whose value names another set of the
 * manager.
 */
#include "vetra/PropertyHolder.h"

#include <algorithm>
#include <sstream>

namespace vetra::properties {

// Looks the set up first and creates it only when missing, so holders naming the same set share
// it; a null manager leaves the holder unbound and unregistered, and reads then return defaults.
PropertyHolder::PropertyHolder(PropertyManager* manager, const std::string& set_name)
    : manager_(manager), properties_(nullptr), parent_(nullptr) {
    if (manager_ == nullptr) return;
    properties_ = manager_->find_set(set_name);
    if (properties_ == nullptr) properties_ = manager_->create_set(set_name);
    manager_->register_holder(this);
}

// The given set is used as it is, with no lookup or creation, and may be null.
PropertyHolder::PropertyHolder(PropertyManager* manager, PropertyHolder* parent, Properties* set)
    : manager_(manager), properties_(set), parent_(parent) {
    if (manager_ != nullptr) manager_->register_holder(this);
}

PropertyHolder::~PropertyHolder() {
    // Only a top-level holder removes updaters, because a child's updaters are filed under its
    // parent's key and stay until the parent's are removed.
    if (properties_ != nullptr && parent_ == nullptr) properties_->remove_updaters_of(this);
    if (manager_ != nullptr) manager_->unregister_holder(this);
}

std::string PropertyHolder::register_property(const std::string& name, const std::string& default_text,
                                              const UpdaterPtr& updater) {
    if (properties_ == nullptr) return default_text;

    // find also searches included sets, so a property found there is used and nothing is created
    // in the holder's own set.
    Property* property = properties_->find(name);
    if (property == nullptr) {
        PropertyPtr created(new Property(name, default_text));
        properties_->add(created);
        property = created.get();
    }

    // A child makes sure its parent's set holds the property, created with the same default when
    // missing, because the child's updater is filed there under the parent.
    if (parent_ != nullptr) {
        // A parent that lost its set keeps nothing for its children.
        Properties* parent_set = parent_->properties();
        if (parent_set != nullptr) {
            if (parent_set->find(name) == nullptr) parent_set->add(PropertyPtr(new Property(name, default_text)));
            if (updater) parent_set->add_updater(name, parent_, updater);
        }
    } else if (updater) {
        properties_->add_updater(name, this, updater);
    }

    // The updater may change values; answer with the text it was given.
    const std::string value = property->value();
    if (updater) updater->update(value);
    return value;
}

int PropertyHolder::get_int(const std::string& name, int default_value, const UpdaterPtr& updater) {
    if (properties_ == nullptr) return default_value;
    std::ostringstream text;
    text << default_value;
    // Example: default 5 becomes the text "5" for a missing property; a stored "12abc" yields 12
    // through text_to_int.
    return text_to_int(register_property(name, text.str(), updater));
}

float PropertyHolder::get_float(const std::string& name, float default_value, const UpdaterPtr& updater) {
    if (properties_ == nullptr) return default_value;
    std::ostringstream text;
    text << default_value;
    return text_to_float(register_property(name, text.str(), updater));
}

std::string PropertyHolder::get_string(const std::string& name, const std::string& default_text,
                                       const UpdaterPtr& updater) {
    if (properties_ == nullptr) return default_text;
    return register_property(name, default_text, updater);
}

// Registers the property without an updater, marks it as an include when it is in the holder's own
// set, and includes the set its value names; null when unbound, when no such set exists or when
// including would close a cycle.
Properties* PropertyHolder::include_properties(const std::string& name, const std::string& default_text) {
    if (properties_ == nullptr) return nullptr;
    const std::string value = register_property(name, default_text, UpdaterPtr());
    // register_property is virtual, so the binding is checked again before it is used.
    if (properties_ == nullptr) return nullptr;
    // Only a property of the holder's own set becomes an include property; one
    // found in an included set is left as it is and only its value is used.
    auto own = std::find_if(properties_->property_list().begin(), properties_->property_list().end(),
                            [&name](const Property* p) { return p->name() == name; });
    if (own != properties_->property_list().end()) (*own)->set_include(true);
    return properties_->include(value);
}

// Creates the named set only when including failed because no set of that name exists. Example:
// value "Panel" with no such set creates "Panel" and includes it on the second call, which passes
// that name as the default so the existing property keeps its text.
Properties* PropertyHolder::include_or_create_properties(const std::string& name, const std::string& default_text) {
    if (Properties* included = include_properties(name, default_text)) return included;
    if (properties_ == nullptr || manager_ == nullptr) return nullptr;
    Property* property = properties_->find(name);
    if (property == nullptr) return nullptr;
    const std::string set_name = property->value();
    // A set of that name that could not be included (it would close a cycle)
    // is not replaced by a new empty one.
    if (manager_->find_set(set_name) != nullptr) return nullptr;
    manager_->create_set(set_name);
    return include_properties(name, set_name);
}

std::string PropertyHolder::properties_name() const {
    // An unbound holder answers with an empty name.
    return properties_ != nullptr ? properties_->name() : std::string();
}

}  // namespace vetra::properties
