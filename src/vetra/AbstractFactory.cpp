/*
 * Keeps two process-wide registries: by name, each slot holds the newest factory, which links
 * through predecessor_ to the one it shadowed; by type_index, a stack of factories turns an
 * object's dynamic class back into its stored name. Registration fills both, the destructor
 * unhooks a factory from both, find_factory reads the first and factory_name_of the second.
 */
#include "vetra/AbstractFactory.h"

#include <cstdio>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "vetra/Stream.h"

namespace vetra {

namespace {

using FactoryMap = std::unordered_map<std::string, AbstractFactory*>;
using TypeMap = std::unordered_map<std::type_index, std::vector<AbstractFactory*>>;

// Made on the first registration, so that it outlives every static factory.
FactoryMap& factories() {
    static FactoryMap map;
    return map;
}

// A function-local static like factories(), so a registration from another file's static
// constructor finds it already built.
TypeMap& types() {
    static TypeMap map;
    return map;
}

// Searching resumes after the inserted text, so a replacement is never rescanned; e.g.
// "graphics::graphics::X" becomes "g::g::X" in two steps.
void replace_all(std::string& text, const char* from, const char* to) {
    const std::string f(from);
    const std::string t(to);
    for (std::size_t at = text.find(f); at != std::string::npos; at = text.find(f, at + t.size()))
        text.replace(at, f.size(), t);
}

}  // namespace

AbstractFactory::~AbstractFactory() {
    // type_ is set only by register_type; a stack left empty is erased together with its key.
    if (type_) {
        TypeMap& map = types();
        auto it = map.find(std::type_index(*type_));
        if (it != map.end()) {
            auto& stack = it->second;
            for (auto f = stack.begin(); f != stack.end(); ++f) {
                if (*f == this) {
                    stack.erase(f);
                    break;
                }
            }
            if (stack.empty()) map.erase(it);
        }
    }
    if (name_.empty()) return;
    FactoryMap& map = factories();
    auto it = map.find(name_);
    if (it == map.end()) return;
    if (it->second == this) {
        // This factory is the one found by name: the slot passes to the factory it shadowed, or
        // the name disappears when there is none.
        if (predecessor_)
            it->second = predecessor_;
        else
            map.erase(it);
        return;
    }
    // Shadowed factories may go out of order: unlink this one from the chain.
    for (AbstractFactory* f = it->second; f; f = f->predecessor_) {
        if (f->predecessor_ == this) {
            f->predecessor_ = predecessor_;
            break;
        }
    }
}

void AbstractFactory::register_as(const std::string& name) {
    name_ = name;
    FactoryMap& map = factories();
    auto it = map.find(name_);
    if (it == map.end()) {
        predecessor_ = nullptr;
        map.emplace(name_, this);
    } else {
        predecessor_ = it->second;
        it->second = this;
    }
}

void AbstractFactory::register_type(const std::type_info& type) {
    type_ = &type;
    types()[std::type_index(type)].push_back(this);
}

AbstractFactory* find_factory(const std::string& name) {
    FactoryMap& map = factories();
    auto it = map.find(name);
    if (it != map.end()) return it->second;
    std::string shortened = name;
    replace_all(shortened, "windows::", "win::");
    replace_all(shortened, "graphics::", "g::");
    replace_all(shortened, "mathematics::", "math::");
    replace_all(shortened, "scene_graph::", "sg::");
    replace_all(shortened, "direct3d::", "d3d::");
    // No long form was present, so a second lookup would only repeat the first.
    if (shortened == name) return nullptr;
    it = map.find(shortened);
    return it == map.end() ? nullptr : it->second;
}

const char* factory_name_of(const io::Object& object) {
    TypeMap& map = types();
    auto it = map.find(std::type_index(typeid(object)));
    if (it == map.end() || it->second.empty()) return nullptr;
    // The last factory registered for the exact dynamic class wins; the returned pointer stays
    // valid as long as that factory lives.
    const std::string& name = it->second.back()->name();
    return name.empty() ? nullptr : name.c_str();
}

FactoryExc::FactoryExc(const std::string& text, int value) : text_(text), value_(value) {}

FactoryExc::~FactoryExc() = default;

const char* FactoryExc::type_name() const noexcept { return "class vetra::FactoryExc"; }

void FactoryExc::format_message(char* buffer) const {
    std::snprintf(buffer, 2048, "Factory<%s> not found", text_.c_str());
}

void throw_factory_exception(const char* text) {
    FactoryExc e(text ? text : "");
    report_exception(SourceLocation{"AbstractFactory", 291, "vetra::throw_factory_exception"}, e);
    throw e;
}

}  // namespace vetra
