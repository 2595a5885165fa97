#pragma once
// Updaters turn a property's value text into a typed value and hand it on;
// they are called once on registration and again on every later change.
//
// Conversions live in UpdaterTraits<T>: `for_setter` serves
// PropertyValueUpdater and `for_target` serves ValueUpdater (they differ for
// colours). Types of upper layers (colours, fonts, images) get their traits
// where both layers are visible.
#include <string>
#include <type_traits>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "vetra/Math.h"

namespace vetra {

std::string to_string(int value);
// Text in the system code page (UTF-8 here) to wide; "" when it fails.
std::wstring to_wide_string(const std::string& text);

namespace properties {

// Integers separated by one character each: "10; 20" -> {10, 20}. The list
// ends at the first integer that cannot be read.
void parse_int_list(std::vector<int>& out, const std::string& text);

// atoi and atof as the property texts use them, without their undefined
// behaviour: out-of-range values are clamped.
int text_to_int(const std::string& text);
float text_to_float(const std::string& text);

template <class T, class Enable = void>
struct UpdaterTraits;

template <>
struct UpdaterTraits<int> {
    static bool for_setter(const std::string& text, int& out) {
        out = text_to_int(text);
        return true;
    }
    static bool for_target(const std::string& text, int& out) { return for_setter(text, out); }
};

template <>
struct UpdaterTraits<float> {
    static bool for_setter(const std::string& text, float& out) {
        out = text_to_float(text);
        return true;
    }
    static bool for_target(const std::string& text, float& out) { return for_setter(text, out); }
};

template <>
struct UpdaterTraits<std::string> {
    static bool for_setter(const std::string& text, std::string& out) {
        out = text;
        return true;
    }
    static bool for_target(const std::string& text, std::string& out) { return for_setter(text, out); }
};

// Two-number values (points, vectors, sizes): exactly two entries.
template <class T>
struct IntPairTraits {
    static bool for_setter(const std::string& text, T& out) {
        std::vector<int> list;
        parse_int_list(list, text);
        if (list.size() != 2) return false;
        out = T(list[0], list[1]);
        return true;
    }
    static bool for_target(const std::string& text, T& out) { return for_setter(text, out); }
};

template <>
struct UpdaterTraits<math::Point2<int>> : IntPairTraits<math::Point2<int>> {};
template <>
struct UpdaterTraits<math::Vector2<int>> : IntPairTraits<math::Vector2<int>> {};
template <>
struct UpdaterTraits<math::Dimensions2<int>> : IntPairTraits<math::Dimensions2<int>> {};

class PropertyValueUpdaterBase {
public:
    virtual ~PropertyValueUpdaterBase() = default;
    virtual void update(const std::string& /*value*/) {}
};

template <class T>
class PropertyValueUpdater : public PropertyValueUpdaterBase {
public:
    using Setter = boost::function<void(const T&)>;
    explicit PropertyValueUpdater(const Setter& setter) : setter_(setter) {}
    void update(const std::string& value) override {
        T converted{};
        if (UpdaterTraits<T>::for_setter(value, converted) && setter_) setter_(converted);
    }

private:
    Setter setter_;
};

template <class T>
class ValueUpdater : public PropertyValueUpdaterBase {
public:
    ValueUpdater(T* target, const boost::function<void()>& notification)
        : target_(target), notification_(notification) {}
    void update(const std::string& value) override {
        T converted{};
        if (!UpdaterTraits<T>::for_target(value, converted)) return;
        if (target_ != nullptr) *target_ = converted;
        if (notification_) notification_();
    }

private:
    T* target_;
    boost::function<void()> notification_;
};

class PropertySimpleUpdater : public PropertyValueUpdaterBase {
public:
    explicit PropertySimpleUpdater(const boost::function<void()>& notification) : notification_(notification) {}
    void update(const std::string&) override {
        if (notification_) notification_();
    }

private:
    boost::function<void()> notification_;
};

using UpdaterPtr = boost::shared_ptr<PropertyValueUpdaterBase>;

template <class A>
UpdaterPtr make_property_updater(const boost::function<void(A)>& setter) {
    using T = std::decay_t<A>;
    return boost::make_shared<PropertyValueUpdater<T>>(typename PropertyValueUpdater<T>::Setter(setter));
}

template <class A>
UpdaterPtr make_property_updater(void (*setter)(A)) {
    return make_property_updater(boost::function<void(A)>(setter));
}

template <class C, class A>
UpdaterPtr make_property_updater(void (C::*member)(A), C* object) {
    return make_property_updater(boost::function<void(A)>(boost::bind(member, object, boost::placeholders::_1)));
}

template <class T>
UpdaterPtr make_value_updater(T* target, const boost::function<void()>& notification = boost::function<void()>()) {
    return boost::make_shared<ValueUpdater<T>>(target, notification);
}

inline UpdaterPtr make_simple_updater(const boost::function<void()>& notification) {
    return boost::make_shared<PropertySimpleUpdater>(notification);
}

}  // namespace properties
}  // namespace vetra
