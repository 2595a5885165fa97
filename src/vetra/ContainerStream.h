#pragma once
// Standard containers on object streams: a u32 count, then each element by its
// own operator (insertion order for vectors and lists, key order for sets and
// maps; a map element is its key then its value). Vector and list readers also
// take the count 0xFFFFFFFE followed by the real count. A count is refused at
// once when the elements could not fit in the bytes left; a reader that stops
// early keeps the elements read so far.
//
// std::vector<bool> stores one byte per element. Types with an x and a y of
// 4 bytes each (integer and float points) travel as their raw bit patterns,
// x first, through write_point / read_point.
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vetra/Stream.h"

namespace vetra::io {

namespace detail {

// Reads a count; `extended` accepts 0xFFFFFFFE followed by the real count.
inline bool read_count(IStream& in, std::uint32_t& count, bool extended) {
    count = 0;
    if (!in.read_u32(count)) return false;
    if (extended && count == 0xFFFFFFFEu && !in.read_u32(count)) return false;
    return true;
}

// Every element takes at least one byte, so a count above the bytes left is
// refused before anything is allocated.
inline bool count_fits(IStream& in, std::uint32_t count) {
    return in.check_available(count, 1, "Container count exceeds the data left.");
}

template <class Iterator>
void write_elements(OStream& out, std::size_t count, Iterator begin, Iterator end) {
    out.write_u32(static_cast<std::uint32_t>(count));
    if (out.state() & failbit) return;
    for (; begin != end; ++begin) {
        out << *begin;
        if (out.state() & failbit) return;
    }
}

template <class Iterator>
void write_pairs(OStream& out, std::size_t count, Iterator begin, Iterator end) {
    out.write_u32(static_cast<std::uint32_t>(count));
    if (out.state() & failbit) return;
    for (; begin != end; ++begin) {
        out << begin->first;
        if (out.state() & failbit) return;
        out << begin->second;
        if (out.state() & failbit) return;
    }
}

// Reads count elements into a reused element, appending each copy.
template <class T, class Append>
void read_sequence(IStream& in, std::uint32_t count, Append append) {
    T element{};
    for (std::uint32_t i = 0; i < count; ++i) {
        in >> element;
        if (in.state() & failbit) return;
        append(element);
    }
}

}  // namespace detail

template <class T, class A>
OStream& operator<<(OStream& out, const std::vector<T, A>& items) {
    detail::write_elements(out, items.size(), items.begin(), items.end());
    return out;
}

template <class T, class A>
IStream& operator>>(IStream& in, std::vector<T, A>& items) {
    items.clear();
    std::uint32_t count = 0;
    if (!detail::read_count(in, count, true) || count == 0) return in;
    if (!detail::count_fits(in, count)) return in;
    items.reserve(count < 1024 ? count : 1024);
    detail::read_sequence<T>(in, count, [&](const T& e) { items.push_back(e); });
    return in;
}

// One byte per element.
inline OStream& operator<<(OStream& out, const std::vector<bool>& items) {
    out.write_u32(static_cast<std::uint32_t>(items.size()));
    if (out.state() & failbit) return out;
    for (bool b : items) {
        write_byte(out, b);
        if (out.state() & failbit) break;
    }
    return out;
}

inline IStream& operator>>(IStream& in, std::vector<bool>& items) {
    items.clear();
    std::uint32_t count = 0;
    if (!detail::read_count(in, count, true) || count == 0) return in;
    if (!detail::count_fits(in, count)) return in;
    detail::read_sequence<bool>(in, count, [&](bool b) { items.push_back(b); });
    return in;
}

template <class T, class A>
OStream& operator<<(OStream& out, const std::list<T, A>& items) {
    detail::write_elements(out, items.size(), items.begin(), items.end());
    return out;
}

template <class T, class A>
IStream& operator>>(IStream& in, std::list<T, A>& items) {
    items.clear();
    std::uint32_t count = 0;
    if (!detail::read_count(in, count, true) || count == 0) return in;
    if (!detail::count_fits(in, count)) return in;
    detail::read_sequence<T>(in, count, [&](const T& e) { items.push_back(e); });
    return in;
}

template <class T, class C, class A>
OStream& operator<<(OStream& out, const std::set<T, C, A>& items) {
    detail::write_elements(out, items.size(), items.begin(), items.end());
    return out;
}

// No 0xFFFFFFFE form; a repeated value is kept once.
template <class T, class C, class A>
IStream& operator>>(IStream& in, std::set<T, C, A>& items) {
    items.clear();
    std::uint32_t count = 0;
    if (!detail::read_count(in, count, false) || count == 0) return in;
    if (!detail::count_fits(in, count)) return in;
    detail::read_sequence<T>(in, count, [&](const T& e) { items.insert(e); });
    return in;
}

template <class K, class V, class C, class A>
OStream& operator<<(OStream& out, const std::map<K, V, C, A>& items) {
    detail::write_pairs(out, items.size(), items.begin(), items.end());
    return out;
}

// No 0xFFFFFFFE form; a repeated key takes the later value.
template <class K, class V, class C, class A>
IStream& operator>>(IStream& in, std::map<K, V, C, A>& items) {
    items.clear();
    std::uint32_t count = 0;
    if (!detail::read_count(in, count, false) || count == 0) return in;
    if (!detail::count_fits(in, count)) return in;
    K key{};
    V value{};
    for (std::uint32_t i = 0; i < count; ++i) {
        in >> key;
        if (in.state() & failbit) break;
        in >> value;
        if (in.state() & failbit) break;
        items[key] = value;
    }
    return in;
}

// A point of two 4-byte coordinates as raw bit patterns, x first.
template <class P>
void write_point(OStream& out, const P& point) {
    static_assert(sizeof(point.x) == 4 && sizeof(point.y) == 4, "4-byte coordinates");
    out << point.x;
    out << point.y;
}

template <class P>
void read_point(IStream& in, P& point) {
    static_assert(sizeof(point.x) == 4 && sizeof(point.y) == 4, "4-byte coordinates");
    auto x = point.x;
    auto y = point.y;
    in >> x;
    in >> y;
    if (!(in.state() & failbit)) {
        point.x = x;
        point.y = y;
    }
}

}  // namespace vetra::io
