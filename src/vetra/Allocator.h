#pragma once
// The current allocator gives memory to shared plain values that a stream reads
// without a factory. Constructing an allocator makes it current; destroying it
// makes the previous one current again (destroy in reverse order).
#include <cstddef>

namespace vetra {

class Allocator {
public:
    Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
    virtual ~Allocator();

    // Memory from the current allocator; never null (throws
    // "Allocator: Memory allocation failed." instead).
    static void* allocate(std::size_t size);
    // Gives memory back through the current allocator.
    static void free(void* memory);

    static Allocator& current();
    Allocator* previous() const { return previous_; }

protected:
    virtual void* do_allocate(std::size_t size);
    virtual void do_free(void* memory);

private:
    struct DefaultTag {};
    explicit Allocator(DefaultTag);
    static Allocator& default_allocator();

    Allocator* previous_ = nullptr;
};

}  // namespace vetra
