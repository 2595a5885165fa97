#pragma once
// The property model: named text properties grouped in named sets, a manager
// that owns the sets of one property file, includes between sets, change
// notification to updaters and listeners, and the manager's own file.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace vetra::properties {

class Properties;
class PropertyManager;
class PropertyHolder;
class PropertyValueUpdaterBase;

class Property {
public:
    Property(const std::string& name, const std::string& value);

    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }
    Properties* owner() const { return owner_; }
    bool is_include() const { return include_; }
    void set_include(bool include) { include_ = include; }

    // A new text notifies the owning set; the same text does nothing.
    void set_value(const std::string& text);

private:
    friend class Properties;
    std::string name_;
    std::string value_;
    Properties* owner_ = nullptr;
    bool include_ = false;
};

using PropertyPtr = boost::shared_ptr<Property>;
using UpdaterPtr = boost::shared_ptr<PropertyValueUpdaterBase>;

class Properties {
public:
    explicit Properties(const std::string& name);
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    const std::string& name() const { return name_; }
    PropertyManager* manager() const { return manager_; }
    const std::vector<Property*>& property_list() const { return list_; }

    // Own properties first, then the included sets depth first.
    Property* find(const std::string& name) const;
    // A property of the same name already in the set is replaced.
    void add(const PropertyPtr& property);
    void remove(const std::string& name);

    // Includes the manager's set of that name; null when there is none or
    // when including it would close a cycle of includes.
    Properties* include(const std::string& name);
    Properties* exclude(const std::string& name);

    void notify_changed(Property* property, const std::string& old_value);

    // Updaters of one name, by holder key, each key's in registration order.
    void add_updater(const std::string& name, PropertyHolder* key, const UpdaterPtr& updater);
    void remove_updaters_of(PropertyHolder* key);
    std::size_t updater_count(const std::string& name) const;

    const std::set<Properties*>& included_sets() const { return included_; }
    const std::set<Properties*>& includers() const { return includers_; }
    const std::map<std::string, Properties*>& include_names() const { return include_names_; }

private:
    friend class PropertyManager;
    Property* find_guarded(const std::string& name, std::set<const Properties*>& visited) const;
    bool reaches(const Properties* target) const;
    void unlink_all();

    PropertyManager* manager_ = nullptr;
    std::string name_;
    std::map<std::string, PropertyPtr> map_;
    std::vector<Property*> list_;
    std::set<Properties*> included_;
    std::map<std::string, Properties*> include_names_;
    std::set<Properties*> includers_;
    std::map<std::string, std::map<PropertyHolder*, std::vector<UpdaterPtr>>> updaters_;
};

using PropertiesPtr = boost::shared_ptr<Properties>;

class PropertyManagerEvents {
public:
    virtual ~PropertyManagerEvents() = default;
    virtual void properties_added(Properties*) {}
    virtual void property_changed(Property*) {}
    virtual void holder_added(PropertyHolder*) {}
    virtual void holder_removed(PropertyHolder*) {}
};

class PropertyManager {
public:
    PropertyManager();
    virtual ~PropertyManager();
    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;

    // The object-stream property file; a derived manager replaces both.
    virtual void load(const char* file_name);
    virtual void save(const char* file_name);

    void open(const char* file_name);
    void save_if_modified();

    Properties* find_set(const std::string& name) const;
    Properties* create_set(const std::string& name);
    void add_set(const PropertiesPtr& set);
    void remove_set(const std::string& name);

    void register_holder(PropertyHolder* holder);
    void unregister_holder(PropertyHolder* holder);
    void add_listener(PropertyManagerEvents* listener);
    void remove_listener(PropertyManagerEvents* listener);
    void notify_property_changed(Property* property);

    bool modified() const { return modified_; }
    void set_modified(bool modified) { modified_ = modified; }
    const std::string& file_name() const { return file_name_; }
    const std::map<std::string, PropertiesPtr>& sets() const { return sets_; }
    const std::set<PropertyHolder*>& holders() const { return holders_; }

protected:
    // Drops every set, detaching the holders bound to them.
    void discard_sets();
    void save_object_stream(const char* file_name);
    void load_object_stream(const char* file_name);

private:
    friend class Properties;
    std::map<std::string, PropertiesPtr> sets_;
    bool modified_ = false;
    std::string file_name_;
    std::set<PropertyManagerEvents*> listeners_;
    std::set<PropertyHolder*> holders_;
};

}  // namespace vetra::properties
