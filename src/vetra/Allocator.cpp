/*
 * Keeps a chain of allocators: each one constructed becomes current and remembers the one before
 * it, and destroying it restores that one. The static allocate and free use whichever allocator is
 * current at the moment of the call, falling back to a default created on first use.
 */
#include "vetra/Allocator.h"

#include <cstdlib>

#include "vetra/Exception.h"

namespace vetra {

namespace {
Allocator* g_current = nullptr;
}

Allocator::Allocator(DefaultTag) { g_current = this; }

Allocator& Allocator::default_allocator() {
    static Allocator instance{DefaultTag{}};
    return instance;
}

Allocator::Allocator() {
    // The default is created first so that it registers itself before this allocator records
    // g_current as its previous one.
    default_allocator();
    previous_ = g_current;
    g_current = this;
}

Allocator::~Allocator() {
    if (previous_) g_current = previous_;
    else if (g_current == this) g_current = nullptr;
}

Allocator& Allocator::current() {
    Allocator& fallback = default_allocator();
    return g_current ? *g_current : fallback;
}

void* Allocator::do_allocate(std::size_t size) { return std::malloc(size ? size : 1); }

void Allocator::do_free(void* memory) { std::free(memory); }

void* Allocator::allocate(std::size_t size) {
    void* memory = current().do_allocate(size);
    if (!memory) {
        Exception e("Allocator: Memory allocation failed.");
        report_exception(SourceLocation{"Allocator", 25, "vetra::Allocator::allocate"}, e);
        throw e;
    }
    return memory;
}

void Allocator::free(void* memory) { current().do_free(memory); }

}  // namespace vetra
