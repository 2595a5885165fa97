#pragma once
// A handle bound to one property set: reads values by name with a compiled-in
// default (creating missing properties) and registers updaters that follow
// later changes.
#include <string>

#include "vetra/Property.h"
#include "vetra/PropertyUpdater.h"

namespace vetra::properties {

class PropertyHolder {
public:
    // Binds to the manager's set of that name, creating it when missing.
    PropertyHolder(PropertyManager* manager, const std::string& set_name);
    // A child holder: its updaters live in the parent's set under the parent.
    PropertyHolder(PropertyManager* manager, PropertyHolder* parent, Properties* set);
    virtual ~PropertyHolder();
    PropertyHolder(const PropertyHolder&) = delete;
    PropertyHolder& operator=(const PropertyHolder&) = delete;

    // Returns the value text, creating the property with the default when
    // it is missing; a given updater is registered and called once now.
    virtual std::string register_property(const std::string& name, const std::string& default_text,
                                          const UpdaterPtr& updater = UpdaterPtr());

    int get_int(const std::string& name, int default_value, const UpdaterPtr& updater = UpdaterPtr());
    float get_float(const std::string& name, float default_value, const UpdaterPtr& updater = UpdaterPtr());
    std::string get_string(const std::string& name, const std::string& default_text,
                           const UpdaterPtr& updater = UpdaterPtr());

    Properties* include_properties(const std::string& name, const std::string& default_text);
    Properties* include_or_create_properties(const std::string& name, const std::string& default_text);

    Properties* properties() const { return properties_; }
    std::string properties_name() const;
    PropertyManager* manager() const { return manager_; }
    PropertyHolder* parent() const { return parent_; }

    // The manager removed the bound set: every read now returns its default.
    void detach() { properties_ = nullptr; }
    // The manager is going away before the holder.
    void forget_manager() {
        manager_ = nullptr;
        properties_ = nullptr;
    }

private:
    PropertyManager* manager_;
    Properties* properties_;
    PropertyHolder* parent_;
};

}  // namespace vetra::properties
