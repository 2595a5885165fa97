#pragma once
// Factories make, copy and destroy instances of one class, and the process-wide
// registry finds a factory by the class's stored name. Names are part of every
// saved file, so each class is given its name explicitly (never the compiler's
// own spelling, which differs between compilers).
#include <cstddef>
#include <new>
#include <string>
#include <typeinfo>

#include "vetra/Exception.h"
#include "vetra/StreamObject.h"

namespace vetra {

class AbstractFactory {
public:
    AbstractFactory() = default;
    AbstractFactory(const AbstractFactory&) = delete;
    AbstractFactory& operator=(const AbstractFactory&) = delete;
    // Removes the factory from the registry (restoring the one it shadowed).
    virtual ~AbstractFactory();

    // Raw memory of the class's size; nothing is constructed.
    virtual void* allocate() = 0;
    // Destroys and frees what create_obj made; null is ignored.
    virtual void delete_obj(void* obj) = 0;
    // A default-constructed instance. For object factories the result is the
    // address of the io::Object base.
    virtual void* create_obj() = 0;
    virtual void* uninitialized_copy(void* memory, const void* source) = 0;

    // True when create_obj makes io::Object instances (all registered ones).
    virtual bool makes_objects() const = 0;
    // Bytes of the value that create_obj makes; a stored size must match it.
    virtual std::size_t value_size() const = 0;
    // What create_obj makes; a stream checks it when an identity comes back.
    virtual const std::type_info& value_type() const = 0;

    // Stores the name and enters the factory in the registry; a factory already
    // registered under the name is shadowed until this one goes.
    void register_as(const std::string& name);
    const std::string& name() const { return name_; }
    AbstractFactory* predecessor() const { return predecessor_; }

protected:
    // Lets the writer find the stored name of an object's dynamic class.
    void register_type(const std::type_info& type);

private:
    std::string name_;
    AbstractFactory* predecessor_ = nullptr;
    const std::type_info* type_ = nullptr;
};

// The registered factory of a name, or null. Retries once with long namespace
// forms shortened ("graphics::" -> "g::" and the like).
AbstractFactory* find_factory(const std::string& name);

// The stored name of an object's dynamic class, or null when no factory for
// that exact class exists.
const char* factory_name_of(const io::Object& object);

class FactoryExc : public Exception {
public:
    explicit FactoryExc(const std::string& text, int value = 0);
    ~FactoryExc() override;
    const char* type_name() const noexcept override;
    const std::string& text() const { return text_; }
    int value() const { return value_; }

protected:
    void format_message(char* buffer) const override;

private:
    std::string text_;
    int value_;
};

[[noreturn]] void throw_factory_exception(const char* text);

// Stored class names. Specialise for each streamable class with
// VETRA_FACTORY_NAME at global scope.
template <class T>
struct FactoryName;

#define VETRA_FACTORY_NAME(Type, Text)                                   \
    namespace vetra {                                                    \
    template <>                                                          \
    struct FactoryName<Type> {                                           \
        static const char* get() { return Text; }                        \
    };                                                                   \
    }

// The stored names of the game's streamable classes.
namespace factory_names {
inline constexpr const char* GameHolder = "class vetra::lumaris::GameHolder";
inline constexpr const char* SmallComb = "class vetra::lumaris::SmallComb";
inline constexpr const char* QuadroComb = "class vetra::lumaris::QuadroComb";
inline constexpr const char* PentaComb = "class vetra::lumaris::PentaComb";
inline constexpr const char* LargeComb = "class vetra::lumaris::LargeComb";
inline constexpr const char* CutBonus = "class vetra::lumaris::CutBonus";
inline constexpr const char* HealAllIllBonus = "class vetra::lumaris::HealAllIllBonus";
inline constexpr const char* HealAllBonus = "class vetra::lumaris::HealAllBonus";
inline constexpr const char* WhirlBonus = "class vetra::lumaris::WhirlBonus";
}  // namespace factory_names

// The factory of an io::Object class T. N is kept for the stored form of the
// template and means nothing. Made as a static object; its constructor
// registers it under FactoryName<T> or the name given.
template <class T, int N = 3>
class Factory : public AbstractFactory {
public:
    Factory() : Factory(FactoryName<T>::get()) {}
    explicit Factory(const char* name) {
        register_type(typeid(T));
        register_as(name);
    }

    void* allocate() override { return ::operator new(sizeof(T)); }
    void delete_obj(void* obj) override { delete static_cast<io::Object*>(obj); }
    void* create_obj() override { return static_cast<io::Object*>(new T()); }
    void* uninitialized_copy(void* memory, const void* source) override {
        const T& from = static_cast<const T&>(*static_cast<const io::Object*>(source));
        return static_cast<io::Object*>(new (memory) T(from));
    }
    bool makes_objects() const override { return true; }
    std::size_t value_size() const override { return sizeof(T); }
    const std::type_info& value_type() const override { return typeid(T); }
};

}  // namespace vetra
